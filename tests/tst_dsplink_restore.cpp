// dsplink restore against the virtual unit: a dumped block goes back as the
// writes of the records that differ, and a block that does not fit the unit
// is refused with nothing sent.
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace DsplinkRun;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and every byte is written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Runs restore against a simulated unit whose state file persists between runs, with the program's
// settings kept in the temporary folder.
class TestDsplinkRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void restoreWritesWhatDiffers();
    void refusedBlocksSendNothing_data();
    void refusedBlocksSendNothing();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void TestDsplinkRestore::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("config"))));
}

void TestDsplinkRestore::restoreWritesWhatDiffers()
{
    const QString state = path("unit.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    const QString saved = path("saved.bin");
    // This dump is the reference block that later restores go back to.
    QCOMPARE(run(sim + QStringList {"dump", saved}).status, 0);

    // Two settings change after the dump.
    QCOMPARE(run(sim + QStringList {"set", "volume", "3", "-6"}).status, 0);
    QCOMPARE(run(sim + QStringList {"set", "band", "5", "12", "--gain", "4"}).status, 0);

    // What setting them back one by one sends, on a copy of the unit.
    const QString copy = path("copy.state");
    // The copy yields the expected packets without changing the unit under test. Both runs append
    // to one trace, hence two entries.
    QVERIFY(QFile::copy(state, copy));
    const QStringList simCopy {"--simulate", "--sim-state", copy};
    const QString byHandTrace = path("by-hand.txt");
    QCOMPARE(run(simCopy + QStringList {"--trace", byHandTrace, "set", "volume", "3", "0"}).status, 0);
    QCOMPARE(run(simCopy + QStringList {"--trace", byHandTrace, "set", "band", "5", "12", "--gain", "0"}).status, 0);
    QStringList byHand = sentCommands(byHandTrace);
    QCOMPARE(byHand.size(), 2);

    // Asked first; no answer, nothing sent.
    const QString trace = path("restore.txt");
    // "n" on stdin declines the prompt: status 1, and the trace stays empty.
    Result declined = run(sim + QStringList {"--trace", trace, "restore", saved}, "n\n");
    QCOMPARE(declined.status, 1);
    QVERIFY2(declined.err.contains(QStringLiteral("2 settings of the unit differ from ") + saved), qPrintable(declined.err));
    QVERIFY2(declined.err.endsWith(QStringLiteral("dsplink: restore not confirmed; nothing was sent\n")), qPrintable(declined.err));
    QCOMPARE(sentCommands(trace), QStringList {});

    // The same two packets, and nothing else.
    QFile::remove(trace);
    // The trace was removed first because runs append to it; with --yes no prompt is shown.
    const Result restored = run(sim + QStringList {"--trace", trace, "restore", saved, "--yes"});
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(restored.out, QStringLiteral("2 settings restored from %1\n").arg(saved));
    QStringList sent = sentCommands(trace);
    // Both lists are sorted, so restore may send its two writes in either order.
    sent.sort();
    byHand.sort();
    QCOMPARE(sent, byHand);
    // What the unit held before is kept as a backup.
    const Result backups = run({"backups", "--json"});
    QVERIFY2(backups.out.contains(QStringLiteral("before restoring a file")), qPrintable(backups.out + backups.err));

    // The unit holds the file's block again; a second restore sends nothing.
    const QString after = path("after.bin");
    QCOMPARE(run(sim + QStringList {"dump", after}).status, 0);
    // A fresh dump equal byte for byte to the saved file shows that the restore left no
    // difference.
    QCOMPARE(readAll(after), readAll(saved));
    QFile::remove(trace);
    // Without --yes and with nothing differing, restore exits 0 with no prompt and no packet.
    const Result again = run(sim + QStringList {"--trace", trace, "restore", saved});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out, QStringLiteral("the unit already holds the settings of %1\n").arg(saved));
    QCOMPARE(sentCommands(trace), QStringList {});
}

void TestDsplinkRestore::refusedBlocksSendNothing_data()
{
    QTest::addColumn<QString>("source");    // how the block is made: "cut", "long" or a model id
    QTest::addColumn<QString>("reason");

    // A parameter block is 12004 bytes, so one byte less or more is refused on size alone.
    QTest::newRow("one byte short") << "cut" << "it holds 12003 bytes, a parameter block 12004";
    QTest::newRow("one byte long") << "long" << "it holds more than 12004 bytes, a parameter block 12004";
    QTest::newRow("another model") << "6800AB01"
                                    << "it was read from model 0x6800ab01 (KESTRIN-H), this unit is 0x8cedab01";
}

void TestDsplinkRestore::refusedBlocksSendNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, reason);

    const QString file = path(QStringLiteral("refused-%1.bin").arg(source));
    // Any source other than "cut" or "long" is a model id for the simulated unit that makes the
    // dump.
    const bool model = source != QLatin1String("cut") && source != QLatin1String("long");
    // Cut and long blocks come from 8CEDAB01, the model a plain --simulate unit reports, so only
    // their size is wrong.
    QCOMPARE(run({QStringLiteral("--simulate=") + (model ? source : QStringLiteral("8CEDAB01")), "dump", file}).status, 0);
    QByteArray bytes = readAll(file);
    QCOMPARE(bytes.size(), 12004);
    if (source == QLatin1String("cut"))
        bytes.chop(1);
    else if (source == QLatin1String("long"))
        bytes.append('\0');
    QVERIFY(writeAll(file, bytes));

    const QString trace = path("refused-trace.txt");
    QFile::remove(trace);
    // The restore runs on a plain simulated unit without a state file, and --yes ensures no prompt
    // stands before the refusal.
    const Result refused = run({"--simulate", "--trace", trace, "restore", file, "--yes"});
    QCOMPARE(refused.status, 1);
    // For another model, the message also names this unit's model in parentheses before "; nothing
    // was sent".
    QCOMPARE(refused.err, QStringLiteral("dsplink: %1 is refused: %2").arg(file, reason)
                              + (model ? QStringLiteral(" (KESTRIN-M); nothing was sent\n") : QStringLiteral("; nothing was sent\n")));
    QCOMPARE(sentCommands(trace), QStringList {});
}

QTEST_GUILESS_MAIN(TestDsplinkRestore)
#include "tst_dsplink_restore.moc"
