// Performance of the editor on large diagrams: every measure at 300, 1000, 3000
// and 30 000 entities, each figure the median of its repetitions, and the
// growth over each tenfold step of size (300 → 3000, 3000 → 30 000).
//
//   veltrin_bench [--sizes=300,1000,3000,30000] [--repetitions=3] [--smoke] [--no-memory]
//                 [--benchmark_filter=REGEX] [other Google Benchmark flags]
//   veltrin_bench --sizes=N --write-schema=FILE.ermdb
//
// --smoke runs every measure once at the smallest size. --write-schema saves the
// diagram of N entities and exits, so that a profiler can watch the load alone
// (with --cold-load=FILE).
#include "app/allocator.h"
#include "benchenv.h"
#include "measures.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Options
{
    std::vector<int> sizes{300, 1000, 3000, 30000};
    int repetitions = 3;
    bool smoke = false;
    bool memory = true;
    int memoryChild = 0; // internal: exercise this size and report the peak
    QString coldLoad;    // internal: load this file in a fresh process and exit
    QString writeSchema; // writes the diagram of the smallest size to this file, for profiling
};

// Takes our own flags out of argv, leaving Google Benchmark's.
Options takeOptions(int &argc, char **argv)
{
    Options options;
    bool sizesGiven = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--smoke")) {
            options.smoke = true;
        } else if (arg.startsWith(QLatin1String("--sizes="))) {
            options.sizes.clear();
            for (const QString &size : arg.mid(8).split(QLatin1Char(',')))
                options.sizes.push_back(size.toInt());
            sizesGiven = true;
        } else if (arg.startsWith(QLatin1String("--repetitions="))) {
            options.repetitions = std::max(1, arg.mid(14).toInt());
        } else if (arg == QLatin1String("--no-memory")) {
            options.memory = false;
        } else if (arg.startsWith(QLatin1String("--cold-load="))) {
            options.coldLoad = arg.mid(12);
        } else if (arg.startsWith(QLatin1String("--write-schema="))) {
            options.writeSchema = arg.mid(15);
        } else if (arg.startsWith(QLatin1String("--memory="))) {
            options.memoryChild = arg.mid(9).toInt();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    std::sort(options.sizes.begin(), options.sizes.end());
    if (options.smoke) {
        options.repetitions = 1;
        if (!sizesGiven)
            options.sizes = {options.sizes.front()};
    }
    return options;
}

using Results = std::map<QString, std::map<int, std::vector<Sample>>>;

Results &results()
{
    static Results all;
    return all;
}

void registerRun(const Measure &measure, int size)
{
    const std::string name = (measure.id + QLatin1Char('/') + QString::number(size)).toStdString();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [measure, size](benchmark::State &state) {
                                     for (auto _ : state) {
                                         const Sample sample = measure.run(size);
                                         results()[measure.id][size].push_back(sample);
                                         if (!sample.problem.isEmpty()) {
                                             state.SkipWithError(qPrintable(sample.problem));
                                             break;
                                         }
                                         state.SetIterationTime(sample.milliseconds / 1000.0);
                                     }
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Measure by measure, each repetition going through every size: the machine's
// speed drifts from minute to minute, and the growth from the smallest size to
// the largest should compare figures taken within the same minute, not the
// smallest sizes' taken first and the largest minutes later.
void registerMeasures(const Options &options)
{
    for (const Measure &measure : measures()) {
        for (int repetition = 0; repetition < options.repetitions; ++repetition) {
            for (int size : options.sizes)
                registerRun(measure, size);
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Median of one figure of the samples; -1 when a run failed or none ran.
double medianOf(const std::vector<Sample> &samples, double Sample::*figure)
{
    std::vector<double> values;
    for (const Sample &sample : samples) {
        if (!sample.problem.isEmpty())
            return -1;
        values.push_back(sample.*figure);
    }
    return median(values);
}

QString cell(double value, int precision)
{
    return value < 0 ? QStringLiteral("—") : QString::number(value, 'f', precision);
}

// The pairs of sizes whose growth the summary shows: each tenfold step, or the
// smallest and the largest size where no size is ten times another.
std::vector<std::pair<int, int>> growthSteps(const std::vector<int> &sizes)
{
    std::vector<std::pair<int, int>> steps;
    for (size_t from = 0; from < sizes.size(); ++from) {
        for (size_t to = from + 1; to < sizes.size(); ++to) {
            if (sizes.at(to) == 10 * sizes.at(from))
                steps.emplace_back(int(from), int(to));
        }
    }
    if (steps.empty() && sizes.size() > 1)
        steps.emplace_back(0, int(sizes.size()) - 1);
    return steps;
}

void printRow(const QString &label, const QString &unit, const std::vector<double> &values,
              int precision, const std::vector<std::pair<int, int>> &steps)
{
    QString line = label.leftJustified(52) + unit.leftJustified(11);
    for (double value : values)
        line += cell(value, precision).rightJustified(11);
    for (const auto &step : steps) {
        const double from = values.at(step.first);
        const double to = values.at(step.second);
        line += (from > 0 && to >= 0 ? cell(to / from, 1) : QStringLiteral("—")).rightJustified(12);
    }
    std::printf("%s\n", line.toUtf8().constData());
}

void printSummary(const Options &options)
{
    QString header =
        QStringLiteral("Measure").leftJustified(52) + QStringLiteral("unit").leftJustified(11);
    for (int size : options.sizes)
        header += (QStringLiteral("N=") + QString::number(size)).rightJustified(11);
    const std::vector<std::pair<int, int>> steps = growthSteps(options.sizes);
    for (const auto &step : steps)
        header += (QString::number(options.sizes.at(step.first)) + QStringLiteral("→") +
                   QString::number(options.sizes.at(step.second)))
                      .rightJustified(12);
    std::printf("\nMedians of %d repetition(s)\n%s\n", options.repetitions,
                header.toUtf8().constData());
    for (const Measure &measure : measures()) {
        std::vector<double> times, roundTrips;
        for (int size : options.sizes) {
            const std::vector<Sample> &samples = results()[measure.id][size];
            times.push_back(medianOf(samples, &Sample::milliseconds));
            roundTrips.push_back(medianOf(samples, &Sample::roundTripsPerTable));
        }
        printRow(measure.label, measure.unit, times, 2, steps);
        if (std::any_of(roundTrips.begin(), roundTrips.end(), [](double v) { return v >= 0; }))
            printRow(QStringLiteral("    round trips per table"), QString(), roundTrips, 2, steps);
    }
}

// Each size in a process of its own, so that one size's peak is not another's;
// started while this process is still small, since Linux keeps the peak of the
// forked copy across the exec.
std::vector<double> peakMemory(const Options &options, const char *program)
{
    std::vector<double> peaks;
    if (!options.memory)
        return peaks;
    for (int size : options.sizes) {
        QProcess child;
        child.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("--memory=") + QString::number(size)});
        child.waitForFinished(-1);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const int at = out.indexOf(QLatin1String("PEAK_KB "));
        peaks.push_back(at < 0 ? -1 : out.mid(at + 8).trimmed().toDouble() / 1024);
    }
    return peaks;
}

} // namespace

int main(int argc, char **argv)
{
    tuneAllocator(); // as the editor does
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options options = takeOptions(argc, argv);
    QApplication app(argc, argv);

    if (!options.coldLoad.isEmpty())
        return loadInFreshProcess(options.coldLoad);
    if (!options.writeSchema.isEmpty())
        return writeSchemaOfSize(options.sizes.front(), options.writeSchema);
    if (options.memoryChild > 0) {
        exerciseForMemory(options.memoryChild);
        BenchEnv::instance().release();
        std::printf("PEAK_KB %ld\n", peakResidentKilobytes());
        return 0;
    }

    const std::vector<double> peaks = peakMemory(options, argv[0]);
    registerMeasures(options);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    BenchEnv::instance().release();

    printSummary(options);
    if (!peaks.empty())
        printRow(QStringLiteral("Peak memory (build, generate, save, drag)"), QStringLiteral("MB"),
                 peaks, 0, growthSteps(options.sizes));

    bool failed = false;
    for (const auto &measure : results()) {
        for (const auto &size : measure.second) {
            for (const Sample &sample : size.second)
                failed = failed || !sample.problem.isEmpty();
        }
    }
    return failed ? 1 : 0;
}
