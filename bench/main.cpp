// itanarabe-bench: the complete search without a screen, and (with Qt) through the real window.
#include "BareRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int usage()
{
    std::fputs("usage: itanarabe-bench [--patterns N]\n"
               "Runs the complete search on ./ita_data2.txt and prints its counts.\n",
               stderr);
    return 2;
}

int main(int argc, char** argv)
{
    long long maxPatterns = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--patterns") == 0 && i + 1 < argc)
            maxPatterns = std::atoll(argv[++i]);
        else
            return usage();
    }
    const RunCounts bare = runBare(maxPatterns);
    if (!bare.failure.empty()) {
        std::fprintf(stderr, "%s\n", bare.failure.c_str());
        return 1;
    }
    std::printf("%s\n", formatCounts(bare).c_str());
    return 0;
}
