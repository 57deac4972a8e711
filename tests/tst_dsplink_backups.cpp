// `dsplink backups` against the virtual unit: a replacing step leaves a
// backup that the list shows and a restore puts back; another model's is
// refused; export copies without overwriting; damaged entries are listed as
// such; a backup that cannot be written stops the step.
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

// Returns an empty array when the command fails. An empty result therefore cannot tell a failed
// run from a store with no backups. The tests check the status separately wherever that matters.
QJsonArray listed(const QStringList &sim)
{
    const Result r = run(sim + QStringList{"backups", "--json"});
    if (r.status != 0)
        return QJsonArray();
    return QJsonDocument::fromJson(r.rawOut).array();
}

} // namespace

// init runs before each test function and gives it its own home folder named after the function.
// Backups and the unit state of one test therefore never show up in another, and listed() starts
// empty.
class TestDsplinkBackups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void resetLeavesBackupThatRestores();
    void otherModelIsRefused();
    void exportCopiesWithoutOverwriting();
    void damagedEntriesAreListed();
    void unwritableBackupStopsTheStep();

private:
    QTemporaryDir dir;
    QString home;   // XDG_DATA_HOME and the settings of this test function
    // Simulator arguments whose state file lives in this test function's home.
    QStringList sim;
    // The store's folder below home. damagedEntriesAreListed writes files into it directly.
    QString backupsRoot() const { return home + QStringLiteral("/corvinta/backups"); }
    // A unit whose CH3 plays -6.5 dB and whose slot 2 holds that scene.
    void prepareUnit();
};

void TestDsplinkBackups::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
}

void TestDsplinkBackups::init()
{
    home = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(DsplinkRun::useOwnSettings(home));
    sim = QStringList{"--simulate", "--sim-state", home + QStringLiteral("/unit.bin")};
}

// The saved scene in slot 2 holds the -6.5 dB volume. A later restore can then be checked on the
// slot as well as on the live settings.
void TestDsplinkBackups::prepareUnit()
{
    QCOMPARE(run(sim + QStringList{"set", "volume", "3", "-6.5"}).status, 0);
    QCOMPARE(run(sim + QStringList{"scene", "save", "2"}).status, 0);
}

void TestDsplinkBackups::resetLeavesBackupThatRestores()
{
    prepareUnit();
    // In a fresh home no backup exists before the first step that replaces settings.
    QVERIFY(listed(sim).isEmpty());
    QCOMPARE(run(sim + QStringList{"factory-reset", "--yes"}).status, 0);
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("0"));

    const QJsonArray list = listed(sim);
    QCOMPARE(list.size(), 1);
    const QJsonObject backup = list.first().toObject();
    const QString id = backup.value("id").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(backup.value("reason").toString(), QStringLiteral("before factory reset"));
    // The model is listed as lowercase hex, while the store's folder name in
    // damagedEntriesAreListed is written in uppercase.
    QCOMPARE(backup.value("model").toString(), QStringLiteral("0x8cedab01"));
    QVERIFY(backup.value("live").toBool());
    // The backup kept both the live settings and the saved slot 2.
    QVERIFY(backup.value("scenes").toArray().contains(2));
    QVERIFY(!backup.value("time").toString().isEmpty());

    // Declined, nothing is written.
    const Result no = run(sim + QStringList{"backups", "restore", id}, "n\n");
    QCOMPARE(no.status, 1);
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("0"));

    const Result yes = run(sim + QStringList{"backups", "restore", id, "--yes"});
    QCOMPARE(yes.status, 0);
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("-6.5"));
    // The slot came back too: recalled, it plays the saved scene.
    QCOMPARE(run(sim + QStringList{"set", "volume", "3", "0"}).status, 0);
    QCOMPARE(run(sim + QStringList{"scene", "recall", "2"}).status, 0);
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("-6.5"));

    // What the restore replaced was kept first, and the list is newest first.
    const QJsonArray after = listed(sim);
    // The restore took a backup of what it replaced. The newest entry comes first, and the
    // original id is now second.
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(0).toObject().value("reason").toString(), QStringLiteral("before restoring a backup"));
    QCOMPARE(after.at(1).toObject().value("id").toString(), id);
}

void TestDsplinkBackups::otherModelIsRefused()
{
    prepareUnit();
    QCOMPARE(run(sim + QStringList{"factory-reset", "--yes"}).status, 0);
    const QString id = listed(sim).first().toObject().value("id").toString();
    // A simulated unit with another model id and its own state file. The backup taken from the
    // first unit must be refused, and this unit's CH3 stays at 0.
    const QStringList other{"--simulate=8CEDAB02", "--sim-state", home + QStringLiteral("/other.bin")};
    const Result r = run(other + QStringList{"backups", "restore", id, "--yes"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("is refused")), qPrintable(r.err));
    QCOMPARE(run(other + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("0"));
}

void TestDsplinkBackups::exportCopiesWithoutOverwriting()
{
    prepareUnit();
    QCOMPARE(run(sim + QStringList{"factory-reset", "--yes"}).status, 0);
    const QString id = listed(sim).first().toObject().value("id").toString();
    const QString out = home + QStringLiteral("/out");

    // Export runs without a unit. It writes slot 2 as scene-2.dspcfg and the live block as
    // live/settings.bin, which is 12004 bytes, the parameter block size the diff test also names.
    QCOMPARE(run(QStringList{"backups", "export", id, out}).status, 0);
    QVERIFY(QFile::exists(out + QStringLiteral("/scene-2.dspcfg")));
    QCOMPARE(QFileInfo(out + QStringLiteral("/live/settings.bin")).size(), 12004);
    const Result again = run(QStringList{"backups", "export", id, out});
    // A second export into the same folder fails with status 1 instead of overwriting. An unknown
    // id gives status 2.
    QCOMPARE(again.status, 1);
    QVERIFY(again.err.contains(QStringLiteral("exists already")));
    QCOMPARE(run(QStringList{"backups", "export", "no-such-id", out}).status, 2);
    // The exported slot is a scene file the import takes.
    QCOMPARE(run(sim + QStringList{"scene", "import", out + QStringLiteral("/scene-2.dspcfg"), "5"}).status, 0);
}

void TestDsplinkBackups::damagedEntriesAreListed()
{
    // No unit is prepared here. A truncated backup.json under the model folder and a stray file at
    // the store's root must each be listed as damaged, which gives the count of 2.
    const QString model = backupsRoot() + QStringLiteral("/8CEDAB01");
    QVERIFY(QDir().mkpath(model + QStringLiteral("/20260101-000000-000")));
    QFile half(model + QStringLiteral("/20260101-000000-000/backup.json"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("{\"format\": 1, \"mo");
    half.close();
    QFile foreign(backupsRoot() + QStringLiteral("/readme.txt"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    const Result text = run(QStringList{"backups"});
    QCOMPARE(text.status, 0);
    QCOMPARE(text.out.count(QStringLiteral("damaged")), 2);
    // An empty argument list: listing needs no unit.
    const QJsonArray list = listed(QStringList());
    QCOMPARE(list.size(), 2);
    for (const QJsonValue &v : list)
        QVERIFY(v.toObject().value("damaged").toBool());
    // Nor does a restore of one send anything.
    QCOMPARE(run(sim + QStringList{"backups", "restore", "20260101-000000-000", "--yes"}).status, 1);
}

void TestDsplinkBackups::unwritableBackupStopsTheStep()
{
    prepareUnit();
    // A file where the backups' folder should be: nothing can be written there.
    QVERIFY(QDir().mkpath(home));
    // A regular file where the store's first folder would go makes every path below it impossible
    // to create.
    QFile blocker(home + QStringLiteral("/corvinta"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString trace = home + QStringLiteral("/trace.txt");
    const Result r = run(sim + QStringList{"--trace", trace, "factory-reset", "--yes"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("No backup could be kept")), qPrintable(r.err));
    // The packet trace must not contain the factory-reset packet, so the step stopped before
    // anything was sent. The volume below confirms that the unit is unchanged.
    QVERIFY(!sentCommands(trace).join(QLatin1Char(' ')).contains(packet(kFactoryReset)));
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("-6.5"));
    // Told to, it goes on without one.
    const Result anyway = run(sim + QStringList{"--no-backup", "factory-reset", "--yes"});
    QCOMPARE(anyway.status, 0);
    QVERIFY(anyway.err.contains(QStringLiteral("Going on without a backup")));
    QCOMPARE(run(sim + QStringList{"get", "ch3.volume"}).out.trimmed(), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestDsplinkBackups)
#include "tst_dsplink_backups.moc"
