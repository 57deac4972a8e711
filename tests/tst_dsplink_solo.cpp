// `dsplink rta --solo`: one channel measured with the virtual unit's
// microphone while the other outputs are muted, the measurement file it
// writes, and the mutes given back on every way out: the normal end, a
// failed read, Ctrl+C and a termination, the unit pulled out and plugged
// in again, and a solo whose program never came back (the next one gives
// them back).
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "model/blockresponse.h"
#include "model/cabin.h"
#include "model/measurement.h"
#include "sim/microphone.h"
#include "sim/virtualunit.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

namespace {

using namespace DsplinkRun;

// The command word that marks a microphone read: failedReadGivesMutesBack compares it with the
// 32-bit word at byte 12 of each packet the trace shows going out.
constexpr quint32 kReadMicLevels = 0x20000016;

// Loads the saved unit state and lists the outputs whose on value is exactly 0, counted from 1 and
// joined with commas. For example, channels 0 and 3 off give "1,4", and an empty string means
// every output plays. A state that cannot be loaded gives "no state", which matches neither, so
// the comparison fails.
QString channelsOff(const QString &state)
{
    VirtualUnit unit;
    if (!unit.loadState(state))
        return QStringLiteral("no state");
    QStringList off;
    const DspConfig block = unit.config();
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch)
        if (block.outputOn(ch) == 0.0f)
            off << QString::number(ch + 1);
    return off.join(QLatin1Char(','));
}

} // namespace

// Each test runs dsplink as a child process against a virtual unit kept in the state file, then
// loads that file itself to see which outputs were left muted.
class TestDsplinkSolo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (DsplinkRun::program().isEmpty())
            QSKIP("dsplink is not built");
        QVERIFY(dir.isValid());
        QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("config"))));
    }

    // Runs before every test function. It writes a fresh state file with all outputs and the main
    // output on, and it empties the SoloMutes group so a mute record written by one test, as
    // leftMutesGoBackAtTheNextStart does, cannot make dsplink switch outputs on in the next.
    void init()
    {
        // Every output plays, the main output too.
        VirtualUnit unit;
        DspConfig block = unit.config();
        block.setMainOn(1.0f);
        unit.setConfig(block);
        state = dir.filePath(QStringLiteral("unit.state"));
        QFile::remove(state);
        QVERIFY(unit.saveState(state));
        // These are the same organization and application names as in
        // leftMutesGoBackAtTheNextStart, where the store is shown to be the one dsplink reads its
        // solo records from.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                           QStringLiteral("ixel"));
        settings.remove(QStringLiteral("SoloMutes"));
        settings.sync();
    }

    void measuresOneChannel()
    {
        const QString out = dir.filePath(QStringLiteral("ch3.txt"));
        // With --out the measurement goes to the file, so standard output stays empty; the 11 in
        // the message is the 12 outputs less the one soloed.
        const Result r = run({"--simulate", "--sim-state", state, "rta", "--solo", "3", "--seconds", "0", "--out", out});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("reading CH3 alone; 11 other outputs muted"), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(channelsOff(state), QString());
        // The file: the measurement reader takes it, 32 points, and they
        // are what the microphone hears of the left mid alone.
        const Measurement::ReadResult m = Measurement::readFile(out);
        QVERIFY2(m.ok, qPrintable(m.error));
        QCOMPARE(m.curve.freq.size(), MicBands::kLevelCount);
        QVERIFY(!m.curve.hasPhase());
        QCOMPARE(m.curve.name, QStringLiteral("CH3 (the unit's microphone)"));
        const Cabin::LoadResult car = Cabin::load(Cabin::shippedFolder());
        QVERIFY(car.ok);
        SimMicrophone mic;
        // The expected levels come from a second simulated microphone in the shipped cabin. It is
        // fed the same configuration with only output index 2 switched on, which is CH3 because
        // the command line counts from 1.
        mic.setCabin(Cabin::sampled(car.cabin, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
        VirtualUnit unit;
        QVERIFY(unit.loadState(state));
        DspConfig alone = unit.config();
        for (int ch = 0; ch < 12; ++ch)
            alone.setOutputOn(ch, ch == 2 ? 1.0f : 0.0f);
        mic.levels(alone, 12, 8);
        // Each point must sit on its band's frequency within 0.01 and match the expected level
        // within 0.25 dB.
        for (int k = 0; k < MicBands::kLevelCount; ++k) {
            QVERIFY(std::fabs(m.curve.freq.at(k) - MicBands::frequency(MicBands::pointOfLevel(k))) < 0.01);
            QVERIFY2(std::fabs(m.curve.db.at(k) - mic.levelDb(k)) < 0.25,
                     qPrintable(QStringLiteral("point %1: %2 vs %3").arg(k).arg(m.curve.db.at(k)).arg(mic.levelDb(k))));
        }
    }

    // With CH11 already muted and CH1 and CH2 soloed, 12 − 2 − 1 = 9 outputs get muted. Afterwards
    // CH11 is still off, because the solo gives back only the mutes it made. Without --out the
    // measurement, named CH1+CH2, goes to standard output.
    void printsWithoutOutAndKeepsOthersMuted()
    {
        // Outputs already muted stay muted; two channels may play together.
        VirtualUnit unit;
        QVERIFY(unit.loadState(state));
        DspConfig block = unit.config();
        // Index 10 is CH11.
        block.setOutputOn(10, 0.0f);
        unit.setConfig(block);
        QVERIFY(unit.saveState(state));
        const Result r = run({"--simulate", "--sim-state", state, "rta", "--solo", "1,2", "--seconds", "0"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("reading CH1, CH2 alone; 9 other outputs muted"), qPrintable(r.err));
        QVERIFY(r.out.startsWith("* Measurement: CH1+CH2"));
        QCOMPARE(Measurement::parse(r.rawOut).curve.freq.size(), MicBands::kLevelCount);
        QCOMPARE(channelsOff(state), QStringLiteral("11"));
    }

    void failedReadGivesMutesBack()
    {
        // Find the first microphone read of such a run, then lose it and
        // its two resends.
        const QString trace = dir.filePath(QStringLiteral("trace"));
        // A first, undisturbed run only numbers the packets, so the drop list below names the
        // right ones.
        Result r = run({"--simulate", "--sim-state", state, "--trace", trace, "rta", "--solo", "3", "--seconds", "0"});
        QCOMPARE(r.status, 0);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int number = 0;
        int micRead = 0;
        // Only lines whose second field is ">" count as sent packets; micRead takes the 1-based
        // count of the first one whose word at byte 12 is kReadMicLevels.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3 || parts.at(1) != ">")
                continue;
            ++number;
            if (wordAt(QByteArray::fromHex(parts.at(2)), 12) == kReadMicLevels) {
                micRead = number;
                break;
            }
        }
        QVERIFY(micRead > 0);
        // Dropping packets micRead, micRead+1 and micRead+2 makes the read fail with status 1; the
        // message and the empty channel list show the mutes were still given back.
        r = run({"--simulate", "--sim-state", state, "--sim-drop",
                 QStringLiteral("%1,%2,%3").arg(micRead).arg(micRead + 1).arg(micRead + 2), "rta", "--solo", "3",
                 "--seconds", "0"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("; the muted outputs play again"), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(channelsOff(state), QString());
    }

    void interruptGivesMutesBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("terminated") << int(SIGTERM);
    }

    // Waits on standard error for "alone;", the sign the outputs are muted, before sending the
    // signal; DSP_TEST_WAIT_SCALE shortens the child's waits. A normal exit with code 128 + signal
    // (130 for SIGINT, 143 for SIGTERM) shows dsplink handled the signal itself rather than being
    // ended by it.
    void interruptGivesMutesBack()
    {
        QFETCH(int, signal);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DSP_TEST_WAIT_SCALE"), QStringLiteral("0.05"));
        p.setProcessEnvironment(env);
        p.start(program(), {"--simulate", "--sim-state", state, "rta", "--solo", "5", "--seconds", "3600"});
        QVERIFY(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // Reading stops once the marker arrives or no output comes for 60 s; the check below then
        // fails and shows what did arrive.
        while (!err.contains("alone;") && p.waitForReadyRead(60000))
            err += p.readAllStandardError();
        QVERIFY2(err.contains("alone;"), err.constData());
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(60000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signal);
        QVERIFY2(err.contains("interrupted; the muted outputs play again"), err.constData());
        QCOMPARE(channelsOff(state), QString());
    }

    void unplugGivesMutesBackOnReplug()
    {
        // Pulled out while it reads, plugged in again a little later (the
        // schedule runs at the tests' twentieth):
        // the read fails, the mutes go back once the unit is read again.
        const Result r = run({"--simulate", "--sim-state", state, "--sim-unplug-at", "20", "--sim-plug-at", "30",
                              "rta", "--solo", "8", "--seconds", "600"});
        // --seconds 600 keeps the read going past the unplug at 20, so the unplug ends the run
        // with status 1, not the end of the measurement.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("reading CH8 alone") && r.err.contains("the unit was disconnected; the muted outputs "
                                                                        "play again"),
                 qPrintable(r.err));
        QCOMPARE(channelsOff(state), QString());
    }

    // Sets up what a killed solo leaves behind: CH1, CH2 and CH4 off in the unit, and a record
    // naming only 1 and 4. The record's key is SoloMutes/ plus the model id as 8 upper-case hex
    // digits; for example, 0x6800ab01 gives "6800AB01".
    void leftMutesGoBackAtTheNextStart()
    {
        // A solo whose program was killed: its record names the outputs it
        // muted, and the next dsplink that meets the unit switches them on.
        VirtualUnit unit;
        QVERIFY(unit.loadState(state));
        DspConfig block = unit.config();
        for (int ch : {0, 1, 3})
            block.setOutputOn(ch, 0.0f);
        unit.setConfig(block);
        QVERIFY(unit.saveState(state));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                           QStringLiteral("ixel"));
        settings.setValue(QStringLiteral("SoloMutes/%1").arg(unit.modelId(), 8, 16, QLatin1Char('0')).toUpper(),
                          QStringLiteral("1,4"));
        settings.sync();
        const Result r = run({"--simulate", "--sim-state", state, "info"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("CH1, CH4 had been muted for a measurement; switched back on"), qPrintable(r.err));
        // Only what the solo muted: CH2 was muted by the person.
        QCOMPARE(channelsOff(state), QStringLiteral("2"));
        // Syncing again rereads the store, which the child process changed; the record must now be
        // empty, and a second run must find nothing to switch back on.
        settings.sync();
        QVERIFY(settings.value(QStringLiteral("SoloMutes/%1").arg(unit.modelId(), 8, 16, QLatin1Char('0')).toUpper())
                    .toString()
                    .isEmpty());
        const Result again = run({"--simulate", "--sim-state", state, "info"});
        QVERIFY(!again.err.contains("switched back on"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("channel 0") << QStringList {"rta", "--solo", "0"} << "channel 0 is out of range";
        QTest::newRow("not a channel") << QStringList {"rta", "--solo", "3,x"} << "channel \"x\" is not a number";
        QTest::newRow("out without solo") << QStringList {"rta", "--out", "f.txt"} << "--out goes with --solo";
        QTest::newRow("solo and json") << QStringList {"rta", "--solo", "2", "--json"}
                                       << "--solo prints a measurement file, not JSON";
    }

    // A refused command line exits with status 2 and leaves the state file as init wrote it.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Result r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(channelsOff(state), QString());
    }

private:
    // Holds the settings, state, trace and measurement files; QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir dir;
    QString state;
};

QTEST_GUILESS_MAIN(TestDsplinkSolo)
#include "tst_dsplink_solo.moc"
