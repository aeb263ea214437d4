// Record and transient files read back as columns of numbers, for plotting and overlaying.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Files above this size are refused unread: a result file holds at most 101 lines of 40 values.
constexpr uint64_t kMaxResultFileBytes = 200ull * 1024 * 1024;
// Values kept from one file (80 MB of doubles): short fields could otherwise make a file of
// 200 MB take four times that in memory.
constexpr size_t kMaxResultValues = 10'000'000;
// Columns of one file: the writer makes one per variable, at most 40. A header with more is no
// result file, and the bound keeps the cost of a hostile header to its first names.
constexpr size_t kMaxResultColumns = 1000;
// Longest header line: 1000 names of 64 characters.
constexpr size_t kMaxResultHeaderBytes = 64 * 1024;
// Longest number text: the writer's widest value (width and precision 255, the value up to
// 1e308) has 566 characters.
constexpr size_t kMaxResultNumberBytes = 640;

// The columns of a result file: the header's names and, per column, one number per sample line.
struct ResultTable {
    std::vector<std::string> Names;  // as the file holds them: Windows-1252, as the writer writes
    std::vector<std::vector<double>> Columns;  // Columns[column][row]

    size_t rows() const { return Columns.empty() ? 0 : Columns.front().size(); }
    // The column of that name, or nullptr.
    const std::vector<double>* column(std::string_view name) const;
};

// What reading gave: the valid rows before the first fault, and the fault, if any, as a message
// that names the file and the line ("trans_0003.dat, line 7: ...").
struct ResultFileRead {
    ResultTable Table;
    std::string Problem;
    bool Stopped = false;  // the caller stopped the read; Table holds the rows read until then

    bool complete() const { return Problem.empty(); }
};

// Told after every block of the file read: the bytes read so far and the file's size. Returning
// false stops the read.
using ResultReadProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Reads the file at path, opened as every outside file (platform/OutsideFile.h): only a regular
// file of at most kMaxResultFileBytes, read in blocks, so the cost and the memory follow the
// file's size. A file that cannot be read gives the message every reader gives ("Unable to read
// <full path>: <reason>").
ResultFileRead readResultFile(const std::string& path, const ResultReadProgress& progress = {});

// Parses the bytes of a result file; name appears in the message. A UTF-8 byte order mark before
// the header is skipped. Lines end with CR LF (LF alone is taken too); the header holds at most
// kMaxResultColumns tab-ended names; each sample line holds one number per name by the number
// rule of platform/CNumeric.h (no blanks, no hexadecimal), finite. Empty lines at the end are
// ignored; a file without a sample line is reported.
ResultFileRead parseResultText(const std::string& name, std::string_view text);
