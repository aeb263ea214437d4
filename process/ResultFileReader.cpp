// Record and transient files read back as columns of numbers.
#include "process/ResultFileReader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/CNumeric.h"

namespace {

// The fields of a line, each of which the writer ends with a tab; a missing last tab leaves the
// text after the last tab as a final field, so a line cut short shows up as a wrong count.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

// The whole field as one finite number, or false.
bool parseNumber(std::string_view field, double& value) {
    if (field.empty() || field.size() > 64)
        return false;
    const std::string text(field);
    const char* end = nullptr;
    value = platform::parseDecimal(text.c_str(), &end);
    return end == text.c_str() + text.size() && end != text.c_str() && std::isfinite(value);
}

bool hasControlCharacter(std::string_view field) {
    for (char c : field)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Shows a field in a message: bytes outside printable ASCII as \xNN, cut after 24 characters.
std::string quoted(std::string_view field) {
    std::string text = "\"";
    for (size_t i = 0; i < field.size() && i < 24; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            platform::formatC(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text + (field.size() > 24 ? "...\"" : "\"");
}

std::string lineProblem(const std::string& name, size_t line, const std::string& what) {
    return name + ", line " + platform::integerText(static_cast<int64_t>(line)) + ": " + what;
}

}  // namespace

const std::vector<double>* ResultTable::column(std::string_view name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name)
            return &Columns[i];
    return nullptr;
}

ResultFileRead parseResultText(const std::string& name, std::string_view text) {
    ResultFileRead read;
    if (text.empty()) {
        read.Problem = name + ": the file is empty";
        return read;
    }
    if (text.find('\0') != std::string_view::npos) {
        read.Problem = name + ": not a result file (it holds binary data)";
        return read;
    }
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const size_t newline = text.find('\n', start);
        const bool ended = newline != std::string_view::npos;
        std::string_view line = text.substr(start, ended ? newline - start : std::string::npos);
        start = ended ? newline + 1 : text.size();
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> fields = splitFields(line);

        if (lineNumber == 1) {
            if (line.find('\t') == std::string_view::npos) {
                read.Problem =
                    lineProblem(name, 1, "not a result file: no variable names separated by tabs");
                return read;
            }
            for (std::string_view field : fields) {
                double number = 0;
                if (parseNumber(field, number) || hasControlCharacter(field)) {
                    read.Problem = lineProblem(
                        name, 1, "not a result file: " + quoted(field) + " is no variable name");
                    return read;
                }
                read.Table.Names.emplace_back(field);
            }
            read.Table.Columns.resize(read.Table.Names.size());
            continue;
        }
        if (!ended) {
            read.Problem =
                lineProblem(name, lineNumber, "the file ends inside this line (cut short)");
            return read;
        }
        if (fields.size() != read.Table.Names.size()) {
            read.Problem = lineProblem(
                name, lineNumber,
                platform::integerText(static_cast<int64_t>(fields.size())) + " values for " +
                    platform::integerText(static_cast<int64_t>(read.Table.Names.size())) +
                    " columns");
            return read;
        }
        std::vector<double> values(fields.size());
        for (size_t c = 0; c < fields.size(); ++c) {
            if (!parseNumber(fields[c], values[c])) {
                read.Problem = lineProblem(name, lineNumber,
                                           quoted(fields[c]) + " in column " + read.Table.Names[c] +
                                               " is not a finite number");
                return read;
            }
        }
        if ((read.Table.rows() + 1) * values.size() > kMaxResultValues) {
            read.Problem = lineProblem(name, lineNumber,
                                       "more values than a plot can hold; the rest is not read");
            return read;
        }
        for (size_t c = 0; c < values.size(); ++c)
            read.Table.Columns[c].push_back(values[c]);
    }
    return read;
}

ResultFileRead readResultFile(const std::string& path) {
    ResultFileRead read;
    std::error_code error;
    // A FIFO or a device would block the open or never end; only plain files are read.
    if (!std::filesystem::is_regular_file(path, error)) {
        read.Problem = path + (std::filesystem::exists(path, error) ? ": not a regular file"
                                                                    : ": no such file");
        return read;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        read.Problem = path + ": " + error.message();
        return read;
    }
    if (size > kMaxResultFileBytes) {
        read.Problem = path + ": larger than 200 MB, not read";
        return read;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        read.Problem = path + ": cannot be opened";
        return read;
    }
    std::string text;
    text.resize(static_cast<size_t>(size));
    file.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(file.gcount()));
    return parseResultText(path, text);
}
