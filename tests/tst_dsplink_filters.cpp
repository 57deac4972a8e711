// `dsplink filters import|export` against the virtual unit: what reaches the
// unit (read back from the packet trace), what the report says, the exit
// statuses, and an import read back by an export of the same unit.
#include "support/dsplinkrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

const char kRewExport[] =
    "Filter Settings file\n"
    "\n"
    "Room EQ V5.20.13\n"
    "Dated: 12-Mar-2024 21:14:07\n"
    "\n"
    "Notes:door woofer left\n"
    "\n"
    "Equaliser: Generic\n"
    "FL woofer 1m MLS\n"
    "Filter  1: ON  PK       Fc    7515 Hz  Gain  -9.7 dB  Q  1.00\n"
    "Filter  2: OFF PK       Fc     120 Hz  Gain   3.0 dB  Q  4.00\n"
    "Filter  3: ON  PK       Fc   1250 Hz  Gain  -4,7 dB  BW Oct 0.167\n"
    "Filter  4: ON  PK       Fc    47 Hz  Gain  -8.0 dB  Q  12.0\n"
    "Filter  5: ON  None\n"
    "Filter  6: ON  LS       Fc     100 Hz  Gain   4.0 dB\n";

// Compares only the first space-separated field of each packet against that of packet(code), or
// the whole packet when it has no space. Band records with different contents are therefore all
// counted.
int count(const QStringList &packets, quint32 code)
{
    const QString prefix = packet(code).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
    int n = 0;
    for (const QString &p : packets)
        n += p.startsWith(prefix) || p == packet(code) ? 1 : 0;
    return n;
}

} // namespace

class TestDsplinkFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importThenExport();
    void outcomes_data();
    void outcomes();
    void fullFileSendsEachBandOnce();
    void crossoversOnlyWithTheOption();
    void unwritableBackupFailsTheImport();

private:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

void TestDsplinkFilters::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
}

// Imports into CH2 while tracing, then reads the result back through two exports of the same state
// file.
void TestDsplinkFilters::importThenExport()
{
    const QString state = dir.filePath(QStringLiteral("unit-roundtrip.bin"));
    const QString trace = dir.filePath(QStringLiteral("trace-roundtrip.txt"));
    const QString file = write(QStringLiteral("rew.txt"), kRewExport);
    const QStringList sim {"--simulate", "--sim-state", state};
    const Result in = run(sim + QStringList {"--trace", trace, "filters", "import", "2", file});
    QCOMPARE(in.status, 0);
    // The report: every line not used and every value limited, on standard error.
    QVERIFY2(in.err.contains(QStringLiteral("line 15: low shelf")), qPrintable(in.err));
    QVERIFY(in.err.contains(QStringLiteral("CH2 line 13: Q 12 limited to 9")));
    // Exactly two report lines. The "None" line and the switched-off band add nothing to standard
    // error.
    QCOMPARE(in.err.count(QLatin1Char('\n')), 2);
    QVERIFY(in.out.contains(QStringLiteral("CH2")));
    // Four bands differ from the factory block: four band records, nothing else.
    const QStringList sent = sentCommands(trace);
    QCOMPARE(sent.size(), 4);
    QCOMPARE(count(sent, kSetEqBand), 4);

    const Result out = run(sim + QStringList {"filters", "export", "2", "-", "--format", "rew"});
    QCOMPARE(out.status, 0);
    QVERIFY2(out.out.contains(QStringLiteral("Equaliser: Generic")), qPrintable(out.out));
    QVERIFY(out.out.contains(QStringLiteral("Filter  1: ON  PK   Fc 7515 Hz Gain -9.7 dB Q 1\n")));
    // Q 9 in the export shows that the limited value, not the 12 from the file, reached the unit.
    QVERIFY(out.out.contains(QStringLiteral("Fc 47 Hz Gain -8 dB Q 9\n")));
    // The switched-off band before others is written off, to keep the band numbers.
    QVERIFY(out.out.contains(QStringLiteral("Filter  2: OFF PK   Fc 120 Hz Gain 3 dB Q 4\n")));

    const QString apo = dir.filePath(QStringLiteral("all.txt"));
    QCOMPARE(run(sim + QStringList {"filters", "export", "all", apo}).status, 0);
    QFile f(apo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("Channel: 2\nFilter: ON PK Fc 7515 Hz Gain -9.7 dB Q 1\n")));
    // The export of all channels writes a block per channel, up to CH12.
    QVERIFY(text.contains(QStringLiteral("Channel: 12\n")));
}

void TestDsplinkFilters::outcomes_data()
{
    // %FILE% and %DIR% in args are replaced in outcomes(). writes is the exact number of commands
    // sent, or -1 for at least one.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("writes");

    const QByteArray one("Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\n");
    QTest::newRow("nothing usable") << QStringList {"filters", "import", "1", "%FILE%"}
                                    << QByteArray("Filter: ON LS Fc 100 Hz Gain 3 dB\n") << 2 << "no filter the unit can take" << 0;
    QTest::newRow("missing file") << QStringList {"filters", "import", "1", "%DIR%/none.txt"} << QByteArray() << 2
                                  << "cannot be read" << 0;
    QTest::newRow("binary file") << QStringList {"filters", "import", "1", "%FILE%"} << QByteArray(100, '\x01') << 2 << "not text" << 0;
    // The file holds blocks for channels 1 and 2, and neither is CH5, so the import needs --block
    // to pick one.
    QTest::newRow("channel of no block") << QStringList {"filters", "import", "5", "%FILE%"}
                                         << QByteArray("Channel: 1\n") + one + "Channel: 2\n" + one << 2 << "pick one with --block NAME" << 0;
    QTest::newRow("rew for all") << QStringList {"filters", "export", "all", "-", "--format", "rew"} << QByteArray() << 2
                                 << "--format rew takes one channel" << 0;
    QTest::newRow("geq on export") << QStringList {"filters", "export", "1", "-", "--geq"} << QByteArray() << 2
                                   << "does not go with filters export" << 0;
    QTest::newRow("dry run") << QStringList {"filters", "import", "1", "%FILE%", "--dry-run"} << one << 0
                             << "CH1 band 1: on 100 Hz -3.0 dB Q 2" << 0;
    // A version written with a decimal comma makes "1.000 Hz" read as 1000 Hz and "2,50" as Q 2.5.
    QTest::newRow("German REW, thousands with a dot")
        << QStringList {"filters", "import", "1", "%FILE%", "--dry-run"}
        << QByteArray("Room EQ V5,01\nFilter  1: ON  PK  Fc 1.000 Hz  Gain -3,0 dB  Q 2,50\n") << 0
        << "CH1 band 1: on 1000 Hz -3.0 dB Q 2.5" << 0;
    // One line that cannot be read stops the whole import, so even the good first line is not
    // sent.
    QTest::newRow("one unreadable line: nothing sent")
        << QStringList {"filters", "import", "1", "%FILE%"}
        << QByteArray("Filter: ON PK Fc 63 Hz Gain -3 dB Q 2\nFilter: ON PK Fc 1 27 Hz Gain -3 dB Q 2\n") << 2
        << "line 2: the frequency `1 27 Hz` could not be read" << 0;
    QTest::newRow("refusal lists lines not used")
        << QStringList {"filters", "import", "1", "%FILE%"}
        << QByteArray("Filter: ON LS Fc 100 Hz Gain 3 dB\nFilter: ON PK Fc 1.000 Hz Gain -3 dB Q 2\n") << 2
        << "line 1: low shelf" << 0;
    // L goes to CH3 and R to CH4; R's 200 Hz band shows up on CH4.
    QTest::newRow("map onto channels") << QStringList {"filters", "import", "all", "%FILE%", "--map", "L=3,R=4", "--dry-run"}
                                       << QByteArray("Channel: L\n") + one + "Channel: R\nFilter: ON PK Fc 200 Hz Gain 2 dB Q 1\n"
                                       << 0 << "CH4 band 1: on 200 Hz 2.0 dB Q 1" << 0;
    QTest::newRow("block into one channel") << QStringList {"filters", "import", "6", "%FILE%", "--block", "R", "--dry-run"}
                                            << QByteArray("Channel: L\n") + one + "Channel: R\nFilter: ON PK Fc 200 Hz Gain 2 dB Q 1\n"
                                            << 0 << "CH6 band 1: on 200 Hz 2.0 dB Q 1" << 0;
    QTest::newRow("map for one channel") << QStringList {"filters", "import", "6", "%FILE%", "--map", "L=3"} << one << 2
                                         << "--map goes with filters import all" << 0;
    // The simulator drops the listed codes. The import ends with status 1 after at least one
    // command was sent.
    QTest::newRow("unit does not answer") << QStringList {"--sim-drop", "302,303,304", "filters", "import", "1", "%FILE%"} << one
                                          << 1 << "did not" << -1;
    QTest::newRow("graphic EQ fit") << QStringList {"filters", "import", "1", "%FILE%", "--geq"} << one << 0 << "RMS error" << -1;
    // Exactly two commands: the import sends the band, and the -4 dB preamp goes into CH3's
    // volume.
    QTest::newRow("preamp into the volume") << QStringList {"filters", "import", "3", "%FILE%", "--preamp"}
                                            << QByteArray("Preamp: -4 dB\n") + one << 0 << "CH3" << 2;
}

void TestDsplinkFilters::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(int, writes);
    // The file and trace names come from the row's tag with spaces replaced by dashes, so every
    // row gets its own pair.
    const QString path = write(QStringLiteral("%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))), file);
    const QString trace = dir.filePath(QStringLiteral("trace-%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    for (QString &a : args) {
        a.replace(QStringLiteral("%FILE%"), path);
        a.replace(QStringLiteral("%DIR%"), dir.path());
    }
    const Result r = run(QStringList {"--simulate", "--trace", trace} + args);
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(says), qPrintable(r.out + r.err));
    // A trace that does not exist counts as no commands sent.
    const QStringList sent = QFile::exists(trace) ? sentCommands(trace) : QStringList();
    if (writes >= 0)
        QCOMPARE(sent.size(), writes);
    else
        QVERIFY(!sent.isEmpty());
}

void TestDsplinkFilters::fullFileSendsEachBandOnce()
{
    QByteArray text;
    // 31 peaking bands at 30, 530, …, 15030 Hz (30 + i × 500).
    for (int i = 0; i < 31; ++i)
        text += QStringLiteral("Filter %1: ON PK Fc %2 Hz Gain -2 dB Q 3\n").arg(i + 1).arg(30 + i * 500).toUtf8();
    const QString path = write(QStringLiteral("full.txt"), text);
    const QString trace = dir.filePath(QStringLiteral("trace-full.txt"));
    const Result r = run({"--simulate", "--trace", trace, "filters", "import", "4", path});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QStringList sent = sentCommands(trace);
    QCOMPARE(sent.size(), 31);
    QCOMPARE(count(sent, kSetEqBand), 31);
    QStringList distinct = sent;
    // removeDuplicates returns 0 only when no band record was sent twice.
    QCOMPARE(distinct.removeDuplicates(), 0);
}

void TestDsplinkFilters::crossoversOnlyWithTheOption()
{
    const QString state = dir.filePath(QStringLiteral("unit-crossovers.bin"));
    const QStringList sim {"--simulate", "--sim-state", state};
    // After naming CH2, the messages below show that the channel holds a 12 dB Butterworth
    // high-pass at 5 kHz.
    QCOMPARE(run(sim + QStringList {"set", "speaker", "2", "FR TW"}).status, 0);
    const QString file = write(QStringLiteral("hp.txt"), "Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter: ON HP Fc 55 Hz\n");
    // Without --crossovers the high-pass line is reported but not taken, and the channel keeps its
    // own filter.
    const Result kept = run(sim + QStringList {"filters", "import", "2", file, "--dry-run"});
    QCOMPARE(kept.status, 0);
    QVERIFY2(kept.err.contains(QStringLiteral("CH2 line 2: high-pass BW12 55 Hz not taken: the channel keeps its BW12 5 kHz")),
             qPrintable(kept.err));
    QVERIFY(!kept.out.contains(QStringLiteral("highpass")));
    // With --crossovers the 55 Hz high-pass replaces the channel's filter in the planned changes.
    const Result asked = run(sim + QStringList {"filters", "import", "2", file, "--crossovers", "--dry-run"});
    QCOMPARE(asked.status, 0);
    QVERIFY2(asked.err.contains(QStringLiteral("CH2 line 2: high-pass BW12 55 Hz replaces BW12 5 kHz")), qPrintable(asked.err));
    QVERIFY2(asked.out.contains(QStringLiteral("CH2 highpass: 12 dB/octave butterworth 55 Hz")), qPrintable(asked.out));
}

void TestDsplinkFilters::unwritableBackupFailsTheImport()
{
    // The backups' folder lies below a regular file: no backup can be kept,
    // so the import must not report success.
    const QString blocker = write(QStringLiteral("not-a-folder"), "x");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points below a regular file, so no folder can be created under it.
    qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toLocal8Bit());
    const QString file = write(QStringLiteral("backup.txt"), "Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\n");
    const QString trace = dir.filePath(QStringLiteral("trace-backup.txt"));
    const Result r = run({"--simulate", "--trace", trace, "filters", "import", "2", file});
    // The variable is restored before the checks, because a failing QCOMPARE returns at once and
    // would otherwise leave it set. isNull tells "was unset" apart from "was set to empty".
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("No backup could be kept")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("the filters were not imported")));
    QVERIFY(!r.out.contains(QStringLiteral("peaking filters")));
    // The import must send nothing, and a missing trace also counts as nothing sent.
    QCOMPARE(QFile::exists(trace) ? sentCommands(trace).size() : 0, 0);
}

QTEST_MAIN(TestDsplinkFilters)
#include "tst_dsplink_filters.moc"
