// Reading the orientation file: the layouts that give the same table, and the failures.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "app/Form1Events.h"

#include <gtest/gtest.h>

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
        const bool lineEnds = perLine > 0 && (i + 1) % static_cast<std::size_t>(perLine) == 0;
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
        const std::size_t position = i % 11;
        text += std::to_string(values[i]);
        text += (position == 0 || position % 2 == 0) ? "\n" : ",";
    }
    return text;
}

struct LayoutCase {
    const char* name;
    std::function<std::string(const Values&)> write;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

TEST_P(ReaderLayoutTest, GivesTheSameTableAsOneRecordPerLine)
{
    const Values values = plainValues(shippedText());
    ASSERT_EQ(values.size(), 693u);
    FakeSession session;
    session.serve(GetParam().write(values));
    session.load();
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    EXPECT_EQ(tableOf(session.program.state), tableFromValues(values));
}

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
    values.resize(count);
    return layout(values, 11, "\n");
}

struct FailureCase {
    const char* name;
    bool missing;
    std::string text;                      // the file, or the system's reason when it is missing
    std::vector<std::string> messageNames; // each must appear in the message
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderFailureTest : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(ReaderFailureTest, ReportsOnceNamingTheFaultAndEndsWithStatusOne)
{
    const FailureCase& c = GetParam();
    FakeSession session;
    if (c.missing)
        session.platform.setMissingFile(kOrientationFile, c.text);
    else
        session.serve(c.text);
    session.load();

    const std::vector<Call>& calls = session.platform.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], Call::readFile("ita_data2.txt"));
    ASSERT_EQ(calls[3].kind, CallKind::ReportFailure);
    for (const std::string& name : c.messageNames)
        EXPECT_NE(calls[3].text.find(name), std::string::npos) << "\"" << name << "\" not in: " << calls[3].text;
    EXPECT_EQ(calls[4], Call::end(1));
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 1);

    // The window is never usable: Run draws nothing and pumps nothing.
    session.run();
    Form1Events::m2Click(session.program);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReaderFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", true, "No such file or directory", {"ita_data2.txt", "No such file or directory"}},
        FailureCase{"UnreadableFile", true, "Permission denied", {"ita_data2.txt", "Permission denied"}},
        FailureCase{"EmptyFile", false, "", {"ita_data2.txt", "693", " 0 "}},
        FailureCase{"OnlyBlankLines", false, "\n \n\r\n", {"ita_data2.txt", "693", " 0 "}},
        FailureCase{"692Values", false, firstValues(692), {"ita_data2.txt", "693", "692"}},
        FailureCase{"OneRecordOnly", false, firstValues(11), {"693", "11"}},
        FailureCase{"AWord", false, shippedWith(40, "abc"), {"ita_data2.txt", "\"abc\""}},
        FailureCase{"ADecimalFraction", false, shippedWith(5, "1.5"), {"\"1.5\""}},
        FailureCase{"TwoNumbersInOneField", false, shippedWith(5, "1 2"), {"\"1 2\""}},
        FailureCase{"ASignAlone", false, shippedWith(5, "-"), {"\"-\""}},
        FailureCase{"AboveThe32BitRange", false, shippedWith(3, "2147483648"), {"\"2147483648\"", "32"}},
        FailureCase{"BelowThe32BitRange", false, shippedWith(3, "-2147483649"), {"\"-2147483649\"", "32"}},
        FailureCase{"FarAboveThe32BitRange",
                    false,
                    shippedWith(3, "99999999999999999999999"),
                    {"\"99999999999999999999999\""}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Reader, AcceptsThe32BitLimitsThemselves)
{
    // Orientation 63 is piece 0 here, so the search would never look at its offsets.
    std::string text = tableText({});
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
