// The program's command line: --help, --version, or nothing at all.
#pragma once

#include <string>
#include <string_view>

// What the command line asks for. The program has no options of its own beyond the two that
// describe it; every other argument, the Qt toolkit's own options among them (-platform,
// -display, -stylesheet, ...), is refused before anything is opened, so that none of them reaches
// Qt. Qt's settings by environment (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...) are not arguments.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::string refused; // with Refuse: the first argument that is neither option
};

// Reads the arguments after the program's name. Any argument that is not --help or --version is
// refused, wherever it stands; otherwise the first of them decides.
CommandLine readCommandLine(int argc, const char* const* argv);

// The texts the program prints for them. folder is the current folder, where the program reads its
// orientation file; empty when unknown.
std::string helpText(std::string_view folder);
std::string versionText();
// One line, for standard error: the refused argument, quoted like any outside text, and where to
// look for the usage.
std::string refusalLine(std::string_view argument);

// The exit status of a command line that is refused.
inline constexpr int kUsageStatus = 2;
