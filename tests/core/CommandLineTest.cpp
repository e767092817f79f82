// The command line: --help and --version, and the refusal of every other argument.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Checks how the command line is read and what the refusal, help and version texts contain. Each
// row of a table gives the arguments, the action expected and the argument refused; read() turns
// them into the argc and argv a program receives. The separate tests below cover an empty argument
// list and the exact form of the texts, above all how outside text is quoted in them.
struct LineCase {
    const char* name;
    std::vector<std::string> arguments; // after the program's name
    CommandLine::Action action;
    std::string refused;
};

// GoogleTest finds this by the argument's type and uses it to print a failing case by name instead
// of as raw bytes.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

// The closing null is in argv but not in the count, as for main: for {"--help"} the vector holds
// three pointers and argc is 2. The pointers lead into the caller's strings, which outlive the
// call.
CommandLine read(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv = {"itanarabe"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return readCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

using Action = CommandLine::Action;

} // namespace

TEST_P(CommandLineTest, TellsWhatTheArgumentsAskFor)
{
    const CommandLine line = read(GetParam().arguments);
    EXPECT_EQ(line.action, GetParam().action);
    // Checked for accepted lines too, where it must be empty. For the case named Empty the refused
    // argument is itself empty, so there only the action tells a refusal.
    EXPECT_EQ(line.refused, GetParam().refused);
}

// The last argument makes each case's name part of its test's name, so the names must be unique
// and made of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(LineCase{"None", {}, Action::Run, ""}, LineCase{"Help", {"--help"}, Action::Help, ""},
                      LineCase{"Version", {"--version"}, Action::Version, ""},
                      LineCase{"TheFirstOfTheTwoDecides", {"--version", "--help"}, Action::Version, ""},
                      LineCase{"HelpTwice", {"--help", "--help"}, Action::Help, ""},
                      // Qt's own options never reach Qt.
                      LineCase{"QtStyleSheet", {"-stylesheet", "/dev/zero"}, Action::Refuse, "-stylesheet"},
                      LineCase{"QtPlatform", {"-platform", "offscreen"}, Action::Refuse, "-platform"},
                      LineCase{"QtDisplay", {"-display", ":0"}, Action::Refuse, "-display"},
                      LineCase{"QtReverse", {"-reverse"}, Action::Refuse, "-reverse"},
                      LineCase{"QtGeometry", {"-qwindowgeometry", "10x10"}, Action::Refuse, "-qwindowgeometry"},
                      // Nothing like the two options is taken for them.
                      LineCase{"ShortHelp", {"-h"}, Action::Refuse, "-h"},
                      LineCase{"SingleDashHelp", {"-help"}, Action::Refuse, "-help"},
                      LineCase{"Abbreviated", {"--vers"}, Action::Refuse, "--vers"},
                      LineCase{"WithAValue", {"--help=all"}, Action::Refuse, "--help=all"},
                      LineCase{"UpperCase", {"--HELP"}, Action::Refuse, "--HELP"},
                      LineCase{"EndOfOptions", {"--"}, Action::Refuse, "--"},
                      LineCase{"Empty", {""}, Action::Refuse, ""},
                      LineCase{"AFileName", {"ita_data2.txt"}, Action::Refuse, "ita_data2.txt"},
                      // A wrong argument anywhere wins over the options, so it is never passed over unseen.
                      LineCase{"HelpThenAWrongOne", {"--help", "-x"}, Action::Refuse, "-x"},
                      LineCase{"AWrongOneThenVersion", {"--bogus", "--version"}, Action::Refuse, "--bogus"},
                      LineCase{"TheFirstWrongOneIsNamed", {"-a", "-b"}, Action::Refuse, "-a"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, AnEmptyArgumentListIsARun)
{
    // A program may be started with no arguments at all, not even its own name.
    const char* none[] = {nullptr};
    EXPECT_EQ(readCommandLine(0, none).action, Action::Run);
}

// The refusal quotes the argument as any outside text: bounded, escaped, on one line.
TEST(CommandLine, TheRefusalIsOneLineNamingTheArgumentAndTheHelp)
{
    struct Case {
        std::string argument;
        std::string quoted;
    };
    // Control characters and bytes that are not UTF-8 appear as \x and two hex digits: the newline
    // as \x0A, the escape character as \x1B, while the [2J after it stays. The 5000-byte argument
    // is cut to 32 characters, followed by its full length.
    const std::vector<Case> cases = {
        {"-stylesheet", "\"-stylesheet\""},
        {"a\nb\x1b[2J", "\"a\\x0Ab\\x1B[2J\""},
        {std::string(5000, 'x'), "\"" + std::string(32, 'x') + "…\" (全 5000 バイト)"},
        {"\xff\xfe", "\"\\xFF\\xFE\""},
    };
    for (const Case& c : cases) {
        const std::string line = refusalLine(c.argument);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(line.rfind("itanarabe: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.quoted), std::string::npos) << line;
        EXPECT_NE(line.find("itanarabe --help"), std::string::npos) << line;
        // The first newline must be the last character, which shows both that the line is ended
        // and that nothing in the argument broke it.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
}

TEST(CommandLine, TheHelpSaysWhereTheFileIsReadAndWhatTheStatusesMean)
{
    const std::string help = helpText("/usr/share/games/itanarabe");
    // The spaces around 0, 1 and 2 keep a digit elsewhere in the help from passing for an exit
    // status.
    for (const char* part : {"--help", "--version", "\"ita_data2.txt\"", "\"/usr/share/games/itanarabe\"", "  0  ",
                             "  1  ", "  2  ", "man 6 itanarabe"})
        EXPECT_NE(help.find(part), std::string::npos) << part << " not in:\n" << help;
    EXPECT_NE(helpText("").find("今のフォルダ: (名前は不明)"), std::string::npos);
    // A folder name is outside text too, and given whole, however long.
    EXPECT_NE(helpText("/tmp/a\nb").find("\"/tmp/a\\x0Ab\""), std::string::npos);
    // Unlike the refused argument, the 300 letters must come through uncut. The direction override
    // U+202E is escaped, while the Japanese letters around it stay readable.
    const std::string deep = "/home/太郎/" + std::string(300, 'x') + "/\u202e板並べ";
    EXPECT_NE(helpText(deep).find("今のフォルダ: \"/home/太郎/" + std::string(300, 'x') + "/\\u202E板並べ\"\n"),
              std::string::npos)
        << helpText(deep);
}

TEST(CommandLine, TheVersionIsTheProgramsNameAndVersionOnOneLine)
{
    const std::string text = versionText();
    const std::string prefix = "itanarabe ";
    // Room for at least one character between the prefix and the newline. It is an ASSERT because
    // front() below must not be called on an empty version.
    ASSERT_GT(text.size(), prefix.size() + 1) << text;
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(text.back(), '\n');
    // Leaves out the prefix and the final newline: a text of "itanarabe 1.2\n" has 14 characters,
    // and 14 - 10 - 1 = 3 leaves "1.2".
    const std::string version = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << text;
    // The test above would let a leading dot through; this one does not. The cast is needed
    // because isdigit is undefined for a negative char.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front())) != 0) << text;
}
