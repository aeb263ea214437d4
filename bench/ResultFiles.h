// Result files for the benchmarks, made once in a scratch folder and removed at the end: large
// and valid, long, and hostile.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/CNumeric.h"
#include "process/ResultFileReader.h"

// A file in a scratch folder of its own.
class ScratchFile {
public:
    ScratchFile(const std::string& name, const std::function<void(std::FILE*)>& write) {
        char folder[] = "/tmp/quorinmet-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        Folder = folder;
        Path = Folder + "/" + name;
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        if (file == nullptr)
            throw std::runtime_error("cannot write " + Path);
        write(file);
        std::fclose(file);
    }
    ~ScratchFile() {
        unlink(Path.c_str());
        rmdir(Folder.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string Folder;
    std::string Path;
};

// Rows of a time series in the form the writer makes, with columns of three to five decimals.
inline void writeRows(std::FILE* out, uint64_t rows, uint64_t maxBytes, bool fiveColumns) {
    std::fputs(fiveColumns ? "Time\tISet\tISense\tVSense\tRDc\t\r\n" : "Time\tVSense\t\r\n", out);
    char line[128];
    uint64_t written = 0;
    for (uint64_t row = 0; row < rows && written < maxBytes - sizeof line; ++row) {
        const int length =
            fiveColumns
                ? platform::formatC(line, sizeof line, "%.3f\t%.3f\t%.4f\t%.5f\t%.3f\t\r\n",
                                    row * 0.001, (row % 1000) * 0.025, (row % 1000) * 0.02503,
                                    (row % 1000) * 0.0025178, 100.0 + (row % 977) * 0.01)
                : platform::formatC(line, sizeof line, "%.3f\t%.4f\t\r\n", row * 0.001,
                                    (row % 1013) * 0.0125);
        std::fwrite(line, 1, static_cast<size_t>(length), out);
        written += static_cast<uint64_t>(length);
    }
}

// A valid record file just under the 200 MB bound: five columns. The value cap ends the
// reading after 2 million rows, the rest is reported.
inline const ScratchFile& largeValidFile() {
    static const ScratchFile file(
        "large.dat", [](std::FILE* out) { writeRows(out, UINT64_MAX, kMaxResultFileBytes, true); });
    return file;
}

// 2 million rows of two columns (about 38 MB): a curve of 2 million points.
constexpr uint64_t kLongRows = 2'000'000;
inline const ScratchFile& longFile() {
    static const ScratchFile file(
        "rows.dat", [](std::FILE* out) { writeRows(out, kLongRows, kMaxResultFileBytes, false); });
    return file;
}

// 200,000 column names on the first line, 1.9 MB, and one row.
inline const ScratchFile& manyColumnsFile() {
    static const ScratchFile file("columns.dat", [](std::FILE* out) {
        for (int i = 0; i < 200'000; ++i)
            std::fprintf(out, "V%05d\t", i);
        std::fputs("\r\n", out);
        for (int i = 0; i < 200'000; ++i)
            std::fputs("1\t", out);
        std::fputs("\r\n", out);
    });
    return file;
}

// A header of 190 MB of one-letter names.
inline const ScratchFile& hugeHeaderFile() {
    static const ScratchFile file("header.dat", [](std::FILE* out) {
        std::string names;
        while (names.size() < (1 << 20))
            names += "a\t";
        for (int i = 0; i < 190; ++i)
            std::fwrite(names.data(), 1, 1 << 20, out);
        std::fputs("\r\n", out);
    });
    return file;
}
