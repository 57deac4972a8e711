// The long fault soak: bench_faultsoak [--runs N] [--seed S] [--steps K]
// [--mode mixed|late] runs N seeds from S on (default 1000 runs from seed 1,
// 40 steps each, every kind of fault; late: replies late across the
// deadline, see FaultSoak::Mode)
// and prints every failing run with its seed, then what was injected and
// how many runs failed. Exit status 1 when any run failed.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>

#include "support/faultsoak.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Random fault soak of the link, engine and session."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (seeds) to make."),
                                        QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("First seed."), QStringLiteral("S"),
                                        QStringLiteral("1"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"), QStringLiteral("Random actions per run."),
                                         QStringLiteral("K"), QString::number(FaultSoak::kDefaultSteps));
    const QCommandLineOption modeOption(QStringLiteral("mode"), QStringLiteral("Faults: mixed or late."),
                                        QStringLiteral("MODE"), QStringLiteral("mixed"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Keep the program's debug lines."));
    parser.addOptions({ runsOption, seedOption, stepsOption, modeOption, verboseOption });
    parser.process(app);
    bool ok = false;
    const int runs = parser.value(runsOption).toInt(&ok);
    bool seedOk = false;
    const quint32 first = parser.value(seedOption).toUInt(&seedOk);
    bool stepsOk = false;
    const int steps = parser.value(stepsOption).toInt(&stepsOk);
    if (!ok || runs < 1 || !seedOk || !stepsOk || steps < 1) {
        std::fprintf(stderr, "bench_faultsoak: --runs and --steps take a positive number, --seed a number\n");
        return 2;
    }
    FaultSoak::Mode mode = FaultSoak::Mode::Mixed;
    if (!FaultSoak::modeFromName(parser.value(modeOption), &mode)) {
        std::fprintf(stderr, "bench_faultsoak: --mode is mixed or late\n");
        return 2;
    }
    // The session's diagnostic lines (time-outs, send errors) are many under
    // faults and say nothing the summary does not.
    if (!parser.isSet(verboseOption))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    FaultSoak soak(steps, mode);
    FaultSoak::Tally total;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i) {
        const quint32 seed = first + quint32(i);
        const FaultSoak::Result result = soak.run(seed);
        total.add(result.tally);
        for (const QString &failure : result.failures)
            std::printf("FAIL %s\n", qPrintable(failure));
        if ((i + 1) % 50 == 0 || i + 1 == runs) {
            std::printf("... %d runs, %d failed, %.1f s\n", i + 1, total.failedRuns, clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    std::printf("%s\nwall time %.1f s (%.0f ms per run)\n", qPrintable(total.summary()), clock.elapsed() / 1000.0,
                double(clock.elapsed()) / runs);
    return total.failedRuns == 0 ? 0 : 1;
}
