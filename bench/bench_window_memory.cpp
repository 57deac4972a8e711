// Resident memory of the window program as a user starts it: the built
// program with the virtual unit (--simulate), on an X server of its own
// (Xvfb on a display number Xvfb picks), from start until the unit's
// parameters are loaded, the main window is up and the figure has settled.
// Reports VmRSS (now) and VmHWM (the peak) from /proc/PID/status.
//
// Usage: bench_window_memory [PROGRAM]   (default: the build's program)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSampleMs = 100;
constexpr int kMinimumRunMs = 6000; // the load starts a second after the unit appears
constexpr int kSettledMs = 2000;    // no change beyond kSettledKb for this long
constexpr int kSettledKb = 512;
constexpr int kLimitMs = 30000;

// A "Vm...:" line of /proc/PID/status in kB, -1 when the process is gone.
long statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double mb(long kb)
{
    return kb / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../corvinta-dsp-link");
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "bench_window_memory: %s is not built\n", qPrintable(program));
        return 1;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("window memory: skipped, Xvfb is not installed\n");
        return 0;
    }

    // Xvfb picks a free display and writes its number once it is ready.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "bench_window_memory: Xvfb did not start\n");
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    // Fresh settings (English) and an instance socket of its own.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(program, {QStringLiteral("--simulate")});
    if (!window.waitForStarted()) {
        std::fprintf(stderr, "bench_window_memory: cannot start %s\n", qPrintable(program));
        return 1;
    }
    const qint64 pid = window.processId();
    QElapsedTimer clock;
    clock.start();
    long rss = 0;
    long settledAt = 0;
    qint64 settledSince = 0;
    while (clock.elapsed() < kLimitMs) {
        QThread::msleep(kSampleMs);
        rss = statusKb(pid, "VmRSS");
        if (rss < 0)
            break;
        if (std::labs(rss - settledAt) > kSettledKb) {
            settledAt = rss;
            settledSince = clock.elapsed();
        }
        if (clock.elapsed() >= kMinimumRunMs && clock.elapsed() - settledSince >= kSettledMs)
            break;
    }
    const long peak = statusKb(pid, "VmHWM");
    const bool alive = rss >= 0 && peak >= 0;
    window.terminate();
    if (!window.waitForFinished(5000))
        window.kill();
    window.waitForFinished();
    server.terminate();
    server.waitForFinished(5000);
    if (!alive) {
        std::fprintf(stderr, "bench_window_memory: the program ended before it settled\n");
        return 1;
    }
    std::printf("window with virtual unit, settled after %.1f s: VmRSS %.1f MB, peak VmHWM %.1f MB\n",
                clock.elapsed() / 1000.0, mb(rss), mb(peak));
    return 0;
}
