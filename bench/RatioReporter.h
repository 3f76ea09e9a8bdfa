#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Setup that must hold for a figure to mean anything; a broken one stops the run.
#define BENCH_REQUIRE(condition)                                                               \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: setup failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Prints the usual console output, then each command's time beside its baseline
// from the same run, with the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;  // command, baseline
    explicit RatioReporter(Pairs pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds_[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %-28s %10s %10s %7s\n", "command", "baseline", "ms", "base ms",
                    "ratio");
        for (const auto& [command, baseline] : pairs_) {
            const double a = find(command), b = find(baseline);
            if (a < 0 || b < 0) continue;
            std::printf("%-32s %-28s %10.2f %10.2f %7.2f\n", command.c_str(), baseline.c_str(),
                        a * 1e3, b * 1e3, a / b);
        }
    }

private:
    // A benchmark's name may carry arguments after a "/".
    double find(const std::string& name) const {
        for (const auto& [full, seconds] : seconds_)
            if (full == name || full.rfind(name + "/", 0) == 0) return seconds;
        return -1;
    }

    Pairs pairs_;
    std::map<std::string, double> seconds_;
};

// The main of a benchmark binary: a QApplication on the offscreen platform unless
// another is asked for, then every benchmark with the ratio table; tearDown runs
// while the application still exists.
inline int RunBenchmarks(int argc, char** argv, RatioReporter::Pairs pairs,
                         const std::function<void()>& tearDown) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    tearDown();
    return 0;
}
