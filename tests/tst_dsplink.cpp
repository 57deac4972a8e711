// dsplink against the virtual unit: scene files through the unit, the
// unit's state across runs, and the error lines and exit statuses when the
// unit is missing, refuses or stops answering.
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <limits>

#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"

namespace {

using namespace DsplinkRun;

// A thin wrapper over DsplinkRun::run without the second argument that
// factoryResetNeedsConfirmation passes as input.
Result runDsplink(const QStringList &args)
{
    return DsplinkRun::run(args);
}

// A lost reply costs the full reply deadline (five seconds for a block
// read); tests of lost replies run with shorter deadlines, which the virtual
// unit, answering in milliseconds, still meets.
struct ShortReplyDeadlines
{
    // The environment is set in the test process, so the dsplink processes it starts inherit it.
    // The destructor removes it again, which keeps the short deadlines to the scope of one object.
    ShortReplyDeadlines() { qputenv("DSP_TEST_REPLY_SCALE", "0.1"); }
    ~ShortReplyDeadlines() { qunsetenv("DSP_TEST_REPLY_SCALE"); }
};

// Returns an empty array when the file cannot be opened. A missing file therefore differs from any
// non-empty expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDsplink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sceneFilesThroughTheUnit();
    void refusedSceneFilesWriteNothing_data();
    void refusedSceneFilesWriteNothing();
    void importAllSkipsRefusedFiles();
    void importAllTellsWhichFileWinsASlot();
    void sceneValuesAndCountsAreChecked();
    void simStateLastsAcrossRuns();
    void copyToTheMirrorAndByPart();
    void infoAndShowFollowTheFamily();
    void showOfABlockHoldingAnything();
    void showNamesTheChannels();
    void showOfAChannelAndGetAgreeWithShowJson();
    void failures_data();
    void failures();
    void unitComesLaterAndAnswersLate();
    void dumpSurvivesScatteredFaults();
    void dumpFailsWhenOnePacketFailsThreeTimes();
    void factoryResetNeedsConfirmation();
    void linkedEditsAndARecallThatKeepsThem();
    void responseOfAChannel();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Each scene file, state file and trace used by these tests lives in this temporary directory,
    // which is removed with the test object.
    QTemporaryDir dir;
};

void TestDsplink::initTestCase()
{
    // Skipping in initTestCase skips every test in this class.
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    // Must succeed before any run; the settings path it is given lies inside the temporary
    // directory.
    QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("config"))));
}

void TestDsplink::sceneFilesThroughTheUnit()
{
    // One state file is shared by the three runs, so each run sees the virtual unit as the
    // previous run left it.
    const QString state = path("files.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    QCOMPARE(runDsplink(sim + QStringList {"set", "volume", "1", "-7"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"scene", "save", "2"}).status, 0);
    // CH1 goes back to 0 dB after the save. Slot 2 holds -7 dB, while the live settings match no
    // memory.
    QCOMPARE(runDsplink(sim + QStringList {"set", "volume", "1", "0"}).status, 0);

    // Slot 2 holds the -7 dB scene; the file names its slot and carries it.
    const QString a = path("a.dspcfg");
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "2", a}).status, 0);
    const QByteArray fileA = readAll(a);
    // 11932 bytes are a 24-byte header plus the 11908 bytes of scene data that the word at 16
    // gives as the length. The word at 0 is the format mark, and the words at 8 and 12 are counts.
    // sceneValuesAndCountsAreChecked shows that changing the word at 12 to 6 reports 6 outputs.
    QCOMPARE(fileA.size(), 11932);
    QCOMPARE(wordAt(fileA, 0), 0x20180104u);
    QCOMPARE(wordAt(fileA, 8), 8u);
    QCOMPARE(wordAt(fileA, 12), 12u);
    QCOMPARE(wordAt(fileA, 16), 11908u);
    // The slot word is one below the slot: slot 2 gives 1 and slot 5 gives 4. Exporting the
    // current parameters gives 0.
    QCOMPARE(wordAt(fileA, 20), 1u);
    // The scene data starts at 24; its first float is CH1's volume of -7 dB.
    QCOMPARE(qFromLittleEndian<float>(fileA.constData() + 24), -7.0f);

    // Into slot 5 and back out: the same scene data.
    // The live settings (CH1 back at 0 dB) are in no memory: --yes keeps them and goes on.
    QCOMPARE(runDsplink(sim + QStringList {"scene", "import", a, "5"}).status, 1);
    QCOMPARE(runDsplink(sim + QStringList {"--yes", "scene", "import", a, "5"}).status, 0);
    const QString b = path("b.dspcfg");
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "5", b}).status, 0);
    const QByteArray fileB = readAll(b);
    QCOMPARE(wordAt(fileB, 20), 4u);
    // Slot 5's export differs from slot 2's only in the slot word; every byte from offset 24 on is
    // the same.
    QCOMPARE(fileB.mid(24), fileA.mid(24));

    // The current parameters: slot word 0 and the block's first 11908 bytes.
    const QString c = path("c.dspcfg");
    const QString block = path("block.bin");
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "current", c}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"dump", block}).status, 0);
    const QByteArray fileC = readAll(c);
    QCOMPARE(wordAt(fileC, 20), 0u);
    // A dump holds more than a scene's data. Only its first 11908 bytes are compared with the
    // scene data of the current export.
    QCOMPARE(fileC.mid(24), readAll(block).left(11908));
}

void TestDsplink::refusedSceneFilesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The smallest header taken here holds only the format mark and the length word, with zeros
    // everywhere else. Each row then spoils exactly one field of it.
    QByteArray good(11932, '\0');
    qToLittleEndian<quint32>(0x20180104u, good.data());
    qToLittleEndian<quint32>(11908u, good.data() + 16);

    // 11000 bytes is short of the 11932 a scene file needs.
    QTest::newRow("too short") << good.left(11000) << "holds 11000 bytes";
    QByteArray mark = good;
    qToLittleEndian<quint32>(0x12345678u, mark.data());
    QTest::newRow("format mark") << mark << "format mark is 0x12345678";
    QByteArray length = good;
    qToLittleEndian<quint32>(11904u, length.data() + 16);
    QTest::newRow("length word") << length << "length is 11904";
    QByteArray slot = good;
    qToLittleEndian<quint32>(10u, slot.data() + 20);
    QTest::newRow("slot word 10") << slot << "slot word 10";
}

void TestDsplink::refusedSceneFilesWriteNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    // The file is named after the row's data tag, with spaces turned into dashes.
    const QString file = path(QStringLiteral("bad-%1.dspcfg").arg(QTest::currentDataTag()).replace(' ', '-'));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QString trace = path("refused-trace.txt");
    // The old trace is removed so sentCommands sees only what this run sent.
    QFile::remove(trace);

    const Result run = runDsplink({"--simulate", "--trace", trace, "scene", "import", file, "2"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("dsplink: ") + file + QStringLiteral(" is refused: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // A refused file is rejected before any command is sent to the unit.
    QCOMPARE(sentCommands(trace), QStringList {});
}

void TestDsplink::importAllSkipsRefusedFiles()
{
    const QString state = path("importall.state");
    const QString folder = path("importall");
    const QStringList sim {"--simulate", "--sim-state", state};
    // A fresh unit holds a scene only in slot 1, so the folder receives scene-1.dspcfg.
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "all", folder}).status, 0);
    QVERIFY(QFile::copy(folder + "/scene-1.dspcfg", folder + "/scene-7.dspcfg"));
    {
        // Make the copy name slot 7 and spoil another file's mark.
        QFile f(folder + "/scene-7.dspcfg");
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(20);
        // Slot word 6 names slot 7.
        f.write(i32(6));
        QFile bad(folder + "/broken.dspcfg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Every byte is 0x01, so the format mark is wrong. The enclosing scope closes both files
        // before dsplink reads them.
        bad.write(QByteArray(11932, '\x01'));
    }

    const Result run = runDsplink(sim + QStringList {"scene", "import", "all", folder});
    // One refused file makes the run fail with status 1, but the other two files are still
    // imported.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("broken.dspcfg is refused: the format mark")), qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("scene-1.dspcfg: slot 1")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("scene-7.dspcfg: slot 7")), qPrintable(run.out));

    const Result info = runDsplink(sim + QStringList {"info"});
    QVERIFY2(info.out.contains(QStringLiteral("occupied slots: 1, 7\n")), qPrintable(info.out));
}

void TestDsplink::importAllTellsWhichFileWinsASlot()
{
    const QString state = path("shared.state");
    const QString folder = path("shared");
    const QStringList sim {"--simulate", "--sim-state", state};
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "all", folder}).status, 0);
    // Three files for slot 1: the last in name order wins.
    QVERIFY(QFile::copy(folder + "/scene-1.dspcfg", folder + "/a-first.dspcfg"));
    QVERIFY(QFile::copy(folder + "/scene-1.dspcfg", folder + "/z-last.dspcfg"));

    const QString trace = path("shared-trace.txt");
    const Result run = runDsplink(sim + QStringList {"--trace", trace, "scene", "import", "all", folder});
    // The duplicate slot is only a warning, so the run still ends with status 0.
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.err, QStringLiteral("dsplink: warning: 3 files name slot 1: %1/z-last.dspcfg is imported, "
                                     "%1/a-first.dspcfg, %1/scene-1.dspcfg skipped\n"
                                    // the slot that plays is read to compare (and kept for the backup)
                                    "Comparing the current settings with memory 1 ...\n").arg(folder));
    QCOMPARE(run.out, QStringLiteral("%1/z-last.dspcfg: slot 1\n").arg(folder));
    // The slot is read to compare and for its backup, one scene transfer, then
    // the scene that plays is recalled; the live settings were in memory 1: no question.
    QCOMPARE(sentCommands(trace), QStringList({packet(kSceneSelect, i32(0)), chunks(kSceneRead, 298),
                                               packet(kSceneSelect, i32(0)), chunks(kSceneWrite, 298),
                                               packet(kSceneRecall, i32(0))}));
}

// A file with a value the unit does not take is refused by name and sends
// nothing; one written for other counts goes only with --force.
void TestDsplink::sceneValuesAndCountsAreChecked()
{
    const QString state = path("values.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    const QString good = path("good.dspcfg");
    QCOMPARE(runDsplink(sim + QStringList {"scene", "export", "current", good}).status, 0);
    const QByteArray bytes = readAll(good);
    QCOMPARE(bytes.size(), 11932);
    // Copies the exported bytes, replaces the 4-byte word at the given offset, and writes the
    // result under the given name. It returns that file's path.
    const auto variant = [&](const QString &name, int offset, const QByteArray &word) {
        QByteArray changed = bytes;
        changed.replace(offset, 4, word);
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(changed);
        return path(name);
    };
    const QString trace = path("values-trace.txt");

    // CH1's delay is the second word of the scene data.
    const QString far = variant("far.dspcfg", 24 + 4, f32(1e9f));
    Result run = runDsplink(sim + QStringList {"--trace", trace, "scene", "import", far, "3"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(far + QStringLiteral(" is refused: CH1 delay 1e9 ms is outside 0 … 10 ms")), qPrintable(run.err));
    QCOMPARE(sentCommands(trace), QStringList {});

    // The word at 12 becomes 6, so the file is written for 6 outputs while this unit has 12.
    const QString six = variant("six.dspcfg", 12, i32(6));
    QFile::remove(trace);
    run = runDsplink(sim + QStringList {"--trace", trace, "scene", "import", six, "3"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("8 inputs and 6 outputs; this unit has 8 inputs and 12 outputs")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("--force")), qPrintable(run.err));
    QCOMPARE(sentCommands(trace), QStringList {});

    QFile::remove(trace);
    // Slot 3 is selected as i32(2), one below the slot number.
    run = runDsplink(sim + QStringList {"--trace", trace, "scene", "import", six, "3", "--force"});
    QCOMPARE(run.status, 0);
    // Memory 1, which plays, is read to compare with the live settings first.
    QCOMPARE(sentCommands(trace), QStringList({packet(kSceneSelect, i32(0)), chunks(kSceneRead, 298),
                                               packet(kSceneSelect, i32(2)), chunks(kSceneWrite, 298),
                                               packet(kSceneRecall, i32(2))}));
    // The help names the option.
    QVERIFY(runDsplink({"--help"}).out.contains(QStringLiteral("scene import FILE SLOT|current [--force]")));
}

// The state file does not exist at the start. The first run creates it, and each later run reads
// and rewrites it.
void TestDsplink::simStateLastsAcrossRuns()
{
    const QString state = path("persist.state");
    QVERIFY(!QFile::exists(state));
    const QStringList sim {"--simulate", "--sim-state", state};
    QCOMPARE(runDsplink(sim + QStringList {"set", "volume", "2", "-7.5"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "band", "2", "4", "--gain", "-6", "--q", "1.5"}).status, 0);
    // Setting the tweeter speaker type also gives CH2 the 5000 Hz, 12 dB high-pass checked below.
    QCOMPARE(runDsplink(sim + QStringList {"set", "speaker", "2", "FR TW"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"scene", "save", "6"}).status, 0);
    QVERIFY(QFile::exists(state));

    const Result show = runDsplink(sim + QStringList {"show", "--json"});
    QCOMPARE(show.status, 0);
    // The JSON is parsed from rawOut, the run's raw output bytes.
    const QJsonObject root = QJsonDocument::fromJson(show.rawOut).object();
    const QJsonArray channels = root.value("channels").toArray();
    // The default virtual unit has 12 output channels; the array is indexed from 0, so CH2 is at
    // 1.
    QCOMPARE(channels.size(), 12);
    const QJsonObject ch2 = channels.at(1).toObject();
    QCOMPARE(ch2.value("channel").toInt(), 2);
    QCOMPARE(ch2.value("volume").toDouble(), -7.5);
    QCOMPARE(ch2.value("speaker").toString(), QStringLiteral("FR TW"));
    QCOMPARE(ch2.value("highPass").toObject().value("frequency").toInt(), 5000);
    QCOMPARE(ch2.value("highPass").toObject().value("slope").toInt(), 12);
    const QJsonObject band4 = ch2.value("bands").toArray().at(3).toObject();
    QCOMPARE(band4.value("gain").toDouble(), -6.0);
    QCOMPARE(band4.value("q").toDouble(), 1.5);
    // Band 4 keeps its frequency of 40 Hz; only its gain and Q were changed.
    QCOMPARE(band4.value("frequency").toInt(), 40);
    // Another channel kept its factory values.
    QCOMPARE(channels.at(0).toObject().value("volume").toDouble(), 0.0);

    const Result info = runDsplink(sim + QStringList {"info"});
    // Saving to slot 6 makes it the current scene, next to the occupied factory slot 1.
    QVERIFY2(info.out.contains(QStringLiteral("current scene: 6\noccupied slots: 1, 6\n")), qPrintable(info.out));

    // Without the state file the unit starts from the factory again.
    const Result fresh = runDsplink({"--simulate", "show", "--json"});
    const QJsonObject freshCh2 = QJsonDocument::fromJson(fresh.rawOut).object().value("channels").toArray().at(1).toObject();
    QCOMPARE(freshCh2.value("volume").toDouble(), 0.0);
}

void TestDsplink::copyToTheMirrorAndByPart()
{
    const QStringList sim {"--simulate", "--sim-state", path("copy.state")};
    QCOMPARE(runDsplink(sim + QStringList {"set", "speaker", "1", "FL TW"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "speaker", "4", "FR TW"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "delay", "1", "2.5"}).status, 0);
    // CH1 (FL TW) mirrors to CH4 (FR TW). --delay carries the 2.5 ms delay over.
    const Result mirror = runDsplink(sim + QStringList {"copy", "1", "mirror", "--delay"});
    QCOMPARE(mirror.status, 0);
    QCOMPARE(mirror.out, QStringLiteral("CH1 copied to CH4\n"));
    // EQ only: CH1's tweeter high-pass and its delay stay behind.
    QCOMPARE(runDsplink(sim + QStringList {"copy", "1", "3", "--eq"}).status, 0);

    const Result show = runDsplink(sim + QStringList {"show", "--json"});
    const QJsonArray channels = QJsonDocument::fromJson(show.rawOut).object().value("channels").toArray();
    QCOMPARE(channels.at(3).toObject().value("delay").toDouble(), 2.5);
    QCOMPARE(channels.at(2).toObject().value("delay").toDouble(), 0.0);
    // With --eq only, CH3 keeps its 20 Hz high-pass, while CH1 has 5000 Hz from its tweeter type.
    QCOMPARE(channels.at(2).toObject().value("highPass").toObject().value("frequency").toInt(), 20);
    QCOMPARE(channels.at(0).toObject().value("highPass").toObject().value("frequency").toInt(), 5000);
}

void TestDsplink::infoAndShowFollowTheFamily()
{
    // --simulate= takes the model id of the virtual unit. info prints that id in lower-case hex.
    const Result info = runDsplink({"--simulate=6800AB01", "info"});
    QCOMPARE(info.status, 0);
    QCOMPARE(info.out, QStringLiteral("connection: connected (virtual unit)\n"
                                      "model id: 0x6800ab01\n"
                                      "model: KESTRIN-H\n"
                                      "version: DSP Version: KESTRIN-H-DSP V1.2.5\n"
                                      "served: yes\n"
                                      "inputs: 6\n"
                                      "outputs: 8\n"
                                      "current scene: 1\n"
                                      "occupied slots: 1\n"));

    // Eight outputs: eight channels, each with its 31 bands.
    const Result text = runDsplink({"--simulate=6800AB01", "show"});
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.contains(QStringLiteral("\nCH8\n  volume: 0 dB\n  mute: off\n")));
    QVERIFY(!text.out.contains(QStringLiteral("CH9")));
    QCOMPARE(text.out.count(QStringLiteral("  speaker: NOTUSED\n")), 8);
    // One row of band 31 per channel means eight channels, each listing 31 bands.
    QCOMPARE(text.out.count(QRegularExpression(QStringLiteral("(?m)^ +31  on "))), 8);
    const Result json = runDsplink({"--simulate=6800AB01", "show", "--json"});
    const QJsonArray channels = QJsonDocument::fromJson(json.rawOut).object().value("channels").toArray();
    QCOMPARE(channels.size(), 8);
    // CH8 has no input routed, and CH6 takes input 6.
    QCOMPARE(channels.at(7).toObject().value("inputs").toArray(), QJsonArray {});
    QCOMPARE(channels.at(5).toObject().value("inputs").toArray(), QJsonArray {6});
}

void TestDsplink::showOfABlockHoldingAnything()
{
    // A unit's block is taken as it comes; whatever its words hold, show
    // reads them as the window does (limited to what the unit accepts) and
    // its JSON stays valid.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The unit is built in this process. Its block is edited and saved as a state file, which the
    // dsplink runs below load.
    VirtualUnit unit;
    DspConfig block = unit.config();
    // The bands are filled with NaN, values far out of range and infinity. Speaker types 19 and -1
    // match no name.
    block.setBand(0, DspLayout::kBandHighPass, {nan, 80.0f, -3.0f, nan, 3.0f});
    block.setBand(0, DspLayout::kBandLowPass, {3e9f, 3e9f, -3.0f, 1e30f, 4.0f});
    block.setBand(0, 1, {1.0f, -3e9f, nan, std::numeric_limits<float>::infinity(), 0.0f});
    block.setSpeakerType(0, 19);
    block.setSpeakerType(1, -1);
    unit.setConfig(block);
    const QString state = path("odd.state");
    QVERIFY(unit.saveState(state));

    const Result json = runDsplink({"--simulate", "--sim-state", state, "show", "--json"});
    QCOMPARE(json.status, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.rawOut, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray channels = document.object().value("channels").toArray();
    const QJsonObject ch1 = channels.at(0).toObject();
    // The default of -1 makes a missing slope key fail, rather than read as 0. A NaN slope reads
    // as 0, shown as off.
    QCOMPARE(ch1.value("highPass").toObject().value("slope").toInt(-1), 0);
    QCOMPARE(ch1.value("highPass").toObject().value("type").toString(), QStringLiteral("butterworth"));
    QCOMPARE(ch1.value("lowPass").toObject().value("slope").toInt(), 48);
    // The 3e9 low-pass frequency reads as 20000 Hz, and band 2's -3e9 frequency reads as 20 Hz.
    QCOMPARE(ch1.value("lowPass").toObject().value("frequency").toInt(), 20000);
    QCOMPARE(ch1.value("lowPass").toObject().value("type").toString(), QStringLiteral("linkwitz"));
    QCOMPARE(ch1.value("bands").toArray().at(1).toObject().value("frequency").toInt(), 20);
    // Both out-of-range speaker types read as NOTUSED.
    QCOMPARE(ch1.value("speaker").toString(), QStringLiteral("NOTUSED"));
    QCOMPARE(channels.at(1).toObject().value("speaker").toString(), QStringLiteral("NOTUSED"));

    const Result text = runDsplink({"--simulate", "--sim-state", state, "show"});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.contains(QStringLiteral("\n  high-pass: 80 Hz, off, butterworth\n")), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("\n  low-pass: 20000 Hz, 48 dB/oct, linkwitz\n")), qPrintable(text.out));

    // The response of such a channel is finite at every point.
    const Result response = runDsplink({"--simulate", "--sim-state", state, "response", "1", "--points", "20"});
    QCOMPARE(response.status, 0);
    QVERIFY2(!response.out.contains(QStringLiteral("nan")) && !response.out.contains(QStringLiteral("inf")),
             qPrintable(response.out));
}

// Names are stored under ChannelNames/<model id>/<channel number>. The inner scope destroys the
// settings object, which writes them out, before dsplink runs.
void TestDsplink::showNamesTheChannels()
{
    // Names the window gave the channels, kept per unit model; a channel
    // without one is named after its speaker type.
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                        QStringLiteral("ixel"));
        store.setValue(QStringLiteral("ChannelNames/8CEDAB01/3"), QStringLiteral("Door left"));
        store.setValue(QStringLiteral("ChannelNames/6800AB01/1"), QString::fromUtf8("低音箱"));
    }
    const QString state = path("names.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    QCOMPARE(runDsplink(sim + QStringList {"set", "speaker", "2", "FR TW"}).status, 0);
    const Result json = runDsplink(sim + QStringList {"show", "--json"});
    QCOMPARE(json.status, 0);
    const QJsonArray channels = QJsonDocument::fromJson(json.rawOut).object().value("channels").toArray();
    // CH1 has no stored name and falls back to its speaker type, NOTUSED. CH2 falls back to FR TW.
    QCOMPARE(channels.at(0).toObject().value("name").toString(), QStringLiteral("NOTUSED"));
    QCOMPARE(channels.at(1).toObject().value("name").toString(), QStringLiteral("FR TW"));
    QCOMPARE(channels.at(2).toObject().value("name").toString(), QStringLiteral("Door left"));
    const Result text = runDsplink(sim + QStringList {"show"});
    QVERIFY2(text.out.contains(QStringLiteral("\nCH3\n")) && text.out.contains(QStringLiteral("  name: Door left\n")),
             qPrintable(text.out));
    QVERIFY(text.out.contains(QStringLiteral("  speaker: FR TW\n  name: FR TW\n")));

    // The other model's unit shows its own names, not these.
    const Result other = runDsplink({"--simulate=6800AB01", "show", "--json"});
    // The other model's unit picks up its own name for CH1. Its CH3 ignores the default model's
    // "Door left".
    const QJsonArray its = QJsonDocument::fromJson(other.rawOut).object().value("channels").toArray();
    QCOMPARE(its.at(0).toObject().value("name").toString(), QString::fromUtf8("低音箱"));
    QCOMPARE(its.at(2).toObject().value("name").toString(), QStringLiteral("NOTUSED"));
}

// `show CH` and `get NAME` read the same values `show --json` prints.
void TestDsplink::showOfAChannelAndGetAgreeWithShowJson()
{
    const QStringList sim {"--simulate", "--sim-state", path("get.state")};
    // Band 12 of CH5 gets a gain and frequency, and band 3 is turned off. This leaves band 12 as
    // the only band that changes the sound.
    QCOMPARE(runDsplink(sim + QStringList {"set", "band", "5", "12", "--gain", "-2.5", "--freq", "1250"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "band", "5", "3", "--off"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "highpass", "5", "--freq", "90", "--slope", "24"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "route", "5", "1,3"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "mute", "5", "on"}).status, 0);
    const Result all = runDsplink(sim + QStringList {"show", "--json"});
    QCOMPARE(all.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(all.rawOut).object();
    const QJsonObject ch5 = root.value("channels").toArray().at(4).toObject();

    // One channel: every key of the whole report's, but only the band that shapes the sound.
    const Result one = runDsplink(sim + QStringList {"show", "5", "--json"});
    QCOMPARE(one.status, 0);
    QJsonObject shown = QJsonDocument::fromJson(one.rawOut).object();
    // The single-channel report lists only band 12 (index 11). Apart from the bands, it must equal
    // CH5's object in the whole report key for key.
    QCOMPARE(shown.value("bands").toArray(), QJsonArray {ch5.value("bands").toArray().at(11)});
    QJsonObject expected = ch5;
    expected.remove("bands");
    shown.remove("bands");
    QCOMPARE(shown, expected);
    const Result text = runDsplink(sim + QStringList {"show", "ch5"});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.startsWith(QStringLiteral("CH5\n  volume: 0 dB\n  mute: on\n")), qPrintable(text.out));
    // The text report ends with a one-row band table. The Q is printed the way QString::number
    // prints the JSON value.
    QVERIFY2(text.out.endsWith(QStringLiteral("  band  on    freq Hz  gain dB  Q\n    12  on       1250     -2.5  ")
                               + QString::number(ch5.value("bands").toArray().at(11).toObject().value("q").toDouble()) + "\n"),
             qPrintable(text.out));
    // CH6 was never edited, so its text report ends with a flat EQ.
    QVERIFY(runDsplink(sim + QStringList {"show", "6"}).out.endsWith(QStringLiteral("  EQ: flat\n")));

    // get: one line per name, the JSON's value.
    const auto text_of = [](const QJsonValue &v) {
        if (v.isBool())
            return QString::fromLatin1(v.toBool() ? "true" : "false");
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', 6);
        return v.toString();
    };
    const QJsonObject band12 = ch5.value("bands").toArray().at(11).toObject();
    const QJsonObject band3 = ch5.value("bands").toArray().at(2).toObject();
    // The names show that get is case-insensitive (CH5.Mute) and takes freq as well as frequency.
    // It prints inputs as a comma list and a whole band as compact JSON.
    const QList<QPair<QString, QString>> names = {
        {"mainVolume", text_of(root.value("mainVolume"))},
        {"mainMute", text_of(root.value("mainMute"))},
        {"source", text_of(root.value("source"))},
        {"ch5.volume", text_of(ch5.value("volume"))},
        {"CH5.Mute", "true"},
        {"ch5.speaker", text_of(ch5.value("speaker"))},
        {"ch5.inputs", "1,3"},
        {"ch5.highPass.frequency", "90"},
        {"ch5.highPass.slope", "24"},
        {"ch5.lowPass.type", text_of(ch5.value("lowPass").toObject().value("type"))},
        {"ch5.band12.freq", "1250"},
        {"ch5.band12.gain", "-2.5"},
        {"ch5.band12.q", text_of(band12.value("q"))},
        {"ch5.band3.enabled", "false"},
        {"ch5.band12", QString::fromUtf8(QJsonDocument(band12).toJson(QJsonDocument::Compact))},
        {"ch5.band3.frequency", text_of(band3.value("frequency"))},
    };
    // Each name is read in a run of its own against the same state file.
    for (const auto &[name, value] : names) {
        const Result get = runDsplink(sim + QStringList {"get", name});
        QCOMPARE(get.status, 0);
        QCOMPARE(get.out, value + QLatin1Char('\n'));
    }
}

// Each row gives the arguments, the exit status and the start of the last line on stderr. The rows
// give status 2 to an unknown name or an out-of-range channel or input, and status 1 to the rest.
void TestDsplink::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // Without --simulate, a real unit is looked for. Waiting only 0.2 seconds keeps the row short.
    QTest::newRow("no unit") << QStringList {"--wait", "0.2", "info"} << 1 << "dsplink: no unit found\n";
    QTest::newRow("unit the user may not open") << QStringList {"--simulate", "--sim-access", "denied", "--wait", "0.2", "info"}
        << 1 << "dsplink: A unit is plugged in, but this user may not open it. The udev rule 69-corvinta-dsp.rules";
    // The unit arrives at 60 seconds, long after the 0.2-second wait ends.
    QTest::newRow("unit plugged in after the wait") << QStringList {"--simulate", "--sim-plug-at", "60", "--wait", "0.2", "info"}
        << 1 << "dsplink: no unit found\n";
    QTest::newRow("empty slot") << QStringList {"--simulate", "scene", "recall", "5"} << 1 << "dsplink: slot 5 holds no scene\n";
    QTest::newRow("export of an empty slot") << QStringList {"--simulate", "scene", "export", "8", "x.dspcfg"} << 1
        << "dsplink: slot 8 holds no scene\n";
    QTest::newRow("last scene") << QStringList {"--simulate", "scene", "delete", "1"} << 1
        << "dsplink: slot 1 holds the only scene, which cannot be deleted\n";
    QTest::newRow("unknown speaker name") << QStringList {"--simulate", "set", "speaker", "3", "FL TWEETER"} << 2
        << "dsplink: unknown speaker type \"FL TWEETER\" (one of NOTUSED, FL FULL,";
    QTest::newRow("channel the unit lacks") << QStringList {"--simulate=6800AB01", "set", "volume", "9", "0"} << 2
        << "dsplink: channel 9 is out of range 1…8 on this unit\n";
    QTest::newRow("input the unit lacks") << QStringList {"--simulate=6800AB01", "set", "route", "1", "7"} << 2
        << "dsplink: input 7 is out of range 1…6 for source high\n";
    QTest::newRow("copy to a channel the unit lacks") << QStringList {"--simulate=6800AB01", "copy", "1", "2", "9"} << 2
        << "dsplink: channel 9 is out of range 1…8 on this unit\n";
    QTest::newRow("copy to the mirror of an unused channel") << QStringList {"--simulate", "copy", "1", "mirror"} << 1
        << "dsplink: channel 1 (NOTUSED) has no mirror: no channel has the speaker type on the other side; nothing was changed\n";
    QTest::newRow("unserved model") << QStringList {"--simulate=22EDA101", "set", "volume", "1", "0"} << 1
        << "dsplink: model 0x22eda101 (KESTRIN-A) is not served by this program; nothing was changed\n";
    // %DIR% is replaced with the temporary directory in failures(). That test also prepares this
    // state file by turning CH1's bypass on first.
    QTest::newRow("bypassed channel") << QStringList {"--simulate", "--sim-state", "%DIR%/bypassed.state", "set", "band", "1", "3", "--gain", "2"} << 1
        << "dsplink: channel 1 has its EQ bypassed";
    // A write or read that failed names the command, what it carried and its code.
    QTest::newRow("setter unanswered") << QStringList {"--simulate", "--sim-drop", "302,303,304", "set", "volume", "3", "-1"} << 1
        << "dsplink: the unit did not answer the output-channel write (CH3 volume) after 3 tries [0x20000009]\n";
    QTest::newRow("setter answered wrongly, unanswered") << QStringList {"--simulate", "--sim-corrupt", "302,303,304", "set", "band", "2", "5", "--gain", "3"} << 1
        << "dsplink: the unit's answers to the EQ-band write (CH2 band 5) were corrupted 3 times [0x20000005]\n";
    // Losing the replies to packets 310 to 312 exhausts the three tries of a packet within the
    // scene read.
    QTest::newRow("scene read unanswered") << QStringList {"--simulate", "--sim-drop", "310,311,312", "scene", "export", "1", "%DIR%/x.dspcfg"} << 1
        << "dsplink: the unit did not answer the scene read (slot 1) after 3 tries [0x1712005d]\n";
}

void TestDsplink::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Keeps the rows that lose replies from waiting out full deadlines.
    const ShortReplyDeadlines shortDeadlines;

    args.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
    if (QTest::currentDataTag() == QLatin1String("bypassed channel")) {
        const QStringList setup {"--simulate", "--sim-state", dir.filePath("bypassed.state"), "set", "bypass", "1", "on"};
        QCOMPARE(runDsplink(setup).status, 0);
    }
    const QString trace = path("failure-trace.txt");
    QFile::remove(trace);
    const Result run = runDsplink(QStringList {"--trace", trace} + args);
    QCOMPARE(run.status, status);
    // Session notices may come first; the error is the last line.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each expected error is a prefix of the last line, so rows can leave out the long tail of a
    // message.
    QVERIFY2(!lines.isEmpty() && (lines.last() + QLatin1Char('\n')).startsWith(error), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Refused before sending: nothing but the parameter load reached the unit.
    if (!QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("unanswered")) && QFile::exists(trace))
        QCOMPARE(sentCommands(trace), QStringList {});
}

void TestDsplink::unitComesLaterAndAnswersLate()
{
    // Plugged in after start, the unit is waited for; the setter's reply
    // (packet 302, after the 301 of the block) comes after its deadline,
    // and the write still counts as answered.
    const QString state = path("late.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    // The unit is plugged in at 0.3 seconds, and the reply to packet 302 comes 1200 ms late. These
    // runs use the normal deadlines, with no ShortReplyDeadlines.
    const Result run = runDsplink(sim + QStringList {"--sim-plug-at", "0.3", "--sim-late", "302:1200", "set", "volume", "1", "-3"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const Result show = runDsplink(sim + QStringList {"show", "--json"});
    QCOMPARE(show.status, 0);
    const QJsonArray channels = QJsonDocument::fromJson(show.rawOut).object().value("channels").toArray();
    QCOMPARE(channels.at(0).toObject().value("volume").toDouble(), -3.0);
}

void TestDsplink::dumpSurvivesScatteredFaults()
{
    const ShortReplyDeadlines shortDeadlines;
    const QString plain = path("plain.bin");
    const QString lossy = path("lossy.bin");
    // A dump without faults is the reference each faulty dump must match byte for byte.
    QCOMPARE(runDsplink({"--simulate", "dump", plain}).status, 0);
    // Replies lost (a time-out and a resend) and spoilt (resent at once)
    // anywhere in the 301 packets: each packet has tries of its own, and
    // the block still comes through whole.
    for (const QStringList &faults : { QStringList { "--sim-drop", "5", "--sim-corrupt", "40" },
                                       QStringList { "--sim-corrupt", "3,150,280" },
                                       QStringList { "--sim-drop", "5,40,100" } }) {
        QFile::remove(lossy);
        const Result run = runDsplink(QStringList { "--simulate" } + faults + QStringList { "dump", lossy });
        QVERIFY2(run.status == 0, qPrintable(faults.join(' ') + QLatin1Char(' ') + run.err));
        // Every dump is 12004 bytes, even when packets had to be retried.
        QCOMPARE(QFileInfo(lossy).size(), qint64(12004));
        QCOMPARE(readAll(lossy), readAll(plain));
    }
    // The word at 11996 holds the default virtual unit's model id, the same id that keys the
    // channel names in showNamesTheChannels.
    QCOMPARE(qFromLittleEndian<quint32>(readAll(plain).constData() + 11996), 0x8CEDAB01u);
}

void TestDsplink::dumpFailsWhenOnePacketFailsThreeTimes()
{
    // One packet's three tries all fail: lost, or answered wrongly; and so
    // do those of the read made once more (after lost replies, its fence
    // goes first: packets 8 to 10; after corrupted ones, the read itself).
    const ShortReplyDeadlines shortDeadlines;
    const QString file = path("failed.bin");
    // Packet 5's replies are lost on its three tries (5 to 7) and again on the fence of the
    // repeated read (8 to 10). On failure, no dump file is left.
    const Result lost = runDsplink({"--simulate", "--sim-drop", "5,6,7,8,9,10", "dump", file});
    QCOMPARE(lost.status, 1);
    QCOMPARE(lost.err, QStringLiteral("dsplink: the unit did not answer the parameter read after 3 tries [0x17120053]\n"));
    QVERIFY(!QFile::exists(file));
    // Corrupted replies lead to the same read code as lost ones, but to a different message.
    const Result garbled = runDsplink({"--simulate", "--sim-corrupt", "5,6,7,12,13,14", "dump", file});
    QCOMPARE(garbled.status, 1);
    QCOMPARE(garbled.err, QStringLiteral("dsplink: the unit's answers to the parameter read were corrupted 3 times [0x17120053]\n"));
    QVERIFY(!QFile::exists(file));
}

void TestDsplink::factoryResetNeedsConfirmation()
{
    const QString trace = path("reset-trace.txt");
    // The second argument is fed to the program as its input; "n" declines the question.
    const Result run = DsplinkRun::run({"--simulate", "--trace", trace, "factory-reset"}, "n\n");
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("all configurations will be erased. A backup of the settings and of every memory is "
                                                         "kept first. Do you want to continue? [y/N]")), qPrintable(run.err));
    QVERIFY2(run.err.endsWith(QStringLiteral("dsplink: factory reset not confirmed; nothing was changed\n")), qPrintable(run.err));
    // A declined reset sends no command at all.
    QCOMPARE(sentCommands(trace), QStringList {});
}

// Linked edits spread as in the window; a recall then replaces live settings
// that no memory holds: it asks (--yes answers) and keeps them first.
void TestDsplink::linkedEditsAndARecallThatKeepsThem()
{
    const QString state = path("recall.state");
    const QStringList sim {"--simulate", "--sim-state", state};
    // --link carries the edit to the linked channel as well: CH5's volume reaches CH6, and CH6's
    // mute reaches CH5. CH7 stays untouched.
    QCOMPARE(runDsplink(sim + QStringList {"set", "volume", "5", "-4", "--link", "6"}).status, 0);
    QCOMPARE(runDsplink(sim + QStringList {"set", "mute", "6", "on", "--link", "5"}).status, 0);
    // Each call starts a fresh show run and returns channel n, counted from 1.
    const auto channel = [&](int n) {
        const Result show = runDsplink(sim + QStringList {"show", "--json"});
        return QJsonDocument::fromJson(show.rawOut).object().value("channels").toArray().at(n - 1).toObject();
    };
    QCOMPARE(channel(6).value("volume").toDouble(), -4.0);
    QCOMPARE(channel(5).value("mute").toBool(), true);
    QCOMPARE(channel(7).value("volume").toDouble(), 0.0);
    QCOMPARE(channel(7).value("mute").toBool(), false);

    const QString trace = path("recall.trace");
    // Without --yes, the recall is declined with status 1 and its recall packet is never sent.
    Result run = runDsplink(sim + QStringList {"--trace", trace, "scene", "recall", "1"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("The current settings are not stored in any memory. Recall memory 1? "
                                             "A backup is kept. [y/N]")),
             qPrintable(run.err));
    QVERIFY2(run.err.endsWith(QStringLiteral("dsplink: slot 1 was not recalled; nothing was changed "
                                             "(--yes answers the question)\n")),
             qPrintable(run.err));
    QVERIFY(!sentCommands(trace).contains(packet(kSceneRecall, i32(0))));
    QCOMPARE(channel(5).value("volume").toDouble(), -4.0);

    // With --yes, a backup is kept first and memory 1 then replaces CH5's -4 dB with 0 dB.
    run = runDsplink(sim + QStringList {"--yes", "scene", "recall", "1"});
    QCOMPARE(run.status, 0);
    QCOMPARE(channel(5).value("volume").toDouble(), 0.0);
    const Result list = runDsplink(sim + QStringList {"backups", "--json"});
    QVERIFY2(list.out.contains(QStringLiteral("before recalling a memory")), qPrintable(list.out));
    // Now memory 1 holds the live settings: nothing is asked.
    run = runDsplink(sim + QStringList {"scene", "recall", "1"});
    QCOMPARE(run.status, 0);
    QVERIFY2(!run.err.contains(QStringLiteral("[y/N]")), qPrintable(run.err));
}

void TestDsplink::responseOfAChannel()
{
    const QStringList sim {"--simulate", "--sim-state", path("response.state")};
    // Band 18 is at 1000 Hz.
    QCOMPARE(runDsplink(sim + QStringList {"set", "band", "2", "18", "--gain", "6", "--q", "2"}).status, 0);

    const Result lines = runDsplink(sim + QStringList {"response", "2"});
    QCOMPARE(lines.status, 0);
    const QStringList rows = lines.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // By default the response has 200 rows from 20 Hz to 24000 Hz, each row being a frequency and
    // a level.
    QCOMPARE(rows.size(), 200);
    QVERIFY(rows.first().startsWith(QStringLiteral("20.00 ")));
    QVERIFY(rows.last().startsWith(QStringLiteral("24000.00 ")));
    for (const QString &row : rows)
        QCOMPARE(row.split(QLatin1Char(' ')).size(), 2);

    const Result peak = runDsplink(sim + QStringList {"response", "2", "--from", "1000", "--points", "1"});
    QCOMPARE(peak.status, 0);
    // A +6 dB band at its centre frequency reads as 6.0 dB, or as 5.99 after rounding.
    QVERIFY2(peak.out.startsWith(QStringLiteral("1000.00 6.0")) || peak.out.startsWith(QStringLiteral("1000.00 5.99")), qPrintable(peak.out));

    // A 24 dB Linkwitz-Riley high-pass at the same frequency takes 6 dB there.
    QCOMPARE(runDsplink(sim + QStringList {"set", "highpass", "2", "--freq", "1000", "--slope", "24", "--type", "linkwitz"}).status, 0);
    // Three points from 100 Hz to 10000 Hz put the middle point at exactly 1000 Hz, so the points
    // are spaced logarithmically; even spacing would give 5050 Hz. There the high-pass's -6 dB
    // cancels the band's +6 dB to near 0 dB. 100 Hz, a decade below, lies under -40 dB.
    const Result json = runDsplink(sim + QStringList {"response", "2", "--from", "100", "--to", "10000", "--points", "3", "--json"});
    QCOMPARE(json.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.rawOut).object();
    QCOMPARE(root.value("channel").toInt(), 2);
    const QJsonArray points = root.value("response").toArray();
    QCOMPARE(points.size(), 3);
    QVERIFY(std::fabs(points[1].toObject().value("frequency").toDouble() - 1000.0) < 1e-6);
    QVERIFY(std::fabs(points[1].toObject().value("dB").toDouble()) < 0.1);
    QVERIFY(points[0].toObject().value("dB").toDouble() < -40.0);
    // Another channel stays flat.
    const Result flat = runDsplink(sim + QStringList {"response", "1", "--from", "1000", "--points", "1"});
    // A flat channel prints 0 dB with three decimals.
    QCOMPARE(flat.out, QStringLiteral("1000.00 0.000\n"));
}

QTEST_GUILESS_MAIN(TestDsplink)
#include "tst_dsplink.moc"
