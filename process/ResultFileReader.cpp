// Record and transient files read back as columns of numbers, block by block.
#include "process/ResultFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/CNumeric.h"
#include "platform/OutsideFile.h"

namespace {

// Bytes read at a time: progress and a stop come this often, and only this much of the file's
// text is held besides the numbers.
constexpr size_t kBlockBytes = 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kShownFieldLength = 24;

// The whole field as one finite number by the program's number rule, or false.
bool parseNumber(std::string_view field, double& value) {
    if (field.empty() || field.size() > kMaxResultNumberBytes)
        return false;
    double number = 0;
    if (!platform::parseWholeDecimal(std::string(field), number) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool hasControlCharacter(std::string_view field) {
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Bytes outside printable ASCII as \xNN, for a message.
std::string escaped(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char code[8];
            platform::formatC(code, sizeof code, "\\x%02X", byte);
            shown += code;
        }
    }
    return shown;
}

// A field in quotes for a message, cut after 24 characters.
std::string quoted(std::string_view field) {
    const bool cut = field.size() > kShownFieldLength;
    return "\"" + escaped(field.substr(0, kShownFieldLength)) + (cut ? "...\"" : "\"");
}

std::string countText(size_t count) {
    return platform::integerText(static_cast<int64_t>(count));
}

// Takes a result file's bytes block by block; a line may begin in one block and end in another.
// Every line is looked at once, so the cost follows the size of the file.
class ResultParser {
public:
    ResultParser(std::string name, uint64_t size) : Name(std::move(name)), Size(size) {}

    // Takes the next bytes; false once the reading has ended at a fault.
    bool feed(std::string_view bytes) {
        if (Failed)
            return false;
        if (!Started) {
            Started = true;
            if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
                bytes.remove_prefix(kByteOrderMark.size());
            // A file that is not text says so before anything of it is taken for a line.
            if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
                failWith(Name + ": not a result file (it holds binary data)");
                return false;
            }
        }
        while (!bytes.empty()) {
            const size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (Partial.size() + piece.size() > lineLimit())
                return fail(LineNumber + 1, LineNumber == 0
                                                ? "not a result file: the first line is longer "
                                                  "than 64 KB"
                                                : "the line is longer than its values can be");
            if (end == std::string_view::npos) {
                Partial.append(piece);
                break;
            }
            bool taken = false;
            if (Partial.empty()) {
                taken = line(piece, true);
            } else {
                Partial.append(piece);
                taken = line(Partial, true);
                Partial.clear();
            }
            if (!taken)
                return false;
            bytes.remove_prefix(end + 1);
        }
        return true;
    }

    // The end of the file: a last line without its line end, and what the whole file lacked.
    ResultFileRead finish() {
        if (!Failed && !Partial.empty())
            line(Partial, false);
        if (!Failed && LineNumber == 0)
            failWith(Name + ": the file is empty");
        else if (!Failed && Read.Table.rows() == 0)
            failWith(Name + ": no samples, only the header line");
        return take();
    }

    // What was read so far, as it stands.
    ResultFileRead take() { return std::move(Read); }

    // Ends the reading with a fault found outside the text (a refused read).
    void failWith(const std::string& problem) {
        Failed = true;
        Read.Problem = problem;
    }

private:
    // Longest line a file can hold: the header's bound, then a number of the widest kind per
    // column; a CR comes on top.
    size_t lineLimit() const {
        const size_t columns = Read.Table.Names.size();
        return (LineNumber == 0 ? kMaxResultHeaderBytes : columns * (kMaxResultNumberBytes + 1)) +
               1;
    }

    bool fail(size_t line, const std::string& what) {
        failWith(Name + ", line " + countText(line) + ": " + what);
        return false;
    }

    bool line(std::string_view text, bool ended) {
        ++LineNumber;
        Consumed += text.size() + 1;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (LineNumber == 1)
            return header(text);
        // Empty lines after the last sample are no fault; one among the samples is.
        if (text.empty()) {
            if (BlankLine == 0)
                BlankLine = LineNumber;
            return true;
        }
        if (BlankLine != 0)
            return fail(BlankLine, "an empty line among the samples");
        if (!ended)
            return fail(LineNumber, "the file ends inside this line (cut short)");
        return sample(text);
    }

    bool header(std::string_view text) {
        if (text.find('\t') == std::string_view::npos)
            return fail(1, "not a result file: no variable names separated by tabs");
        // The names are kept only when the whole header is good: a table has a column for each.
        std::vector<std::string> names;
        for (size_t start = 0; start < text.size();) {
            const size_t tab = std::min(text.find('\t', start), text.size());
            const std::string_view field = text.substr(start, tab - start);
            start = tab + 1;
            if (names.size() == kMaxResultColumns)
                return fail(
                    1, "not a result file: more than " + countText(kMaxResultColumns) + " columns");
            double number = 0;
            if (parseNumber(field, number) || hasControlCharacter(field))
                return fail(1, "not a result file: " + quoted(field) + " is no variable name");
            names.emplace_back(field);
        }
        Read.Table.Columns.resize(names.size());
        Row.resize(names.size());
        Read.Table.Names = std::move(names);
        return true;
    }

    bool sample(std::string_view text) {
        const std::vector<std::string>& names = Read.Table.Names;
        // A missing last tab leaves the text after the last tab as a final field, so a line
        // cut short shows up as a wrong count.
        const size_t tabs = static_cast<size_t>(std::count(text.begin(), text.end(), '\t'));
        const size_t fields = tabs + (text.back() == '\t' ? 0 : 1);
        if (fields != names.size())
            return fail(LineNumber,
                        countText(fields) + " values for " + countText(names.size()) + " columns");
        if (std::memchr(text.data(), '\0', text.size()) != nullptr)
            return fail(LineNumber, "binary data, not text");
        size_t start = 0;
        for (size_t c = 0; c < fields; ++c) {
            const size_t tab = std::min(text.find('\t', start), text.size());
            const std::string_view field = text.substr(start, tab - start);
            start = tab + 1;
            if (!parseNumber(field, Row[c]))
                return fail(LineNumber, quoted(field) + " in column " + escaped(names[c]) +
                                            " is not a finite number");
        }
        ResultTable& table = Read.Table;
        if ((table.rows() + 1) * fields > kMaxResultValues)
            return fail(LineNumber, "more values than a plot can hold; the rest is not read");
        if (table.rows() == 0)
            reserveRows(text.size() + 2);
        for (size_t c = 0; c < fields; ++c)
            table.Columns[c].push_back(Row[c]);
        return true;
    }

    // Room for as many rows as the rest of the file holds if its lines are as long as the
    // first one, within the value cap: no copying as the columns grow.
    void reserveRows(size_t lineBytes) {
        const uint64_t left = Size > Consumed ? Size - Consumed : 0;
        const size_t columns = Read.Table.Names.size();
        const size_t rows = std::min<uint64_t>(left / lineBytes + 1, kMaxResultValues / columns);
        for (std::vector<double>& column : Read.Table.Columns)
            column.reserve(rows);
    }

    std::string Name;
    uint64_t Size;          // the file's size as a hint, 0 when unknown
    uint64_t Consumed = 0;  // bytes of the lines taken so far
    ResultFileRead Read;
    std::string Partial;  // the start of a line whose end is in a later block
    std::vector<double> Row;
    size_t LineNumber = 0;
    size_t BlankLine = 0;  // the first empty line after the last sample, 0 while none
    bool Started = false;  // the first block has come (byte order mark, binary check)
    bool Failed = false;
};

}  // namespace

const std::vector<double>* ResultTable::column(std::string_view name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name)
            return &Columns[i];
    return nullptr;
}

ResultFileRead parseResultText(const std::string& name, std::string_view text) {
    ResultParser parser(name, text.size());
    // In the blocks a file is read in, so that text and file give the same answer.
    for (size_t start = 0; start < text.size(); start += kBlockBytes)
        if (!parser.feed(text.substr(start, kBlockBytes)))
            break;
    return parser.finish();
}

ResultFileRead readResultFile(const std::string& path, const ResultReadProgress& progress) {
    platform::OutsideFile file = openOutsideFile(path, platform::FileAccess::Read);
    ResultFileRead refused;
    if (!file.isOpen()) {
        refused.Problem = platform::readFailureMessage(path, file.failure());
        return refused;
    }
    if (file.size() > kMaxResultFileBytes) {
        refused.Problem = platform::readFailureMessage(
            path, platform::FileFailure::tooLarge(kMaxResultFileBytes));
        return refused;
    }
    ResultParser parser(path, file.size());
    std::string block(kBlockBytes, '\0');
    uint64_t done = 0;
    bool stopped = false;
    for (;;) {
        const ssize_t got = file.read(block.data(), block.size());
        if (got < 0) {
            parser.failWith(
                platform::readFailureMessage(path, platform::FileFailure::system(errno)));
            break;
        }
        done += static_cast<uint64_t>(got);
        // A file that grows while it is read is cut at the bound.
        if (done > kMaxResultFileBytes) {
            parser.failWith(platform::readFailureMessage(
                path, platform::FileFailure::tooLarge(kMaxResultFileBytes)));
            break;
        }
        if (got == 0 || !parser.feed(std::string_view(block.data(), static_cast<size_t>(got))))
            break;
        if (progress && !progress(done, std::max(done, file.size()))) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        return parser.finish();
    ResultFileRead read = parser.take();
    read.Stopped = true;
    return read;
}
