// Only one copy of the program runs for each user: a second start asks the
// first to come to the front and ends, another user's start is not turned away, and a socket
// file left behind by a crashed copy does not block the next start. Each
// case runs real processes (this program started again in a helper role),
// each group with its own temporary and runtime folder so that the instance
// socket never meets a copy of the program that is really running. A user is
// stood for by a runtime folder (XDG_RUNTIME_DIR) of their own.

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/qsingleapplication.h"

namespace {
const char *const kSecondRole = "--second-start";
const char *const kProbeRole = "--probe-start";
constexpr int kProcessTimeoutMs = 20000;

// Whether something answers on the instance socket of the current
// XDG_RUNTIME_DIR and TMPDIR.
bool instanceAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QSingleApplication::serverName());
    return socket.waitForConnected(500);
}

// A second start as the program makes it: the application object sends its
// message to the first copy, and the program ends at once (no window, no box).
int runSecondStart(int argc, char **argv)
{
    QSingleApplication app(argc, argv);
    std::printf("running=%d\n", app.isRunning() ? 1 : 0);
    std::fflush(stdout);
    return app.isRunning() ? 0 : 3;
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

// Starts a helper as the user whose runtime folder is `runtimeDir`.
HelperResult runHelper(const char *role, const QString &tmpDir, const QString &runtimeDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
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
    void serverNameIsPerUser_data();
    void serverNameIsPerUser();
    void firstStartServesTheInstanceSocket();
    void secondStartRaisesTheFirstAndEnds();
    void anotherUsersStartIsNotTurnedAway();
    void staleSocketFileIsReplaced();

private:
    QString tmpDir;
};

void TestSingleInstance::serverNameIsPerUser_data()
{
    QTest::addColumn<QString>("runtimeA");
    QTest::addColumn<uint>("userA");
    QTest::addColumn<QString>("runtimeB");
    QTest::addColumn<uint>("userB");
    QTest::addColumn<bool>("same");
    const QString longDir = QStringLiteral("/run/user/") + QString(120, QLatin1Char('x'));
    QTest::newRow("one user, runtime folder") << "/run/user/1000" << 1000u << "/run/user/1000" << 1000u << true;
    QTest::newRow("one user, no runtime folder") << "" << 1000u << "" << 1000u << true;
    QTest::newRow("two users, runtime folders") << "/run/user/1000" << 1000u << "/run/user/1001" << 1001u << false;
    QTest::newRow("two users, no runtime folder") << "" << 1000u << "" << 1001u << false;
    QTest::newRow("two users, folders too long for a socket")
        << longDir + "a" << 1000u << longDir + "b" << 1001u << false;
}

void TestSingleInstance::serverNameIsPerUser()
{
    QFETCH(QString, runtimeA);
    QFETCH(uint, userA);
    QFETCH(QString, runtimeB);
    QFETCH(uint, userB);
    QFETCH(bool, same);
    const QString a = QSingleApplication::serverName(runtimeA, userA);
    const QString b = QSingleApplication::serverName(runtimeB, userB);
    QCOMPARE(a == b, same);
    // Both must fit a local socket's address, or nothing could listen.
    for (const QString &name : {a, b})
        QVERIFY2(QFile::encodeName(name).size() < 100, qPrintable(name));
}

void TestSingleInstance::firstStartServesTheInstanceSocket()
{
    auto *app = qobject_cast<QSingleApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    QVERIFY(!app->isRunning());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Corvinta"));
    QVERIFY(instanceAnswers());
}

void TestSingleInstance::secondStartRaisesTheFirstAndEnds()
{
    auto *app = qobject_cast<QSingleApplication *>(QCoreApplication::instance());
    QSignalSpy raised(app, &QSingleApplication::raiseRequested);
    const HelperResult second = runHelper(kSecondRole, tmpDir, tmpDir);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.output.contains(QLatin1String("running=1")), qPrintable(second.output));
    // The first copy is asked once to bring its window forward.
    QTRY_COMPARE(raised.count(), 1);

    // It still answers, and a probe that sends nothing raises nothing.
    QVERIFY(instanceAnswers());
    QTest::qWait(50);
    QCOMPARE(raised.count(), 1);
    QVERIFY(!app->isRunning());
}

void TestSingleInstance::anotherUsersStartIsNotTurnedAway()
{
    // Same machine, same temporary folder, another user's runtime folder.
    QTemporaryDir otherUser;
    QVERIFY(otherUser.isValid());
    const HelperResult start = runHelper(kProbeRole, tmpDir, otherUser.path());
    QCOMPARE(start.exitCode, 0);
    QVERIFY2(start.output.contains(QLatin1String("running=0")), qPrintable(start.output));
    QVERIFY2(start.output.contains(QLatin1String("listening=1")), qPrintable(start.output));
    QVERIFY(instanceAnswers());
}

void TestSingleInstance::staleSocketFileIsReplaced()
{
    QTemporaryDir crashed;
    QVERIFY(crashed.isValid());
    QVERIFY(leaveStaleSocket(QSingleApplication::serverName(crashed.path(), uint(::getuid()))));

    const HelperResult start = runHelper(kProbeRole, crashed.path(), crashed.path());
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
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ownTmp.path()));
    QSingleApplication app(argc, argv);
    TestSingleInstance test(ownTmp.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
