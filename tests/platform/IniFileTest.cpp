// Tests of the INI layer: reading like the profile functions, in-place writing, atomic saving.
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/CNumeric.h"
#include "platform/FileSizeSignal.h"
#include "platform/WriteError.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/TempFolder.h"

using platform::IniFile;

namespace {

// Stands for "nothing found". It differs from the empty string on purpose, because a key written
// as "k=" is found and gives "", while a missing key gives this text.
const std::string kDefault = "<default>";

// Goes through a real file rather than a string, so the load done by the constructor is under test
// too. The folder must outlive the returned object wherever the test still calls Flush or Load.
IniFile loaded(const TempFolder& folder, const std::string& bytes) {
    const std::string path = folder.file("test.ini");
    writeBytes(path, bytes);
    return IniFile(path);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char* Name;
    // A std::string, not a char pointer, because the bytes may hold a NUL, as in NulCutsTheValue.
    std::string File;
    const char* Section;
    const char* Key;
    // kDefault here means that the lookup must not find the key.
    std::string Expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.Name;
}

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeTheProfileFunctions) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    const IniFile file = loaded(folder, c.File);
    // One comparison covers both outcomes: a found value comes back trimmed, unquoted and cut, a
    // key that is not found gives the default.
    EXPECT_EQ(file.ReadString(c.Section, c.Key, kDefault), c.Expected);
}

using namespace std::string_literals;

// Longer than the 2047 characters a read returns, so both cut cases lose 953 of them. In the
// quoted case the order shows: the raw value has 3002 characters, and cutting before unquoting
// would lose the closing quote and leave the opening one in the result.
const std::string kLongValue(3000, 'x');

// The s suffix keeps the bytes behind an embedded NUL, where a plain literal would end. The
// literals with \xB0 are split because C is a hex digit and would otherwise be taken into the
// escape. In LfCrIsTwoLineEnds the CR ends an empty second line, so "k=v" is still read as a line
// of its own. UnclosedBracketIsNoHeader shows that "[T" without its bracket leaves the section S
// open, so k still belongs to S.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[ISet]\r\nValue=2.5\r\n", "ISet", "Value", "2.5"},
        ReadCase{"NamesIgnoreCase", "[ISet]\r\nValue=2.5\r\n", "iset", "VALUE", "2.5"},
        ReadCase{"ValueKeepsItsCase", "[S]\r\nk=MiXeD\r\n", "S", "k", "MiXeD"},
        ReadCase{"BlanksAroundEqualsDropped", "[S]\r\n  k  =  v w  \r\n", "S", "k", "v w"},
        ReadCase{"TabsAroundEqualsDropped", "[S]\r\n\tk\t=\tv\t\r\n", "S", "k", "v"},
        ReadCase{"EqualsInsideValueKept", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        ReadCase{"EmptyValue", "[S]\r\nk=\r\n", "S", "k", ""},
        ReadCase{"DoubleQuotesRemoved", "[S]\r\nk=\"a b\"\r\n", "S", "k", "a b"},
        ReadCase{"SingleQuotesRemoved", "[S]\r\nk='a'\r\n", "S", "k", "a"},
        ReadCase{"QuotesKeepInnerBlanks", "[S]\r\nk=  \" a \"  \r\n", "S", "k", " a "},
        ReadCase{"OnlyOnePairRemoved", "[S]\r\nk=\"\"a\"\"\r\n", "S", "k", "\"a\""},
        ReadCase{"UnmatchedQuoteKept", "[S]\r\nk=\"abc\r\n", "S", "k", "\"abc"},
        ReadCase{"MixedQuotesKept", "[S]\r\nk=\"abc'\r\n", "S", "k", "\"abc'"},
        ReadCase{"LoneQuoteKept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        ReadCase{"EmptyQuotesGiveEmpty", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
        ReadCase{"FirstKeyWins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        ReadCase{"FirstSectionWins", "[S]\r\na=1\r\n[s]\r\na=2\r\n", "S", "a", "1"},
        ReadCase{"OnlyFirstSectionSearched", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b", kDefault},
        ReadCase{"MissingSection", "[S]\r\nk=1\r\n", "T", "k", kDefault},
        ReadCase{"MissingKey", "[S]\r\nk=1\r\n", "S", "m", kDefault},
        ReadCase{"EmptyFile", "", "S", "k", kDefault},
        ReadCase{"KeyOfNextSectionNotSeen", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", kDefault},
        ReadCase{"LfOnly", "[S]\nk=v\nm=w\n", "S", "m", "w"},
        ReadCase{"CrOnly", "[S]\rk=v\rm=w\r", "S", "m", "w"},
        ReadCase{"MixedLineEnds", "[S]\r\nk=v\nm=w\rn=x", "S", "n", "x"},
        ReadCase{"LfCrIsTwoLineEnds", "[S]\n\rk=v\n\r", "S", "k", "v"},
        ReadCase{"LastLineWithoutEnd", "[S]\r\nk=v", "S", "k", "v"},
        ReadCase{"CommentLineSkipped", "[S]\r\n;k=hidden\r\nk=shown\r\n", "S", "k", "shown"},
        ReadCase{"IndentedComment", "[S]\r\n \t;k=1\r\n", "S", "k", kDefault},
        ReadCase{"SemicolonInValueKept", "[S]\r\nk=v ;x\r\n", "S", "k", "v ;x"},
        ReadCase{"HashIsNotAComment", "[S]\r\n#k=1\r\n", "S", "#k", "1"},
        ReadCase{"HashKeyIsNotK", "[S]\r\n#k=1\r\n", "S", "k", kDefault},
        ReadCase{"LineWithoutEquals", "[S]\r\nk\r\n", "S", "k", kDefault},
        ReadCase{"TextBeforeFirstSection", "k=1\r\n[S]\r\nm=2\r\n", "S", "k", kDefault},
        ReadCase{"BlanksInsideBrackets", "[ \tS \t]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"TextAfterBracketIgnored", "[S] trailing\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"UnclosedBracketIsNoHeader", "[S]\r\n[T\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"BlankLinesInsideSection", "[S]\r\n\r\n\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"NulCutsTheValue", "[S]\r\nk=ab\0cd\r\n"s, "S", "k", "ab"},
        ReadCase{"HighBytesKept",
                 "[S]\r\nUnit=\xB0"
                 "C\r\n",
                 "S", "Unit",
                 "\xB0"
                 "C"},
        ReadCase{"ValueCutTo2047", "[S]\r\nk=" + kLongValue + "\r\n", "S", "k",
                 kLongValue.substr(0, 2047)},
        ReadCase{"QuotedValueCutAfterUnquoting", "[S]\r\nk=\"" + kLongValue + "\"\r\n", "S", "k",
                 kLongValue.substr(0, 2047)}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.Name); });

TEST(IniFile, MissingFileReadsAsEmpty) {
    TempFolder folder;
    const IniFile file(folder.file("absent.ini"));
    EXPECT_EQ(file.ReadString("S", "k", "d"), "d");
    // A file that does not exist is a normal start and not a failed load. LoadFailed is kept for a
    // path where something stands that could not be read, as in
    // UnreadableExistingFileIsNotOverwritten.
    EXPECT_TRUE(file.Sections.empty());
    EXPECT_FALSE(file.LoadFailed);
}

// The trimming and unquoting apply to values from the file only. The text ' "q" ' would come back
// as q if it stood behind a key, but as a default it returns with its blanks and quotes.
TEST(IniFile, EmptyDefaultStaysEmptyAndDefaultIsNotAltered) {
    TempFolder folder;
    const IniFile file = loaded(folder, "[S]\r\n");
    EXPECT_EQ(file.ReadString("S", "k", ""), "");
    EXPECT_EQ(file.ReadString("S", "k", " \"q\" "), " \"q\" ");
}

// ---------------------------------------------------------------------------------------------
// Writing

struct Write {
    const char* Section;
    const char* Key;
    const char* Value;
};

// The writes are applied to Before in their order, and After is compared byte for byte, line ends
// included.
struct WriteCase {
    const char* Name;
    std::string Before;
    // The values are read back after all writes are done, so one case must not write the same key
    // twice with different values. A value must also have no outer blanks or quotes, since reading
    // would strip them.
    std::vector<Write> Writes;
    std::string After;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.Name;
}

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheLinesWritten) {
    const WriteCase& c = GetParam();
    TempFolder folder;
    IniFile file = loaded(folder, c.Before);
    for (const Write& w : c.Writes)
        file.WriteString(w.Section, w.Key, w.Value);
    // Checks the text in memory before anything is saved, so a wrong edit is told apart from a
    // wrong save further down.
    EXPECT_EQ(file.Text(), c.After);
    for (const Write& w : c.Writes)
        EXPECT_EQ(file.ReadString(w.Section, w.Key, kDefault), w.Value);

    // What is saved parses back to the same values.
    file.Flush();
    // The saved bytes must equal the text in memory, with no line end converted on the way.
    EXPECT_EQ(readBytes(file.Path), c.After);
    // A second object that knows only the file, so nothing kept in memory by the first one can
    // answer the reads.
    const IniFile reread(file.Path);
    for (const Write& w : c.Writes)
        EXPECT_EQ(reread.ReadString(w.Section, w.Key, kDefault), w.Value);
}

// A replaced line is written anew as key=value with CR LF, which is why "a = old " becomes "a=new"
// and why in ForeignBytesKept only the written lines get CR LF while their neighbours keep LF or
// CR. A new key goes behind the last key of the first matching section, ahead of blank lines and
// comments that follow it; with no key there it goes right below the header. An unterminated last
// line first gets its line end, or "a=1" and "[T]" would run together.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(
        WriteCase{"NewFile",
                  "",
                  {{"S", "a", "1"}, {"S", "b", "2"}, {"T", "c", ""}},
                  "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=\r\n"},
        WriteCase{"ReplacedWhereItStands",
                  "; head\r\n[S]\r\na = old \r\nb=2\r\n",
                  {{"S", "a", "new"}},
                  "; head\r\n[S]\r\na=new\r\nb=2\r\n"},
        WriteCase{"ReplacedKeyKeepsItsSpelling",
                  "[ISet]\r\nvalue=1\r\n",
                  {{"iset", "VALUE", "2"}},
                  "[ISet]\r\nvalue=2\r\n"},
        WriteCase{"ReplacedOnlyTheFirstDuplicate",
                  "[S]\r\nk=1\r\nk=2\r\n",
                  {{"S", "k", "3"}},
                  "[S]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"NewKeyAfterLastKey",
                  "[S]\r\na=1\r\n\r\n;c\r\n[T]\r\nx=1\r\n",
                  {{"S", "b", "2"}, {"S", "c", "3"}},
                  "[S]\r\na=1\r\nb=2\r\nc=3\r\n\r\n;c\r\n[T]\r\nx=1\r\n"},
        WriteCase{"NewKeyInSectionWithoutKeys",
                  "[S]\r\n; only a comment\r\n",
                  {{"S", "k", "v"}},
                  "[S]\r\nk=v\r\n; only a comment\r\n"},
        WriteCase{"NewKeyGoesToFirstOfDuplicateSections",
                  "[S]\r\na=1\r\n[S]\r\nb=2\r\n",
                  {{"S", "c", "3"}},
                  "[S]\r\na=1\r\nc=3\r\n[S]\r\nb=2\r\n"},
        WriteCase{"NewSectionAtEndWithoutBlankLine",
                  "[S]\r\na=1\r\n",
                  {{"T", "b", "2"}},
                  "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        WriteCase{"NewSectionAfterUnterminatedLastLine",
                  "[S]\r\na=1",
                  {{"T", "b", "2"}},
                  "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        WriteCase{"NewKeyAfterUnterminatedHeader", "[S]", {{"S", "k", "v"}}, "[S]\r\nk=v\r\n"},
        WriteCase{
            "NewSectionAfterPreambleOnly", "junk", {{"S", "k", "v"}}, "junk\r\n[S]\r\nk=v\r\n"},
        WriteCase{"ForeignBytesKept",
                  "pre\n[S]\nk=1\n# x = y\n\n[Other]\r;c\rz = 'q'\r",
                  {{"S", "k", "2"}, {"Other", "n", "3"}},
                  "pre\n[S]\nk=2\r\n# x = y\n\n[Other]\r;c\rz = 'q'\rn=3\r\n"},
        WriteCase{"NewKeyAfterUnterminatedLastKey",
                  "[S]\r\na=1",
                  {{"S", "b", "2"}},
                  "[S]\r\na=1\r\nb=2\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

// Each CR and each LF turns into one blank, so a CR LF pair leaves two: "a", CR LF, "[S]" becomes
// "a  [S]". The value stays on one line.
TEST(IniFile, LineEndsInsideAValueCannotInjectLines) {
    TempFolder folder;
    IniFile file(folder.file("x.ini"));
    file.WriteString("S", "Hint", "a\r\n[S]\r\nValue=9");
    EXPECT_EQ(file.Text(), "[S]\r\nHint=a  [S]  Value=9\r\n");
    // Had the line ends been kept, the text would have held a line "Value=9" inside S, and this
    // lookup would find 9.
    EXPECT_EQ(file.ReadString("S", "Value", kDefault), kDefault);
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST(IniFile, FlushCreatesTheFileAndLeavesNoTemporary) {
    TempFolder folder;
    IniFile file(folder.file("new.ini"));
    file.WriteString("S", "k", "v");
    file.Flush();
    EXPECT_EQ(readBytes(folder.file("new.ini")), "[S]\r\nk=v\r\n");
    // The one entry is new.ini itself; a second one would be a temporary file that the save did
    // not rename or remove.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(IniFile, FlushKeepsThePermissionsOfTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("perm.ini");
    writeBytes(path, "[S]\r\n");
    // 0640 is neither the 0644 that a new file gets under the common umask nor the 0600 of a
    // private temporary file, so the check below passes only if the mode was carried over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    IniFile file(path);
    file.WriteString("S", "k", "v");
    file.Flush();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file kept elsewhere and linked into place: the save must update the file, not replace the
// link with a plain file of its own.
TEST(IniFile, FlushThroughSymbolicLinksUpdatesTheirTarget) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.file("store").c_str(), 0755), 0);
    writeBytes(folder.file("store/real.ini"), "[S]\r\nk=old\r\n");
    // A relative link to a relative link, each resolved from its own folder.
    ASSERT_EQ(symlink("store/hop.ini", folder.file("set.ini").c_str()), 0);
    // The target is relative to store, where this link stands. The chain runs from set.ini over
    // store/hop.ini to store/real.ini; resolving the second link from the folder of the first
    // would look for a real.ini beside set.ini.
    ASSERT_EQ(symlink("real.ini", folder.file("store/hop.ini").c_str()), 0);

    IniFile file(folder.file("set.ini"));
    file.WriteString("S", "k", "new");
    file.Flush();

    struct stat info {};
    // lstat looks at the link itself. stat would follow it and report a regular file even where
    // the link is intact.
    ASSERT_EQ(lstat(folder.file("set.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(folder.file("store/hop.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readBytes(folder.file("store/real.ini")), "[S]\r\nk=new\r\n");
    // The two entries are set.ini and store; what lies inside store is not counted.
    EXPECT_EQ(folder.entryCount(), 2u) << "no temporary file beside the link";

    // A dangling link gets its target created.
    ASSERT_EQ(symlink(folder.file("store/later.ini").c_str(), folder.file("late.ini").c_str()), 0);
    // The target does not exist yet, so the object starts empty, and the save has to create the
    // file where the link points instead of putting one in place of the link.
    IniFile late(folder.file("late.ini"));
    late.WriteString("S", "k", "v");
    late.Flush();
    EXPECT_EQ(readBytes(folder.file("store/later.ini")), "[S]\r\nk=v\r\n");
}

// The operator must learn where the refused file is, also for a name relative to the working
// folder.
TEST(IniFile, RefusedRelativePathIsNamedInFull) {
    TempFolder folder;
    // A regular file used as a folder in the path gives "Not a directory" for every user, root
    // included.
    writeBytes(folder.file("reg.txt"), "x");
    // The working folder belongs to the whole process, so it is remembered here and restored
    // before the final check. Otherwise later tests would run inside this test's folder.
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(folder.Path.c_str()), 0);
    IniFile file("reg.txt/q.dsf");
    file.WriteString("S", "k", "v");
    // Stays empty if Flush does not throw, and the comparison at the end then fails.
    std::string message;
    try {
        file.Flush();
    } catch (const platform::WriteError& error) {
        message = error.what();
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // The working folder as the system reports it has its symbolic links resolved, while the temp
    // folder's path may still contain some. canonical brings both to the same form.
    EXPECT_EQ(message, "Unable to write to " + std::filesystem::canonical(folder.Path).string() +
                           "/reg.txt/q.dsf: Not a directory");
}

// Under ulimit -f the kernel sends SIGXFSZ, which would end the program half-way through the
// save and leave its temporary file. In a child process, so that the signal cannot end the test.
TEST(IniFile, FileSizeLimitIsAnErrorNotTheEnd) {
    TempFolder folder;
    const std::string path = folder.file("limited.ini");
    writeBytes(path, "[S]\r\nk=old\r\n");
    // The child gets its own copy of the limit and the signal setting, so neither reaches the
    // tests that follow in the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Must come before the save: with the signal's default action the write past the limit
        // would end the child before any error could be returned.
        platform::ignoreFileSizeSignal();
        // Soft and hard limit are both 64 bytes. An unprivileged process cannot raise a hard limit
        // again, which is harmless in a child that ends right after the save.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        IniFile file(path);
        // The text to save is 10009 bytes, far past the 64, while the old file with its 12 bytes
        // is below them.
        file.WriteString("S", "k", std::string(10000, 'n'));
        try {
            file.Flush();
        } catch (const platform::WriteError&) {
            // _exit ends the child without running destructors or exit handlers. The child would
            // otherwise destroy its copy of the folder object, which names the parent's folder,
            // and could print the parent's buffered output a second time.
            _exit(0);
        }
        // Reached when Flush returned without an error; the parent tells this from the expected 0.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status below has a meaning only if the child ended by itself, so a death by signal
    // must stop the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error was raised";
    EXPECT_EQ(readBytes(path), "[S]\r\nk=old\r\n");
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file left";
}

TEST(IniFile, LoadDropsUnsavedWritesAndSeesOtherWriters) {
    TempFolder folder;
    const std::string path = folder.file("reload.ini");
    // The file does not exist at this point, so the write of "mine" is held in memory alone while
    // another writer creates the file.
    IniFile file(path);
    file.WriteString("S", "mine", "1");
    writeBytes(path, "[S]\r\ntheirs=2\r\n");
    // Load replaces the content in memory instead of merging: "mine" was never flushed and is
    // gone, "theirs" comes from the disk.
    file.Load();
    EXPECT_EQ(file.ReadString("S", "mine", kDefault), kDefault);
    EXPECT_EQ(file.ReadString("S", "theirs", kDefault), "2");
}

// Paths the system refuses to write even for root.
struct RefusedCase {
    const char* Name;
    const char* Inside;  // created inside the temp folder before the write
    const char* Target;  // the path written, relative to the temp folder
    const char* Reason;  // the system's reason in the message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.Name;
}

class IniRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(IniRefusedTest, ThrowsWithThePathAndLeavesNothingBehind) {
    const RefusedCase& c = GetParam();
    TempFolder folder;
    // "file" and "dir" are the two values that create something; an empty one leaves the folder as
    // it is.
    const std::string inside = c.Inside;
    if (inside == "file")
        writeBytes(folder.file("file"), "keep\r\n");
    if (inside == "dir")
        std::filesystem::create_directory(folder.file("dir"));
    // Counted after the setup, so the file or folder made above belongs to the expected number.
    const size_t entriesBefore = folder.entryCount();

    IniFile file(folder.file(c.Target));
    file.WriteString("S", "k", "v");
    try {
        file.Flush();
        // FAIL leaves the test at once, so the checks below run only after the error was raised.
        FAIL() << "no error";
    } catch (const platform::WriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to write to " + folder.file(c.Target) + ": " + c.Reason);
    }
    EXPECT_EQ(folder.entryCount(), entriesBefore);
    if (inside == "file") {
        EXPECT_EQ(readBytes(folder.file("file")), "keep\r\n");
    }
    if (inside == "dir") {
        // A save that renames its temporary file over the target must not have removed or replaced
        // the folder.
        EXPECT_TRUE(std::filesystem::is_directory(folder.file("dir")));
    }
}

// No case depends on permission bits, which root passes over. Each fails because of what stands,
// or does not stand, on the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRefusedTest,
    testing::Values(
        RefusedCase{"ParentIsARegularFile", "file", "file/settings.ini", "Not a directory"},
        RefusedCase{"PathIsAFolder", "dir", "dir", "a folder, not a regular file"},
        RefusedCase{"FolderMissing", "", "missing/settings.ini", "No such file or directory"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

// A full disk seen through the file size limit, which binds root as well: the write of the
// temporary file fails part-way, and the old file must survive whole.
TEST(IniFile, ShortWriteKeepsTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder.file("full.ini");
    const std::string old = "[S]\r\nk=old\r\n";
    writeBytes(path, old);
    IniFile file(path);
    // Makes a text of 100009 bytes, so a save has to run into the limit of 4096 set below.
    file.WriteString("S", "k", std::string(100000, 'n'));

    {
        // The limit applies to the whole process, so the block ends it before the checks read the
        // folder and the test run writes on. It lowers the soft limit only, which may be raised
        // back without privilege.
        const FileSizeLimit full(4096);
        EXPECT_THROW(file.Flush(), platform::WriteError);
    }
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folder.entryCount(), 1u);
}

// A folder stands in for a path that exists but cannot be loaded, and it works for root too.
TEST(IniFile, UnreadableExistingFileIsNotOverwritten) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("dir"));
    IniFile file(folder.file("dir"));
    EXPECT_TRUE(file.LoadFailed);
    // Throws although nothing was written. The object holds no content of what stands there, so
    // saving would put an empty text in its place.
    EXPECT_THROW(file.Flush(), platform::WriteError);
}

// ---------------------------------------------------------------------------------------------
// Hostile files: any bytes load, and a file nobody writes to goes back unchanged.

std::string garbage(size_t size, uint32_t seed) {
    // The standard fixes the number sequence of mt19937 for a given seed, so a failing input is
    // the same on every run and platform.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Takes the low eight bits directly, because the results of the standard distributions may
    // differ between libraries. All 256 byte values can occur, among them NUL, CR, LF and
    // brackets.
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The same two steps run on each entry: the text must come back byte for byte, then one write must
// leave all of it in front.
struct HostileCase {
    const char* Name;
    std::string Bytes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.Name;
}

class IniHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(IniHostileTest, LoadsAndKeepsEveryByte) {
    TempFolder folder;
    IniFile file = loaded(folder, GetParam().Bytes);
    EXPECT_EQ(file.Text(), GetParam().Bytes);
    // The bound matters most for OneMegabyteLine, whose value has 1048576 characters.
    EXPECT_LE(file.ReadString("S", "k", "").size(), platform::kMaxIniValueLength);

    // A write adds its lines and keeps the rest.
    file.WriteString("Added", "k", "v");
    const std::string text = file.Text();
    // Only the front is compared, because the write may first have to end an unterminated last
    // line, as in OneMegabyteLine, before it adds its section.
    EXPECT_EQ(text.substr(0, GetParam().Bytes.size()), GetParam().Bytes);
    // Looked up in another case than written, so names are matched without regard to case after
    // hostile content as well.
    EXPECT_EQ(file.ReadString("added", "K", kDefault), "v");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniHostileTest,
    testing::Values(HostileCase{"BinaryGarbage", garbage(65536, 1)},
                    HostileCase{"GarbageWithBrackets",
                                "[S]\r\n" + garbage(4096, 2) + "]=[\r\n=\r\n"},
                    HostileCase{"NulBytes", "[S\0]\r\nk=\0\0\0\r\n\0\0[S]\0k=1\r\n"s},
                    HostileCase{"OneMegabyteLine", "[S]\r\nk=" + std::string(1 << 20, 'a')},
                    HostileCase{"OnlyLineEnds", std::string(1000, '\r') + std::string(1000, '\n')},
                    HostileCase{"ManySections",
                                [] {
                                    // Builds 20000 sections that all have the name S, with k
                                    // counting up from 0. The duplicates must all survive in the
                                    // text, although a lookup stops at the first.
                                    std::string s;
                                    for (int i = 0; i < 20000; ++i)
                                        s += "[S]\nk=" + platform::integerText(i) + "\n";
                                    return s;
                                }()}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.Name); });

}  // namespace
