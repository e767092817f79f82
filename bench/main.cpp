// itanarabe-bench: the complete search plainly, without a screen and through the real window, side by side.
#include "BareRun.h"
#include "ReferenceRun.h"

#ifdef ITANARABE_BENCH_LIVE
#include "LiveRun.h"
#include "PacedRun.h"

#include <QApplication>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses the command line, runs the search in the chosen form and prints counts, times and ratios.
// A run without the window returns after one report; the live path loops over rounds, in which the
// reference, bare and window runs follow one another so that their times can be divided. Each
// round adds its figures to the Rounds and Ratio objects, whose medians are printed after the last
// round. The paced mode is a separate path, taken before the others, that measures the program
// first and a minimal window second.
int usage()
{
    std::fputs("usage: itanarabe-bench [--reference | --live | --both [--repeat N]] [--patterns N]\n"
               "       itanarabe-bench --paced FRAMES [--server-pid PID]\n"
               "Runs the complete search on ./ita_data2.txt and prints its counts: by default without a\n"
               "screen, with --reference as a plain search over local arrays (nothing checked, pumped or\n"
               "drawn), with --live through the real window (offscreen unless QT_QPA_PLATFORM says\n"
               "otherwise), with --both all three one after the other and the ratios of their times.\n"
               "--patterns N aborts at the N-th pattern. --repeat N runs the three N times, one round after\n"
               "the other, and ends with the median of each ratio, for a machine whose speed wanders.\n"
               "--paced runs the search paced in the window on the display it is given, measures FRAMES\n"
               "frames before the first pattern and prints what they cost: the program's share of a core,\n"
               "the display server's (PID), wake-ups a second, frame gaps, start-up and peak memory; then\n"
               "the same for the floor, a minimal Qt Widgets window replaying those frames at the same\n"
               "pace, painting only the cells that change, and the ratios of the two.\n",
               stderr);
    // Status 2 stands for a command line or build that cannot do what was asked; a run that fails
    // gives 1.
    return 2;
}

// A non-empty failure goes to stderr and yields false, which callers turn into exit status 1;
// otherwise the counts go to stdout, flushed so that they show before the next long run begins.
bool report(const char* name, const RunCounts& counts)
{
    if (!counts.failure.empty()) {
        std::fprintf(stderr, "%s run failed: %s\n", name, counts.failure.c_str());
        return false;
    }
    std::printf("%s %s\n", name, formatCounts(counts).c_str());
    std::fflush(stdout);
    return true;
}

// Compares the work done and leaves out seconds, which differ between runs. The attribute is
// needed because the one caller is compiled only with the live part.
[[maybe_unused]] bool sameCounts(const RunCounts& a, const RunCounts& b)
{
    return a.patterns == b.patterns && a.pumps == b.pumps && a.placements == b.placements && a.removals == b.removals;
}

// One figure of each round, and its median over the rounds at the end.
struct Rounds {
    const char* name;
    // Passed to snprintf as the format, so it must take exactly one double.
    const char* format; // of one value, with its unit
    std::vector<double> values;

    void printMedian()
    {
        // A single value is already on the screen from its own round, so a median line appears
        // only from two values on.
        if (values.size() < 2)
            return;
        // Sorting in place loses the order of the rounds, so this belongs after the last value is
        // added.
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        // With 1.1, 1.2, 1.4 and 1.5, middle is 2 and the result is (1.2 + 1.4) / 2 = 1.3; with
        // three values it is the one at index 1.
        const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        std::printf("%s median %s of %zu rounds, lowest %s, highest %s\n", name, text(median).c_str(), values.size(),
                    text(values.front()).c_str(), text(values.back()).c_str());
    }
    std::string text(double value) const
    {
        char buffer[32];
        // The size limit cuts a longer text to 31 characters and the closing zero.
        std::snprintf(buffer, sizeof buffer, format, value);
        return buffer;
    }
};

struct Ratio : Rounds {
    explicit Ratio(const char* ratioName) : Rounds{ratioName, "%.2f", {}} {}

    // Keeps and prints the quotient at once: 6 s over 4 s gives 1.50. A denominator of zero or
    // less adds nothing, so the median may cover fewer values than there were rounds.
    void add(double numerator, double denominator)
    {
        if (denominator <= 0)
            return;
        values.push_back(numerator / denominator);
        std::printf("%s %s\n", name, text(values.back()).c_str());
    }
};

#ifdef ITANARABE_BENCH_LIVE
// Expects ascending values and rounds the position down without interpolating: for ten values and
// q 0.5 the position is 4.5, so the value at index 4 is returned. No values give 0.
double quantileOf(const std::vector<double>& sorted, double q)
{
    return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// Returns an exit status, not a bool: 1 after a failure, 0 once the figures are printed.
int reportPaced(const char* name, const PacedFigures& f)
{
    if (!f.failure.empty()) {
        std::fprintf(stderr, "%s run failed: %s\n", name, f.failure.c_str());
        return 1;
    }
    // The figures are const and quantileOf needs sorted input, so a copy is sorted.
    std::vector<double> gaps = f.gapsMs;
    std::sort(gaps.begin(), gaps.end());
    // The bounds differ: a gap exactly 2 ms off the period still counts as near, while one of
    // exactly two periods is not counted as long. At a period of 16 ms, near means 14 to 18 ms and
    // long means above 32 ms.
    const auto near = std::count_if(gaps.begin(), gaps.end(), [&](double g) { return std::abs(g - f.periodMs) <= 2; });
    const auto long2 = std::count_if(gaps.begin(), gaps.end(), [&](double g) { return g > 2 * f.periodMs; });
    std::printf("%s frames %d over %.2f s, period %.3f ms\n", name, f.frames, f.seconds, f.periodMs);
    std::printf("%s cpu %.2f %%", name, f.programCpu);
    // A negative serverCpu leaves the server's share out; the line is finished by the printf that
    // follows.
    if (f.serverCpu >= 0)
        std::printf(" server %.2f %%", f.serverCpu);
    std::printf(" of a core\n");
    // The share of a core the paced window may take, which no timed test holds.
    if (std::strcmp(name, "paced") == 0)
        std::printf("paced cpu goal: under 35 %% of a core\n");
    std::printf("%s wake-ups %.1f a second (main thread %.1f), preemptions %.1f a second\n", name, f.wakeUps,
                f.mainWakeUps, f.preemptions);
    std::printf("%s frame gap p5 %.2f ms p50 %.2f ms p95 %.2f ms max %.2f ms, within 2 ms of the period "
                "%.1f %%, over two periods %lld\n",
                name, quantileOf(gaps, 0.05), quantileOf(gaps, 0.5), quantileOf(gaps, 0.95), quantileOf(gaps, 1.0),
                gaps.empty() ? 0.0 : 100.0 * static_cast<double>(near) / static_cast<double>(gaps.size()),
                static_cast<long long>(long2));
    std::printf("%s start-up to window shown %.1f ms\n", name, f.startUpMs);
    std::printf("%s peak memory %ld KB\n", name, f.peakKb);
    std::fflush(stdout);
    return 0;
}

// Prints the samples' mean, median, p99 and largest, and returns the median.
double printLatency(const char* name, std::vector<double> samples)
{
    // samples is a copy, so sorting it leaves the caller's figures in their order.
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
    return quantile(0.5);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    bool live = false;
    bool bare = true;
    bool reference = false;
    long long maxPatterns = 0;
    int repeats = 1;
    int pacedFrames = 0;
    int serverPid = 0;
    // An option that takes a value matches only when another argument follows it; as the last word
    // it falls through to usage. The mode options each set all three flags, so the last one given
    // wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0 && i + 1 < argc) {
            pacedFrames = std::atoi(argv[++i]);
            // atoi gives 0 for text that is no number, so this turns that away too.
            if (pacedFrames < 1)
                return usage();
        } else if (std::strcmp(argv[i], "--server-pid") == 0 && i + 1 < argc) {
            serverPid = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--patterns") == 0 && i + 1 < argc) {
            maxPatterns = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
            if (repeats < 1)
                return usage();
        } else if (std::strcmp(argv[i], "--reference") == 0) {
            reference = true;
            bare = false;
            live = false;
        } else if (std::strcmp(argv[i], "--live") == 0) {
            live = true;
            bare = false;
            reference = false;
        } else if (std::strcmp(argv[i], "--both") == 0) {
            live = true;
            bare = true;
            reference = true;
        } else {
            return usage();
        }
    }

    // Only --both sets bare and live together. Testing after the loop lets --repeat stand before
    // or after it.
    if (repeats > 1 && !(bare && live))
        return usage();
    if (pacedFrames > 0) {
#ifdef ITANARABE_BENCH_LIVE
        QApplication app(argc, argv);
        const PacedFigures program = runPaced(pacedFrames, serverPid);
        // The program's figures are printed before the floor is measured, so they are not lost if
        // the floor run fails.
        if (reportPaced("paced", program) != 0)
            return 1;
        const PacedFigures floor = runFloor(pacedFrames, serverPid);
        if (reportPaced("floor", floor) != 0)
            return 1;
        std::printf("paced program/floor cpu %.2f, wake-ups %.2f\n", program.programCpu / floor.programCpu,
                    program.wakeUps / floor.wakeUps);
        return 0;
#else
        std::fputs("itanarabe-bench was built without Qt: --paced is not available\n", stderr);
        return 2;
#endif
    }

    // Without live, exactly one of bare and reference is set, so one run is enough.
    if (!live) {
        const RunCounts counts = reference ? runReference(maxPatterns) : runBare(maxPatterns);
        return report(reference ? "reference" : "bare", counts) ? 0 : 1;
    }
#ifdef ITANARABE_BENCH_LIVE
    // Qt picks its platform when QApplication is constructed, so the variable must be set before
    // that. A value the user gave is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Ratio bareToReference{"ratio bare/reference"};
    Ratio liveToReference{"ratio live/reference"};
    Ratio liveToBare{"ratio live/bare"};
    Rounds pauseMean{"pause mean", "%.3f ms", {}};
    Rounds displayRoundTrip{"display round trip", "%.3f ms", {}};
    for (int round = 0; round < repeats; ++round) {
        // Declared outside the branches because the comparison and the ratios below need them
        // after the runs.
        RunCounts referenceCounts;
        RunCounts bareCounts;
        if (reference) {
            referenceCounts = runReference(maxPatterns);
            if (!report("reference", referenceCounts))
                return 1;
        }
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
        // Guards the divisions below; a round without pauses adds nothing to the median. For
        // example, 12 ms over 4 pauses adds 3.000.
        if (figures.pauses > 0) {
            pauseMean.values.push_back(figures.pauseMs / static_cast<double>(figures.pauses));
            std::printf("pause mean %.3f ms over %lld pauses (processor time %.3f ms)\n", pauseMean.values.back(),
                        static_cast<long long>(figures.pauses),
                        figures.pauseCpuMs / static_cast<double>(figures.pauses));
        }
        // What the display makes any program wait for each question it asks, on this machine now:
        // the yardstick for the part of a pause spent waiting on the server.
        if (const std::vector<double> roundTrips = measureDisplayRoundTripsMs(200); !roundTrips.empty())
            displayRoundTrip.values.push_back(printLatency("display round trip", roundTrips));
        // Measured in the last round alone, so its three seconds are spent once however many
        // rounds there are.
        if (round + 1 == repeats) {
            const double seconds = 3.0;
            std::printf("paused cpu %.2f %% over %.1f s\n", measurePausedCpu(seconds), seconds);
        }
        // Times are comparable only for equal work, so a mismatch stops the bench before this
        // round's ratios are added. Two comparisons are enough, as equal counts carry over from
        // the first to the third.
        if (reference && bare && !(sameCounts(referenceCounts, bareCounts) && sameCounts(bareCounts, liveCounts))) {
            std::fputs("the three runs do not count the same\n", stderr);
            return 1;
        }
        if (reference) {
            bareToReference.add(bareCounts.seconds, referenceCounts.seconds);
            liveToReference.add(liveCounts.seconds, referenceCounts.seconds);
        }
        if (bare)
            liveToBare.add(liveCounts.seconds, bareCounts.seconds);
        std::fflush(stdout);
    }
    // These print nothing after a single round, and with --live alone the three ratios stay empty.
    bareToReference.printMedian();
    liveToReference.printMedian();
    liveToBare.printMedian();
    pauseMean.printMedian();
    displayRoundTrip.printMedian();
    return 0;
#else
    // Reached by --live and --both in a build without Qt, before any search has run.
    std::fputs("itanarabe-bench was built without Qt: --live is not available\n", stderr);
    return 2;
#endif
}
