// dsplink upgrade against the virtual unit and its loader: the exit status
// tells a confirmed image (0) from a failure (1) and from a package that was
// refused before anything was sent (2). The session's waits run at a
// twentieth of their length in the child processes.
#include "support/dsplinkrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

// Before an upgrade the unit's occupied scene slot is read for its backup.
constexpr quint32 kSlotSelect = 0x1712005C;
constexpr quint32 kSlotRead = 0x1712005D;
constexpr quint32 kUpgradeReset = 0x60000004;
constexpr quint32 kUpgradeReady = 0x60000005;
constexpr quint32 kUpgradeSendApp = 0x60000001;
constexpr quint32 kUpgradeQuery = 0x60000003;
constexpr quint32 kUpgradeFinish = 0x60000002;
constexpr quint32 kRemoteReset = 0x60000103;
constexpr quint32 kRemoteReady = 0x60000104;
constexpr quint32 kRemoteSendApp = 0x60000100;
constexpr quint32 kRemoteQuery = 0x60000102;
constexpr quint32 kRemoteFinish = 0x60000101;

// The command codes of the packets the trace shows going to the unit, a run
// of equal codes once, without the parameter loads.
QList<quint32> sentCodes(const QString &traceFile)
{
    QList<quint32> codes;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return codes;
    static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{3} > ([0-9a-f]{128})$"));
    while (!f.atEnd()) {
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(f.readLine()).trimmed());
        if (!m.hasMatch())
            continue;
        const quint32 code = wordAt(QByteArray::fromHex(m.captured(1).toLatin1()), 12);
        if (code != kReadConfig && (codes.isEmpty() || codes.last() != code))
            codes << code;
    }
    return codes;
}

QByteArray image(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + 5);
    return bytes;
}

} // namespace

class TestDsplinkUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upgrades_data();
    void upgrades();
    void failures_data();
    void failures();
    void mismatchedImageIsNotFinished();

private:
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }

    QTemporaryDir dir;
};

void TestDsplinkUpgrade::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    qputenv("DSP_TEST_WAIT_SCALE", "0.05");
}

void TestDsplinkUpgrade::upgrades_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("success");
    QTest::addColumn<QList<quint32>>("codes");
    QTest::newRow("local") << QStringList {"upgrade", file("KESTRIN-M_APP_V1.2.bin", image(1001)), "--yes"}
                           << "Upgrade success!"
                           << QList<quint32> {kSlotSelect, kSlotRead, kUpgradeReset, kUpgradeReady, kUpgradeSendApp, kUpgradeQuery,
                                              kUpgradeFinish};
    QTest::newRow("remote") << QStringList {"upgrade", "--remote", file("Remote_v3.bin", image(77)), "--yes"}
                            << "Remote upgrade success!"
                            << QList<quint32> {kSlotSelect, kSlotRead, kRemoteReset, kRemoteReady, kRemoteSendApp, kRemoteQuery,
                                               kRemoteFinish};
}

void TestDsplinkUpgrade::upgrades()
{
    QFETCH(QStringList, args);
    QFETCH(QString, success);
    QFETCH(QList<quint32>, codes);
    const QString trace = dir.filePath(QStringLiteral("ok-%1.txt").arg(QTest::currentDataTag()));
    const Result run = DsplinkRun::run(QStringList {"--simulate", "--sim-loader-delay", "20", "--trace", trace} + args);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(success), qPrintable(run.err));
    // Standard error is no terminal here: no progress lines.
    QVERIFY2(!run.err.contains(QLatin1String("Sending")), qPrintable(run.err));
    QCOMPARE(sentCodes(trace), codes);
}

void TestDsplinkUpgrade::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // a regular expression
    QTest::addColumn<bool>("sent");

    const QString good = file("KESTRIN-M_APP_V1.2.bin", image(1001));
    const QStringList upgradeGood {"upgrade", good, "--yes"};
    const QStringList loader {"--sim-loader-delay", "20", "--sim-loader-fault"};
    QTest::newRow("other version") << QStringList {"upgrade", file("KESTRIN-M_APP_V1.3.bin", image(8)), "--yes"}
                                   << QByteArray() << 2 << "is not a package for this unit.*KESTRIN-M_APP_V1.2"
                                   << false;
    QTest::newRow("not a remote package") << QStringList {"upgrade", "--remote", file("v3-Remote.bin", image(8))}
                                          << QByteArray() << 2 << "is not a remote package" << false;
    QTest::newRow("empty file") << QStringList {"upgrade", file("KESTRIN-M_APP_V1.2-empty.bin", {}), "--yes"}
                                << QByteArray() << 2 << "is empty; nothing was sent" << false;
    QTest::newRow("missing file") << QStringList {"upgrade", dir.filePath("none.bin"), "--yes"} << QByteArray() << 2
                                  << "none.bin does not exist" << false;
    QTest::newRow("a folder") << QStringList {"upgrade", dir.path(), "--yes"} << QByteArray() << 2
                              << "is not a file" << false;
    QTest::newRow("declined") << QStringList {"upgrade", good} << QByteArray("n\n") << 1
                              << "upgrade not confirmed; nothing was sent" << false;
    QTest::newRow("loader never returns") << loader + QStringList {"never-returns"} + upgradeGood << QByteArray() << 1
                                          << "Upgrade timeout, please re-plug the USB, and then try again!" << true;
    // The silent loader's last chunk fails after three tries just before the
    // watchdog would fire; either message ends it.
    QTest::newRow("loader stops answering") << loader + QStringList {"stops-answering"} + upgradeGood << QByteArray()
                                            << 1 << "Upgrade (failed|timeout), please re-plug" << true;
    QTest::newRow("wrong checksum") << loader + QStringList {"wrong-checksum"} + upgradeGood << QByteArray() << 1
                                    << "Upgrade failed, received crc\\(-?\\d+\\), need\\(-?\\d+\\) !" << true;
    // The parameter read loses a chunk three times: it is made again, and the
    // package is checked against the model it then reads.
    QTest::newRow("a failed parameter read is made again")
        << QStringList {"--sim-drop", "5,6,7", "upgrade", file("KESTRIN-H_APP_V1.2.bin", image(64)), "--yes"}
        << QByteArray() << 2 << "is not a package for this unit" << false;
    // Both reads fail (the second one's fence is lost three times): nothing
    // is known of the unit, so nothing is sent and no backup is kept.
    QTest::newRow("parameters never read")
        << QStringList {"--sim-drop", "5,6,7,8,9,10", "upgrade", file("KESTRIN-H_APP_V1.2.bin", image(64)), "--yes"}
        << QByteArray() << 1 << "parameters could not be read from the unit.*nothing was sent" << false;
    QTest::newRow("unit pulled out") << loader + QStringList {"pulled-out"} + upgradeGood << QByteArray() << 1
                                     << "Upgrade failed, please re-plug the USB" << true;
}

void TestDsplinkUpgrade::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, sent);
    const QString trace = dir.filePath(QStringLiteral("fail-%1.txt").arg(QTest::currentDataTag()));
    const Result run = DsplinkRun::run(QStringList {"--simulate", "--trace", trace} + args, input);
    QVERIFY2(run.status == status, qPrintable(QString::number(run.status) + QLatin1Char(' ') + run.err));
    QVERIFY2(run.err.contains(QRegularExpression(error)), qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("dsplink: ")), qPrintable(run.err));
    QCOMPARE(!sentCodes(trace).isEmpty(), sent);
}

// The finish command tells the loader to take the image: it does not go out
// when the unit's checksum of what arrived differs, and the user is told to
// run the upgrade again.
void TestDsplinkUpgrade::mismatchedImageIsNotFinished()
{
    const QString trace = dir.filePath(QStringLiteral("mismatch.txt"));
    const Result run = DsplinkRun::run({"--simulate", "--trace", trace, "--sim-loader-delay", "20",
                                        "--sim-loader-fault", "wrong-checksum", "upgrade",
                                        file("KESTRIN-M_APP_V1.2.bin", image(1001)), "--yes"});
    QVERIFY2(run.status == 1, qPrintable(run.err));
    QCOMPARE(sentCodes(trace),
             (QList<quint32> {kSlotSelect, kSlotRead, kUpgradeReset, kUpgradeReady, kUpgradeSendApp, kUpgradeQuery}));
    QVERIFY2(run.err.contains(QLatin1String("run the upgrade again")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestDsplinkUpgrade)
#include "tst_dsplink_upgrade.moc"
