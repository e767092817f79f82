// itanarabe-bench: the complete search without a screen and through the real window, side by side.
#include "BareRun.h"

#ifdef ITANARABE_BENCH_LIVE
#include "LiveRun.h"

#include <QApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: itanarabe-bench [--live | --both [--repeat N]] [--patterns N]\n"
               "Runs the complete search on ./ita_data2.txt and prints its counts: by default without a\n"
               "screen, with --live through the real window (offscreen unless QT_QPA_PLATFORM says\n"
               "otherwise), with --both one after the other and the ratio of their times.\n"
               "--patterns N aborts at the N-th pattern. --repeat N runs both N times, one pair after\n"
               "the other, and ends with the median of their ratios, for a machine whose speed wanders.\n",
               stderr);
    return 2;
}

bool report(const char* name, const RunCounts& counts)
{
    if (!counts.failure.empty()) {
        std::fprintf(stderr, "%s run failed: %s\n", name, counts.failure.c_str());
        return false;
    }
    std::printf("%s\n", formatCounts(counts).c_str());
    std::fflush(stdout);
    return true;
}

#ifdef ITANARABE_BENCH_LIVE
void printLatency(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto quantile = [&](double q) {
        return samples.empty() ? 0.0 : samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    double total = 0;
    for (double ms : samples)
        total += ms;
    std::printf("%s mean %.3f ms median %.3f ms p99 %.3f ms max %.3f ms samples %zu\n", name,
                samples.empty() ? 0.0 : total / static_cast<double>(samples.size()), quantile(0.5), quantile(0.99),
                quantile(1.0), samples.size());
}
#endif

} // namespace

int main(int argc, char** argv)
{
    bool live = false;
    bool bare = true;
    long long maxPatterns = 0;
    int repeats = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--patterns") == 0 && i + 1 < argc) {
            maxPatterns = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
            if (repeats < 1)
                return usage();
        } else if (std::strcmp(argv[i], "--live") == 0) {
            live = true;
            bare = false;
        } else if (std::strcmp(argv[i], "--both") == 0) {
            live = true;
            bare = true;
        } else {
            return usage();
        }
    }

    if (repeats > 1 && !(bare && live))
        return usage();

    if (!live) {
        const RunCounts bareCounts = runBare(maxPatterns);
        return report("bare", bareCounts) ? 0 : 1;
    }
#ifdef ITANARABE_BENCH_LIVE
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<double> ratios;
    for (int pair = 0; pair < repeats; ++pair) {
        RunCounts bareCounts;
        if (bare) {
            bareCounts = runBare(maxPatterns);
            if (!report("bare", bareCounts))
                return 1;
        }
        LiveFigures figures;
        const RunCounts liveCounts = runLive(maxPatterns, figures);
        if (!report("live", liveCounts))
            return 1;
        printLatency("latency", figures.latencyMs);
        printLatency("latency in search time", figures.searchLatencyMs);
        std::printf("screen repaint gap max %.3f ms repaints %ld\n", figures.repaintGapMaxMs, figures.repaints);
        if (pair + 1 == repeats) {
            const double seconds = 3.0;
            std::printf("paused cpu %.2f %% over %.1f s\n", measurePausedCpu(seconds), seconds);
        }
        if (bare && bareCounts.seconds > 0) {
            ratios.push_back(liveCounts.seconds / bareCounts.seconds);
            std::printf("ratio live/bare %.2f\n", ratios.back());
        }
        std::fflush(stdout);
    }
    if (ratios.size() > 1) {
        std::sort(ratios.begin(), ratios.end());
        const std::size_t middle = ratios.size() / 2;
        const double median = ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
        std::printf("ratio live/bare median %.2f of %zu pairs, lowest %.2f, highest %.2f\n", median, ratios.size(),
                    ratios.front(), ratios.back());
    }
    return 0;
#else
    std::fputs("itanarabe-bench was built without Qt: --live is not available\n", stderr);
    return 2;
#endif
}
