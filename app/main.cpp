// itanarabe: the program's entry: the standard streams, the command line, then the front end.
#include "app/CommandLine.h"
#include "app/FrontEnd.h"
#include "platform/DiskInput.h"
#include "platform/ErrorOutput.h"
#include "platform/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes the whole text to standard output; a failure (a full disk, a closed pipe) is reported on
// standard error and gives status 1, so that a script sees it.
int printOut(const std::string& text)
{
    // A pipe whose reader has gone would end the program by SIGPIPE, with no word and status 141:
    // ignored, the write fails with EPIPE instead. The program ends right after.
    std::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    ErrorOutput::write(std::string("itanarabe: 標準出力に書き込めません: ") +
                       (errno != 0 ? std::strerror(errno) : "?") + "\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!openClosedStandardStreams())
        return 1;
    ErrorOutput::open();

    const CommandLine line = readCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        return printOut(helpText(currentFolder()));
    case CommandLine::Action::Version:
        return printOut(versionText());
    case CommandLine::Action::Refuse: {
        ErrorOutput::write(refusalLine(line.refused));
        return kUsageStatus;
    }
    case CommandLine::Action::Run:
        break;
    }

    // Qt reads options of its own from the arguments it is given; it gets the program's name
    // alone. Its settings by environment still apply.
    static char fallbackName[] = "itanarabe";
    char* qtArguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    return runFrontEnd(1, qtArguments);
}
