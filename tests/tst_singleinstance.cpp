// Only one copy of the program runs: a second start shows its warning and
// ends, and a socket file left behind by a crashed copy does not block the
// next start. Each case runs real processes (this program started again in
// a helper role), each group in its own temporary folder so that the
// instance socket never meets a copy of the program that is really running.

#include <QAbstractButton>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/delaycloser.h"
#include "app/qsingleapplication.h"

namespace {
const char *const kSecondRole = "--second-start";
const char *const kProbeRole = "--probe-start";
constexpr int kProcessTimeoutMs = 20000;
constexpr int kWarningPollMs = 20;

// Whether something answers on the instance socket of the current TMPDIR.
bool instanceAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QSingleApplication::instanceKey());
    return socket.waitForConnected(500);
}

// A second start: reports what the program would show, closes the warning
// like a user would, and returns the program's own exit code.
int runSecondStart(int argc, char **argv)
{
    QSingleApplication app(argc, argv);
    std::printf("running=%d\n", app.isRunning() ? 1 : 0);
    std::fflush(stdout);
    if (!app.isRunning())
        return 3;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        std::printf("after=%lld\ntitle=%s\ntext=%s\n", static_cast<long long>(sinceStart.elapsed()),
                    qPrintable(box->windowTitle()), qPrintable(box->text()));
        std::fflush(stdout);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(kWarningPollMs);
    DelayCloser closer;
    return app.exec();
}

// A start that reports whether it became the first instance and serves the
// instance socket afterwards.
int runProbeStart(int argc, char **argv)
{
    QSingleApplication app(argc, argv);
    std::printf("running=%d\nlistening=%d\n", app.isRunning() ? 1 : 0, instanceAnswers() ? 1 : 0);
    return 0;
}

struct HelperResult {
    int exitCode = -1;
    QString output;
};

HelperResult runHelper(const char *role, const QString &tmpDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(role)});
    HelperResult result;
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return result;
}

// Leaves a socket file at the path like a crashed instance would: bound,
// then closed without being removed.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}
}

class TestSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit TestSingleInstance(QString ownTmpDir)
        : tmpDir(std::move(ownTmpDir))
    {
    }

private slots:
    void firstStartServesTheInstanceSocket();
    void secondStartOnlyWarnsAndEnds();
    void staleSocketFileIsReplaced();

private:
    QString tmpDir;
};

void TestSingleInstance::firstStartServesTheInstanceSocket()
{
    auto *app = qobject_cast<QSingleApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    QVERIFY(!app->isRunning());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Corvinta"));
    QVERIFY(instanceAnswers());
}

void TestSingleInstance::secondStartOnlyWarnsAndEnds()
{
    const HelperResult second = runHelper(kSecondRole, tmpDir);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.output.contains(QLatin1String("running=1")), qPrintable(second.output));
    QVERIFY2(second.output.contains(QLatin1String("title=Warning!!!")), qPrintable(second.output));
    QVERIFY2(second.output.contains(QLatin1String("text=The program has been opened, please check!")),
             qPrintable(second.output));
    // The warning waits a moment instead of appearing during start-up.
    const qsizetype at = second.output.indexOf(QLatin1String("after="));
    QVERIFY(at >= 0);
    QVERIFY(second.output.mid(at + 6).section(QLatin1Char('\n'), 0, 0).toLongLong() >= 100);

    // The first copy is untouched and still answers.
    QVERIFY(instanceAnswers());
    QVERIFY(!qobject_cast<QSingleApplication *>(QCoreApplication::instance())->isRunning());
}

void TestSingleInstance::staleSocketFileIsReplaced()
{
    QTemporaryDir crashed;
    QVERIFY(crashed.isValid());
    QVERIFY(leaveStaleSocket(crashed.filePath(QSingleApplication::instanceKey())));

    const HelperResult start = runHelper(kProbeRole, crashed.path());
    QCOMPARE(start.exitCode, 0);
    QVERIFY2(start.output.contains(QLatin1String("running=0")), qPrintable(start.output));
    QVERIFY2(start.output.contains(QLatin1String("listening=1")), qPrintable(start.output));
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kSecondRole) == 0)
            return runSecondStart(argc, argv);
        if (std::strcmp(argv[i], kProbeRole) == 0)
            return runProbeStart(argc, argv);
    }
    // The first instance gets a folder of its own for its socket.
    QTemporaryDir ownTmp(QDir::tempPath() + QStringLiteral("/tst_singleinstance-XXXXXX"));
    if (!ownTmp.isValid())
        return 1;
    qputenv("TMPDIR", QFile::encodeName(ownTmp.path()));
    QSingleApplication app(argc, argv);
    TestSingleInstance test(ownTmp.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
