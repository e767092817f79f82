// itanarabe-first-patterns: prints the first five patterns of ita_data2.txt in the current folder, as the tests in X
// expect them.
#include "app/Form1Events.h"
#include "core/Program.h"
#include "reference/FirstPatterns.h"
#include "reference/LoadingPlatform.h"

#include <cstdio>
#include <string>

int main()
{
    LoadingPlatform platform;
    Program program(platform);
    Form1Events::load(program);
    if (program.ended()) {
        std::fprintf(stderr, "itanarabe-first-patterns: %s\n", platform.failure.c_str());
        return 1;
    }
    const std::string text = firstPatternsText(program.state);
    if (text.empty()) {
        std::fprintf(stderr, "itanarabe-first-patterns: the table gives no fifth pattern\n");
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
