// Record and transient files read back as columns of numbers, for plotting and overlaying.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files above this size are refused unread: a result file holds at most 101 lines of 40 values.
constexpr uint64_t kMaxResultFileBytes = 200ull * 1024 * 1024;
// Values kept from one file (80 MB of doubles): short fields could otherwise make a file of
// 200 MB take four times that in memory.
constexpr size_t kMaxResultValues = 10'000'000;

// The columns of a result file: the header's names and, per column, one number per sample line.
struct ResultTable {
    std::vector<std::string> Names;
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

    bool complete() const { return Problem.empty(); }
};

// Reads the file at path: only a regular file of at most kMaxResultFileBytes is opened.
ResultFileRead readResultFile(const std::string& path);

// Parses the bytes of a result file; name appears in the message. Lines end with CR LF (LF alone
// is taken too); the header holds tab-ended names, each sample line one finite number per name.
ResultFileRead parseResultText(const std::string& name, std::string_view text);
