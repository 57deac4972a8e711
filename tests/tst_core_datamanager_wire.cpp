// What the unit receives for model edits: the exact command packets, in
// order, through the session and the virtual unit.
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <cstring>
#include <memory>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "unitdata/configrecord.h"
#include "unitdata/dspconfig.h"
#include "model/outputchannel.h"
#include "model/speakertypes.h"
#include "sim/virtualunit.h"
#include "support/sentpackets.h"
#include "support/unitfixture.h"

namespace {

// A 48-byte payload written field by field, little-endian.
class Payload
{
public:
    // The value is cast to quint32, so a negative channel or index goes out as its
    // two's-complement bits.
    Payload &i32(qint32 v) { return put(quint32(v)); }
    Payload &u32(quint32 v) { return put(v); }
    Payload &f32(float v)
    {
        // memcpy takes the IEEE 754 bit pattern of the float, which put then writes little-endian.
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        return put(bits);
    }
    Payload &zeros(int words)
    {
        for (int i = 0; i < words; ++i)
            put(0);
        return *this;
    }
    // Short payloads are padded with zero bytes to the 48-byte packet size; leftJustified does not
    // cut a longer one.
    QByteArray bytes() const { return data.leftJustified(48, '\0'); }
    // Converts the padded bytes to the buffer type that Sent entries hold, so expected and
    // received packets compare directly.
    UCharBuffer buffer() const
    {
        const QByteArray b = bytes();
        return UCharBuffer(b.cbegin(), b.cend());
    }

private:
    Payload &put(quint32 v)
    {
        char le[4];
        qToLittleEndian(v, le);
        data.append(le, 4);
        return *this;
    }
    QByteArray data;
};

using SentPackets::Sent;

// Band record layout: channel, band index, two zero words, then enable, frequency, gain, Q and
// kind as floats. That is nine words, 36 bytes, before padding.
Payload band(int ch, int index, float enable, float freq, float gain, float q, float kind)
{
    return Payload().i32(ch).i32(index).zeros(2).f32(enable).f32(freq).f32(gain).f32(q).f32(kind);
}

// Each packet becomes its command as 8 hex digits followed by its bytes in spaced hex. The result
// is used only in failure messages.
QString describe(const QList<Sent> &list)
{
    QStringList lines;
    for (const Sent &s : list)
        lines << QStringLiteral("%1 %2").arg(s.cmd, 8, 16, QLatin1Char('0')).arg(QString::fromLatin1(s.bytes().toHex(' ')));
    return lines.join(QLatin1Char('\n'));
}

// The float nearest 1/√2, carried as Q by the expected crossover packets.
constexpr float kXoQ = 0.70710677f;

} // namespace

// Needed so that QList<Sent> can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Sent>)

class TestDataManagerWire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void edits_data();
    void edits();
    void sceneSlots();
    void copyChannel_data();
    void copyChannel();
    void mirrorPairs();

private:
    QList<Sent> sentSinceInit() const;
    void sendMarker();

    // One fixture serves every case. The three raw pointers borrow from it and stay valid until
    // cleanupTestCase resets it.
    std::unique_ptr<UnitFixture> fx;
    VirtualUnit *unit = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
};

void TestDataManagerWire::initTestCase()
{
    fx = std::make_unique<UnitFixture>();
    unit = &fx->unit();
    session = &fx->session();
    model = &fx->model();
    QVERIFY(session->isConnected());
    QVERIFY(fx->loadedAtStart());
}

void TestDataManagerWire::cleanupTestCase()
{
    fx.reset();
}

void TestDataManagerWire::init()
{
    // The cases touch different channels and bands of the loaded default block.
    unit->clearReceivedPackets();
    // The graphicFreq row switches to Graphic mode, so each case starts again from Parametric.
    model->setEqType(DataManager::Parametric);
}

// A harmless command with the current scene: once the unit has it, every
// packet queued before it has been received. (A parameter write would merge
// with a waiting write of its record.)
void TestDataManagerWire::sendMarker()
{
    const qint32 current = session->config().currentScene();
    // The marker must be a command that never merges with a queued write. Otherwise it could
    // arrive before earlier packets and end the wait too soon.
    QVERIFY(session->queueWrite(CMD_SET_CURRENT_SCENE, &current, 4));
}

QList<Sent> TestDataManagerWire::sentSinceInit() const
{
    // init clears the unit's log, so this holds only the packets of the current case.
    return SentPackets::sentPackets(*unit);
}

void TestDataManagerWire::edits_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QList<Sent>>("expected");

    // Channel 2 at -6.5 dB, with the other words zero. The repeated identical call adds no second
    // packet.
    QTest::newRow("channel volume and mute")
        << "volume"
        << QList<Sent>{{CMD_SET_OUTPUT, Payload().i32(2).f32(-6.5f).f32(0).f32(0).f32(0).f32(0).buffer()}};
    // Packets follow the order of the linked set, channel 1 then channel 0. Band 4 keeps the
    // loaded frequency 50 and Q 5.8, and only the gain changes to 3.
    QTest::newRow("gain on two linked channels, selected frequency spread")
        << "gain"
        << QList<Sent>{{CMD_SET_EQ_BAND, band(1, 4, 1, 50, 3, 5.8f, 0).buffer()},
                       {CMD_SET_EQ_BAND, band(0, 4, 1, 50, 3, 5.8f, 0).buffer()}};
    // Setting channel 3 to type 7 sends the speaker packet, then high-pass band 31 at 60 Hz and
    // low-pass band 32 at 800 Hz for the same channel.
    QTest::newRow("speaker type FL WF with its crossovers")
        << "speaker"
        << QList<Sent>{{CMD_SET_SPEAKER_TYPE, Payload().i32(3).i32(7).i32(0).buffer()},
                       {CMD_SET_HIGH_PASS, band(3, 31, 2, 60, -3, kXoQ, 3).buffer()},
                       {CMD_SET_LOW_PASS, band(3, 32, 2, 800, -3, kXoQ, 4).buffer()}};
    // Word 1 is the -12 volume and word 3 is the mute flag as 1.0; words 0 and 2 go out as 0.
    QTest::newRow("main volume keeps words 0 and 2")
        << "main" << QList<Sent>{{CMD_SET_MAIN, Payload().f32(0).f32(-12).f32(0).f32(1).buffer()}};
    QTest::newRow("band switched off")
        << "enable" << QList<Sent>{{CMD_SET_EQ_BAND, band(0, 10, 0, 200, 0, 5.8f, 0).buffer()}};
    QTest::newRow("source") << "source" << QList<Sent>{{CMD_SET_SOURCE, Payload().i32(3).buffer()}};
    // Channel 5 with mask 0x21 in word 1, three zero words, then a zero word 5.
    QTest::newRow("routing mask")
        << "mask"
        << QList<Sent>{{CMD_SET_MIX_ROUTING, Payload().i32(5).u32(0x21).zeros(3).i32(0).buffer()}};
    QTest::newRow("frequency in graphic mode sends nothing") << "graphicFreq" << QList<Sent>{};
    QTest::newRow("out-of-range input sends nothing") << "bad" << QList<Sent>{};
}

void TestDataManagerWire::edits()
{
    QFETCH(QString, op);
    QFETCH(QList<Sent>, expected);
    DataManager &m = *model;

    m.selectChannel(m.channel(0));
    // Every op starts with channel 0 selected and channels 1 and 0 linked. Edits that fan out to
    // the linked set depend on this.
    m.setLinkedSet({m.channel(1), m.channel(0)});

    if (op == "volume") {
        m.setChannelVolume(2, -6.5, false);
        m.setChannelVolume(2, -6.5, false); // unchanged: not sent again
    } else if (op == "gain") {
        m.setBandGain(4, 3.0);
    } else if (op == "speaker") {
        m.setSpeakerType(3, 7, 0);
    } else if (op == "main") {
        m.setMainVolume(-12, true);
    } else if (op == "enable") {
        m.setLinkedSet({m.channel(0)});
        m.setBandEnable(10, 0.0);
    } else if (op == "source") {
        m.setSource(3);
    } else if (op == "mask") {
        // The source goes back to 0, and the wait for its packet plus the marker lets both be
        // discarded before the routing edit.
        m.setSource(0);
        sendMarker();
        QTRY_COMPARE(unit->receivedPackets().size(), 2);
        unit->clearReceivedPackets(); // only the routing matters here
        m.setRoutingMask(5, 0x21);
    } else if (op == "graphicFreq") {
        m.setEqType(DataManager::Graphic);
        m.setBandFreq(4, 1000);
        m.setBandQ(4, 2.0);
    } else if (op == "bad") {
        // Each call is just outside its range: channel 12, main volume 7 and -41, band 33,
        // frequency index -1, source 5, routing index 8, speaker channel -1, scene 10 and scene
        // -2.
        m.setChannelVolume(12, -3, true);
        m.setMainVolume(7, true);
        m.setMainVolume(-41, true);
        m.setBandGain(33, 3);
        m.setBandFreq(-1, 300);
        m.setSource(5);
        m.setRoutingGain(0, 8, -3);
        m.setSpeakerType(-1, 3, 0);
        QVERIFY(!m.selectScene(10));
        QVERIFY(!m.deleteScene(-2));
    }
    sendMarker();
    // Once the marker is received, every packet queued before it has arrived. The count is
    // therefore final and includes the marker.
    QTRY_COMPARE(unit->receivedPackets().size(), expected.size() + 1);
    QList<Sent> sent = sentSinceInit();
    QCOMPARE(sent.last().cmd, CMD_SET_CURRENT_SCENE);
    sent.removeLast();
    QVERIFY2(sent.size() == expected.size(), qPrintable(QStringLiteral("unit received:\n") + describe(sent)));
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).cmd, expected.at(i).cmd);
        // Bytes are compared as spaced hex so that a mismatch prints readably.
        QCOMPARE(sent.at(i).bytes().toHex(' '), expected.at(i).bytes().toHex(' '));
    }
}

void TestDataManagerWire::sceneSlots()
{
    DataManager &m = *model;
    QSignalSpy state(&m, &DataManager::paramStateChanged);

    // Saving slot 4 emits one state change, makes 4 the current and selected scene, and sets bit 4
    // in the unit's scene mask.
    QVERIFY(m.saveScene(4));
    QCOMPARE(state.count(), 1);
    QCOMPARE(m.currentScene(), 4);
    QVERIFY(m.usedSceneSlots().at(4));
    QCOMPARE(m.selectedSlot(), 4);
    QVERIFY(unit->sceneMask() & (1u << 4));

    // A scene written into slot 6 is what a later read of slot 6 returns.
    UCharBuffer scene(DspLayout::kSceneDataSize, 0);
    for (int i = 0; i < scene.size(); ++i)
        scene[i] = uchar(i * 7);
    QVERIFY(m.writeScene(scene, 6));
    QCOMPARE(state.count(), 2);
    QVERIFY(m.usedSceneSlots().at(6));
    UCharBuffer back;
    QVERIFY(m.readScene(back, 6));
    QCOMPARE(back, scene);
    QCOMPARE(state.count(), 2); // reading changes no slot state

    QVERIFY(m.selectScene(6));
    QCOMPARE(state.count(), 3);
    QCOMPARE(m.currentScene(), 6);
    // The unit learns the new scene through its packet, so its value is polled until it matches.
    QTRY_COMPARE(unit->currentScene(), 6);

    QVERIFY(m.loadScene(4));
    QCOMPARE(m.selectedSlot(), 4);
    QVERIFY(m.deleteScene(4));
    // Loading slot 4 and deleting it together take the count from 3 to 5. Deleting also clears the
    // slot and sets the selection to -1.
    QCOMPARE(state.count(), 5);
    QVERIFY(!m.usedSceneSlots().at(4));
    QCOMPARE(m.selectedSlot(), -1);
}

void TestDataManagerWire::copyChannel_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<QList<CmdCode>>("commands");
    QTest::newRow("all") << int(DataManager::CopyAll)
                         << QList<CmdCode>{CMD_SET_EQ_BAND, CMD_SET_HIGH_PASS, CMD_SET_OUTPUT};
    QTest::newRow("EQ") << int(DataManager::CopyEq) << QList<CmdCode>{CMD_SET_EQ_BAND};
    QTest::newRow("crossovers and delay") << int(DataManager::CopyCrossover | DataManager::CopyDelay)
                                          << QList<CmdCode>{CMD_SET_HIGH_PASS, CMD_SET_OUTPUT};
}

// Copying CH7 to CH8: one packet for each record that differs, each carrying
// the target channel with the source's values; nothing for the source itself
// or a channel beyond the unit's outputs.
void TestDataManagerWire::copyChannel()
{
    QFETCH(int, parts);
    QFETCH(QList<CmdCode>, commands);
    const int from = 6;
    const int to = 7;
    // Channel 6 gets a changed EQ band 4, high-pass band 31, a 2.5 ms delay and 180° phase, while
    // channel 7 gets -7 dB muted. The copy should carry over only the first group.
    session->writeBand(from, 4, 250, 3.5, 2.0, true);
    session->writeBandFull(from, 31, 80, -3, kXoQ, 4);
    session->writeChannelDelay(from, 2.5);
    session->writeChannelPhase(from, 180.0);
    session->writeChannelVolume(to, -7.0, true);
    sendMarker();
    // Writes of one record may merge while they wait: the marker ends them.
    QTRY_VERIFY(!sentSinceInit().isEmpty() && sentSinceInit().last().cmd == CMD_SET_CURRENT_SCENE);
    unit->clearReceivedPackets();
    // The expected band values are read from this snapshot, so they match what the session holds,
    // not the arguments written above.
    const DspConfig start = session->config();

    model->copyChannel(from, {to, from, 12}, parts);
    sendMarker();
    QTRY_COMPARE(unit->receivedPackets().size(), commands.size() + 1);
    QList<Sent> sent = sentSinceInit();
    sent.removeLast();
    const EqBand eq = start.band(from, 4);
    const EqBand hp = start.band(from, 31);
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).cmd, commands.at(i));
        QByteArray expected;
        if (commands.at(i) == CMD_SET_EQ_BAND)
            expected = band(to, 4, eq.enable, eq.freq, eq.gain, eq.q, eq.kind).bytes();
        else if (commands.at(i) == CMD_SET_HIGH_PASS)
            expected = band(to, 31, hp.enable, hp.freq, hp.gain, hp.q, hp.kind).bytes();
        else  // the target keeps its own volume and mute
            expected = Payload().i32(to).f32(-7.0f).f32(2.5f).f32(180.0f).f32(1).f32(0).bytes();
        QCOMPARE(sent.at(i).bytes().toHex(' '), expected.toHex(' '));
    }

    // Back to the loaded defaults for the other cases.
    DspConfig defaults;
    // The touched records of both channels are rewritten from a freshly built default config, so
    // later cases see the defaults again.
    makeDefaultConfig(defaults, 12, 8);
    for (int ch : {from, to}) {
        session->writeRecord(ConfigRecord(ConfigRecord::Band, ch, 4), defaults);
        session->writeRecord(ConfigRecord(ConfigRecord::Band, ch, 31), defaults);
        session->writeRecord(ConfigRecord(ConfigRecord::Output, ch), defaults);
    }
}

void TestDataManagerWire::mirrorPairs()
{
    // Speaker type -> its mirror; the rest have no side.
    const QMap<int, int> pairs = {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 6}, {6, 5}, {7, 8}, {8, 7},
                                  {11, 12}, {12, 11}, {13, 14}, {14, 13}, {15, 16}, {16, 15}};
    // The loop runs one code below 0 and up to kCount inclusive, and codes missing from the map
    // must give -1.
    for (int code = -1; code <= SpeakerTypes::kCount; ++code)
        QVERIFY2(SpeakerTypes::mirror(code) == pairs.value(code, -1), qPrintable(QString::number(code)));

    // The mirror channel is the lowest-numbered one of the mirrored type.
    DataManager &m = *model;
    const QList<int> types = {3, 0, 4, 11, 4, 12, 9, 17, 18, 0, 0, 0};
    for (int ch = 0; ch < types.size(); ++ch)
        session->writeSpeakerType(ch, types.at(ch), 0);
    // Channel 0 has type 3, whose mirror is 4. Channels 2 and 4 both have type 4, and the lower
    // one, 2, is chosen.
    QCOMPARE(m.mirrorChannel(0), 2);   // FL TW -> the first FR TW
    QCOMPARE(m.mirrorChannel(4), 0);   // FR TW -> FL TW
    // Channel 5 has type 12, whose mirror is 11, found only on channel 3.
    QCOMPARE(m.mirrorChannel(5), 3);   // RR TW -> RL TW
    QCOMPARE(m.mirrorChannel(6), -1);  // centre
    QCOMPARE(m.mirrorChannel(7), -1);  // SUB1
    QCOMPARE(m.mirrorChannel(1), -1);  // not used
    session->writeSpeakerType(3, 0, 0);
    QCOMPARE(m.mirrorChannel(5), -1);  // RR TW without an RL TW
    QCOMPARE(m.mirrorChannel(12), -1);
    // All speaker types are reset to 0, so the other cases do not inherit these assignments.
    for (int ch = 0; ch < types.size(); ++ch)
        session->writeSpeakerType(ch, 0, 0);
}

QTEST_GUILESS_MAIN(TestDataManagerWire)
#include "tst_core_datamanager_wire.moc"
