#include "tests/bench/BenchMain.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace corvane::bench {
namespace {

std::vector<std::tuple<std::string, double, double>>& Figures() {
    static std::vector<std::tuple<std::string, double, double>> figures;
    return figures;
}

// Keeps the time per iteration of every run while printing as usual. A benchmark run with repetitions
// has one figure per repetition.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                // Named without the "/repeats:n" of a repeated benchmark or the "/min_time:t" of one
                // that runs longer than the default.
                benchmark::BenchmarkName name = run.run_name;
                name.repetitions.clear();
                name.min_time.clear();
                Times[name.str()].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> Times;
};

// The middle figure (the mean of the middle two for an even count): one repetition disturbed by the
// machine does not move it.
double Median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

} // namespace

void ReportFigure(const std::string& name, double value, double target) {
    Figures().emplace_back(name, value, target);
}

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios, bool interleave) {
    // The option goes first, so that one given on the command line still decides.
    std::vector<char*> arguments(argv, argv + argc);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (interleave) {
        arguments.insert(arguments.begin() + 1, interleaving);
    }
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (measured against a baseline of the same run):\n");
    for (const Ratio& ratio : ratios) {
        auto measured = reporter.Times.find(ratio.Measured);
        auto baseline = reporter.Times.find(ratio.Baseline);
        if (measured == reporter.Times.end() || baseline == reporter.Times.end() || Median(baseline->second) <= 0) {
            continue;
        }
        const double value = Median(measured->second) / Median(baseline->second);
        const size_t repetitions = std::min(measured->second.size(), baseline->second.size());
        const std::string name = ratio.Measured + " / " + ratio.Baseline +
                                 (repetitions > 1 ? " (medians of " + std::to_string(repetitions) + ")" : "");
        std::printf("  %-60s %6.2fx  (target at most %.1fx)%s\n", name.c_str(), value, ratio.Target,
                    value <= ratio.Target ? "" : "  ABOVE TARGET");
    }
    for (const auto& [name, value, target] : Figures()) {
        std::printf("  %-60s %6.2fx  (target at most %.1fx)%s\n", name.c_str(), value, target,
                    value <= target ? "" : "  ABOVE TARGET");
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace corvane::bench
