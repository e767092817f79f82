// Reading the orientation file: the layouts that give the same table, and the failures.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "app/Form1Events.h"
#include "pieces/NumberReader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <functional>

namespace {

using Values = std::vector<std::int32_t>;

// Writes the values with the given text before and after each and the separator chosen by its
// position: after every k-th value a line break, else a comma.
std::string layout(const Values& values, int perLine, const std::string& lineBreak, const std::string& before = "",
                   const std::string& after = "")
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += before + std::to_string(values[i]) + after;
        // A perLine of 0 means no line breaks at all. The test against 0 comes first and keeps the
        // remainder from dividing by zero. With 11 per line, i = 10 gives 11 % 11 == 0, so the
        // eleventh value ends its line.
        const bool lineEnds = perLine > 0 && (i + 1) % static_cast<std::size_t>(perLine) == 0;
        // The line break takes the place of the comma. The last value gets no comma, and a line
        // break only if it fills its line: 692 values at 11 per line end with nothing after the
        // last one.
        if (lineEnds)
            text += lineBreak;
        else if (i + 1 < values.size())
            text += ",";
    }
    return text;
}

// A record as its piece number on one line and its five pairs on the five lines after it.
std::string pieceThenPairs(const Values& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Position 0 is the piece number, odd positions open a pair and even ones close it. Breaks
        // therefore follow positions 0, 2, 4, 6, 8 and 10, which makes six lines of a record.
        const std::size_t position = i % 11;
        text += std::to_string(values[i]);
        text += (position == 0 || position % 2 == 0) ? "\n" : ",";
    }
    return text;
}

// One way of writing the table. It holds a function rather than finished text, so the shipped
// values are read once the test runs and not while the suite is being set up.
struct LayoutCase {
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<std::string(const Values&)> write;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

// The expected table is built straight from the values and not from the text the layout wrote, so
// a layout passes only if the reader recovers the same numbers from it.
TEST_P(ReaderLayoutTest, GivesTheSameTableAsOneRecordPerLine)
{
    const Values values = plainValues(shippedText());
    // 63 orientations of 11 values each: a piece number and five column and row pairs.
    ASSERT_EQ(values.size(), 693u);
    FakeSession session;
    session.serve(GetParam().write(values));
    session.load();
    // Stops before the tables are compared. After a failed start the last recorded call is shown
    // to tell what happened.
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    EXPECT_EQ(tableOf(session.program.state), tableFromValues(values));
}

// Most cases vary one point of the eleven-per-line layout. The case with extra values puts a
// number beyond 32 bits, a word and a fraction after the 693rd value and must still load; the same
// kinds of text among the first 693 are failures in the suite further down.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReaderLayoutTest,
    ::testing::Values(
        LayoutCase{"OneValuePerLine", [](const Values& v) { return layout(v, 1, "\n"); }},
        LayoutCase{"ElevenPerLine", [](const Values& v) { return layout(v, 11, "\n"); }},
        LayoutCase{"AllOnOneLine", [](const Values& v) { return layout(v, 0, "\n"); }},
        LayoutCase{"AllOnOneLineWithALineBreakAtTheEnd", [](const Values& v) { return layout(v, 0, "\n") + "\n"; }},
        LayoutCase{"SpacesAndTabsAroundValues", [](const Values& v) { return layout(v, 11, "\n", " \t ", "\t  "); }},
        LayoutCase{"CrLfLineBreaks", [](const Values& v) { return layout(v, 11, "\r\n"); }},
        LayoutCase{"CrLfAndSpacesOnePerLine", [](const Values& v) { return layout(v, 1, " \r\n", " "); }},
        LayoutCase{"PieceLineThenFivePairLines", pieceThenPairs},
        LayoutCase{"BlankLinesBetweenRecords", [](const Values& v) { return layout(v, 11, "\n\n"); }},
        LayoutCase{"PlusSignsOnPositiveValues",
                   [](const Values& v) {
                       std::string text;
                       for (std::size_t i = 0; i < v.size(); ++i) {
                           // Zero gets a sign too, so "+0" has to be accepted.
                           if (v[i] >= 0)
                               text += '+';
                           text += std::to_string(v[i]);
                           text += (i + 1) % 11 == 0 ? '\n' : ',';
                       }
                       return text;
                   }},
        LayoutCase{"ExtraValuesAfterThe693rdIncludingNonNumbers",
                   [](const Values& v) { return layout(v, 11, "\n") + "5,6,7\n99999999999,word,1.5\n"; }},
        LayoutCase{"Utf8ByteOrderMark", [](const Values& v) { return "\xEF\xBB\xBF" + layout(v, 11, "\n"); }}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

namespace {

// The shipped values with the value at one position (0-based) written as the given text.
std::string shippedWith(std::size_t position, const std::string& replacement)
{
    const Values values = plainValues(shippedText());
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += i == position ? replacement : std::to_string(values[i]);
        text += (i + 1) % 11 == 0 ? "\n" : ",";
    }
    return text;
}

std::string firstValues(std::size_t count)
{
    Values values = plainValues(shippedText());
    // Cuts the list only for counts up to 693; a larger one would add zeros at the end.
    values.resize(count);
    return layout(values, 11, "\n");
}

// One faulty input and what the report must say about it. The file is served as it is unless
// missing is set; then nothing is served and only its text is used.
struct FailureCase {
    const char* name;
    bool missing;
    FakeFile file;                         // the file; its text is the system's reason when it is missing
    std::vector<std::string> messageNames; // each must appear in the message
};

std::string repeated(const std::string& part, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

FakeFile text(std::string bytes)
{
    FakeFile file;
    file.text = std::move(bytes);
    return file;
}

// A file whose text is followed by count bytes of filler (FakeFile::kEndless: for ever), and then by after.
FakeFile filled(std::string before, char filler, std::uint64_t count, std::string after = "")
{
    FakeFile file;
    file.text = std::move(before);
    file.filler = filler;
    file.fillerBytes = count;
    file.after = std::move(after);
    return file;
}

// The caller chooses where the failure falls. In the one case here, 100 values end without a
// separator and a further digit lengthens the hundredth, so the read fails in the middle of a
// value.
FakeFile failingAfter(std::string before, std::string reason)
{
    FakeFile file;
    file.text = std::move(before);
    file.readError = std::move(reason);
    return file;
}

// The text of the shipped file up to the value at position (0-based), which the filler then begins.
std::string shippedUpTo(std::size_t position)
{
    // The mark "@" occurs in no number or separator, so the first one found is where the value
    // would start. For position 3 the result is three values, each with its comma.
    const std::string all = shippedWith(position, "@");
    return all.substr(0, all.find('@'));
}

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderFailureTest : public ::testing::TestWithParam<FailureCase> {};

} // namespace

// Every fault must take the same course: the file is read, one failure is reported, and the
// program ends with status 1. Only the message differs from case to case.
TEST_P(ReaderFailureTest, ReportsOnceNamingTheFaultAndEndsWithStatusOne)
{
    const FailureCase& c = GetParam();
    FakeSession session;
    if (c.missing)
        session.platform.setMissingFile(kOrientationFile, c.file.text);
    else
        session.serve(c.file);
    session.load();

    const std::vector<Call>& calls = session.platform.calls();
    // Asserted rather than expected, since the lines below index up to calls[4].
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], Call::readFile("ita_data2.txt"));
    ASSERT_EQ(calls[3].kind, CallKind::ReportFailure);
    // Each entry is searched for as a piece of the message, so a case can give a whole phrase or
    // just the telling parts. The count in " 0 " has blanks around it so that a 0 inside another
    // number does not match.
    for (const std::string& name : c.messageNames)
        EXPECT_NE(calls[3].text.find(name), std::string::npos) << "\"" << name << "\" not in: " << calls[3].text;
    EXPECT_EQ(calls[4], Call::end(1));
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 1);

    // The window is never usable: Run draws nothing and pumps nothing.
    session.run();
    Form1Events::m2Click(session.program);
    // Still the five calls from start-up: neither Run nor the click may add one after the program
    // has ended.
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReaderFailureTest,
    ::testing::Values(
        FailureCase{
            "MissingFile",
            true,
            text("No such file or directory"),
            {"フォルダ \"/home/user/pieces\" のファイル \"ita_data2.txt\" を開けません: No such file or directory"}},
        FailureCase{"UnreadableFile",
                    true,
                    text("Permission denied"),
                    {"フォルダ \"/home/user/pieces\" のファイル \"ita_data2.txt\" を開けません: Permission denied"}},
        FailureCase{"EmptyFile", false, text(""), {"ita_data2.txt", "693", " 0 "}},
        FailureCase{"OnlyBlankLines", false, text("\n \n\r\n"), {"ita_data2.txt", "693", " 0 "}},
        FailureCase{"SeparatorsOnly", false, filled("", ',', 20'000'000, "\n,\n"), {"ita_data2.txt", "693", " 0 "}},
        FailureCase{"692Values", false, text(firstValues(692)), {"ita_data2.txt", "693", "692"}},
        FailureCase{"OneRecordOnly", false, text(firstValues(11)), {"693", "11"}},
        FailureCase{"ReadFailsAfterSomeValues",
                    false,
                    failingAfter(firstValues(100) + "1", "Input/output error"),
                    {"ファイル \"ita_data2.txt\" を読み込めません: Input/output error"}},
        FailureCase{"AWord", false, text(shippedWith(40, "abc")), {"ita_data2.txt", "\"abc\""}},
        FailureCase{"ADecimalFraction", false, text(shippedWith(5, "1.5")), {"\"1.5\""}},
        FailureCase{"TwoNumbersInOneField", false, text(shippedWith(5, "1 2")), {"\"1 2\""}},
        FailureCase{"ASignAlone", false, text(shippedWith(5, "-")), {"\"-\""}},
        FailureCase{"AboveThe32BitRange", false, text(shippedWith(3, "2147483648")), {"\"2147483648\"", "32"}},
        FailureCase{"BelowThe32BitRange", false, text(shippedWith(3, "-2147483649")), {"\"-2147483649\"", "32"}},
        FailureCase{"FarAboveThe32BitRange",
                    false,
                    text(shippedWith(3, "99999999999999999999999")),
                    {"\"99999999999999999999999\" は 32 ビット整数の範囲を超えています"}},
        // Past the first 32 characters a quote ends in "…" and the length; where the reader stopped
        // inside a value too long to be read to its end, it says so.
        FailureCase{"ALongWord",
                    false,
                    text(shippedWith(3, std::string(40, 'x'))),
                    {"\"" + std::string(32, 'x') + "…\" (全 40 バイト) は整数ではありません"}},
        FailureCase{"LongTextOfWideCharacters",
                    false,
                    text(shippedWith(3, repeated("値", 40))),
                    {"\"" + repeated("値", 32) + "…\" (全 120 バイト) は整数ではありません"}},
        FailureCase{"AValueOfFourMegabytesOfDigits",
                    false,
                    text(shippedWith(3, std::string(4 << 20, '7'))),
                    {"\"" + std::string(32, '7') + "…\" (65536 バイト超) は 32 ビット整数の範囲を超えています"}},
        FailureCase{"DigitsThenAWordFarOn",
                    false,
                    text(shippedWith(3, std::string(1000, '7') + "x")),
                    {"…\" (全 1001 バイト) は整数ではありません"}},
        FailureCase{"EndlessZeroBytesAsFromASparseFile",
                    false,
                    filled(shippedUpTo(3), '\0', FakeFile::kEndless),
                    {"\"" + repeated("\\x00", 32) + "…\" (65536 バイト超) は整数ではありません"}},
        FailureCase{"MarkupInAValue",
                    false,
                    text(shippedWith(3, "<b>1</b><br><img src=\"a.png\">")),
                    {"\"<b>1</b><br><img src=\"a.png\">\" は整数ではありません"}},
        FailureCase{"ControlBytesNulAndInvalidUtf8",
                    false,
                    text(shippedWith(3, std::string("1\0\x1b[2J\x7f\xff\xe3\x81\\", 11))),
                    {"\"1\\x00\\x1B[2J\\x7F\\xFF\\xE3\\x81\\\\\" は整数ではありません"}},
        FailureCase{
            "TextThatTurnsTheLineAround", false, text(shippedWith(3, "1\u202e2\u2028")), {"\"1\\u202E2\\u2028\""}},
        FailureCase{"AWordPastTwoBillionLines",
                    false,
                    filled("", '\n', 2'147'483'700, "abc\n"),
                    {"2147483701 行目、向き 1 の 1 番目の値 \"abc\""}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

namespace {

struct FolderCase {
    const char* name;
    std::string folder;
    std::string named; // how the message begins
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class MissingFileFolderTest : public ::testing::TestWithParam<FolderCase> {};

} // namespace

// The folder is outside text like any value of the file: quoted, escaped and cut to length.
TEST_P(MissingFileFolderTest, NamesTheFolderItLookedIn)
{
    // No file is served in this test, so opening it fails and the message has to name the folder.
    FakeSession session;
    session.platform.setFolder(GetParam().folder);
    session.load();
    const std::vector<Call>& calls = session.platform.calls();
    ASSERT_GE(calls.size(), 4u);
    ASSERT_EQ(calls[3].kind, CallKind::ReportFailure);
    // The whole text is compared, so nothing may stand before the folder or after the reason.
    EXPECT_EQ(calls[3].text,
              GetParam().named + " のファイル \"ita_data2.txt\" を開けません: No such file or directory");
    EXPECT_EQ(session.program.exitStatus(), 1);
}

// The long folder is 11 characters and 40 more: the quote keeps 32, which leaves 21 of the x's,
// and reports 51 bytes. A quote mark inside the name stays as it is, while a backslash is doubled
// and line breaks become \x0A and \x0D. An empty folder stands for a name that could not be found
// and gets its own wording.
INSTANTIATE_TEST_SUITE_P(
    Folders, MissingFileFolderTest,
    ::testing::Values(FolderCase{"Plain", "/usr/share/games/itanarabe", "フォルダ \"/usr/share/games/itanarabe\""},
                      FolderCase{"Japanese", "/home/太郎/板並べ", "フォルダ \"/home/太郎/板並べ\""},
                      FolderCase{"QuoteBackslashAndLineBreaks", "/tmp/a\"b\\c\nd\re",
                                 "フォルダ \"/tmp/a\"b\\\\c\\x0Ad\\x0De\""},
                      FolderCase{"LongerThanAQuote", "/home/user/" + std::string(40, 'x'),
                                 "フォルダ \"/home/user/" + std::string(21, 'x') + "…\" (全 51 バイト)"},
                      FolderCase{"Unknown", "", "現在のフォルダ (名前は不明)"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(Reader, AcceptsThe32BitLimitsThemselves)
{
    // Orientation 63 is piece 0 here, so the search would never look at its offsets.
    std::string text = tableText({});
    // The text found is 21 characters long, 11 digits and 10 commas, and rfind takes its last
    // occurrence, the record of orientation 63. In the new record the second pair holds both
    // limits and the last pair is zero with either sign.
    text.replace(text.rfind("0,0,0,0,1,0,2,0,3,0,4"), 21, "0,0,0,2147483647,-2147483648,0,2,0,3,+0,-0");
    FakeSession session;
    session.serve(text);
    session.load();
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    EXPECT_EQ(session.program.state.OffX[63][1], INT32_MAX);
    EXPECT_EQ(session.program.state.OffY[63][1], INT32_MIN);
    EXPECT_EQ(session.program.state.OffX[63][4], 0);
    EXPECT_EQ(session.program.state.OffY[63][4], 0);
}

namespace {

// The largest resident size this process has had so far, in bytes.
std::int64_t peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

} // namespace

// The file never ends, so a reader that went on to its end would not return, and one that checked
// what follows the 693rd value would meet junk.
TEST(Reader, ReadsNoFurtherThanTheChunkThatHoldsThe693rdValue)
{
    const std::string shipped = shippedText();
    FakeSession session;
    session.serve(filled(shipped, 'x', FakeFile::kEndless));
    session.load();
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    EXPECT_EQ(tableOf(session.program.state), tableFromValues(plainValues(shipped)));
    // The last chunk asked for may reach past the values, but by no more than its own size.
    EXPECT_LE(session.platform.bytesServed(), shipped.size() + NumberReader::kChunkBytes);
}

TEST(Reader, GivesTheSameTableHoweverTheFileComesInPieces)
{
    const Values values = plainValues(shippedText());
    // Byte order mark, blanks and two-byte line breaks are all present, so that small pieces cut
    // through each of them as well as through the numbers.
    const std::string text = "\xEF\xBB\xBF" + layout(values, 11, " \r\n", " ");
    for (std::size_t piece : {1, 2, 3, 5, 64, 4096}) {
        FakeFile file;
        file.text = text;
        file.pieceBytes = piece;
        // A new session for each size, so no table is left over from the size before.
        FakeSession session;
        session.serve(file);
        session.load();
        ASSERT_FALSE(session.program.ended()) << piece << ": " << describe(session.platform.calls().back());
        EXPECT_EQ(tableOf(session.program.state), tableFromValues(values)) << "pieces of " << piece;
    }
}

TEST(Reader, AcceptsLeadingZerosAndSignsAtAnyLength)
{
    // The third value of orientation 63 (its cell 1's column) written with millions of zeros
    // before it; 63 is piece 0, so the search never looks at its offsets.
    const std::string table = tableText({});
    const std::size_t record = table.rfind("0,0,0,0,1,0,2,0,3,0,4");
    // The sign stands before the filler and the 7 after it, so the value reads as -000...07, which
    // is -7. The next value is a plus sign and 100 zeros, which is 0.
    const std::string before = table.substr(0, record) + "0,0,0,-";
    const std::string after = "7,+" + std::string(100, '0') + ",0,2,0,3,0,4\n";
    FakeSession session;
    session.serve(filled(before, '0', 3'000'000, after));
    session.load();
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    EXPECT_EQ(session.program.state.OffX[63][1], -7);
    EXPECT_EQ(session.program.state.OffY[63][1], 0);
}

// Files as large as a disk holds, served as they are read: start-up reads them in memory that
// does not grow with them, and ends soon.
TEST(Reader, KeepsItsMemoryWhateverTheFileHolds)
{
    const std::string shipped = shippedText();
    // The shipped file with 200 MB of zeros before its fourth value, which is read as before.
    const std::string marked = shippedWith(3, "@" + std::to_string(plainValues(shipped)[3]));
    // The mark shows where the zeros go and is itself left out by at + 1 below. The value after it
    // must have no minus sign, since that would end up behind the zeros.
    const std::size_t at = marked.find('@');
    struct Case {
        const char* name;
        FakeFile file;
        bool loads;
    };
    // The file of blanks holds just four values and so cannot load, although each is a number. The
    // endless digits must be given up on without finding their end.
    const std::vector<Case> cases = {
        {"200 MB of commas", filled("", ',', 200'000'000), false},
        {"the values, then endless junk", filled(shipped, '@', FakeFile::kEndless), true},
        {"a value of 200 MB of leading zeros", filled(marked.substr(0, at), '0', 200'000'000, marked.substr(at + 1)),
         true},
        {"a value, then 200 MB of blanks", filled(shippedUpTo(3) + "1", ' ', 200'000'000, "\n"), false},
        {"an endless value of digits", filled(shippedUpTo(3), '9', FakeFile::kEndless), false},
    };
    // The peak never falls, so it is taken before the first case and the difference is what the
    // cases added to it.
    const std::int64_t before = peakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        FakeSession session;
        session.serve(c.file);
        session.load();
        EXPECT_EQ(session.program.ended(), !c.loads) << c.name;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 16 MiB for all cases together, far below the 200 MB that a single file holds.
    EXPECT_LT(peakResidentBytes() - before, 16 << 20) << "peak resident size grew";
    EXPECT_LT(seconds, 60.0);
}
