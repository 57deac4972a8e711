// The device session against the virtual unit, through the real transport:
// HidDevice, reader and writer threads, request engine and write queue.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include <QtEndian>
#include "model/devmanager.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/sentpackets.h"

using namespace DspLayout;

using namespace SentPackets;

namespace {
// Upper bound for a whole load: 301 chunks plus the wait the session makes after a unit arrives
// must fit within it.
constexpr int kLoadWaitMs = 10000;

// Copies the bytes one for one into the buffer type the session's scene calls take.
UCharBuffer toBuffer(const QByteArray &bytes)
{
    return UCharBuffer(bytes.cbegin(), bytes.cend());
}

// A block the unit starts with that differs from every default.
DspConfig distinctBlock(quint32 mask, int current)
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    // Model and version are set so that modelId() after loading reflects the unit, and so that the
    // block differs from a default one.
    block.setModelId(VirtualUnit::kDefaultModelId);
    block.setVersion(0x00010205u);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Volumes of −1 − ch and delays of 0.25 × ch make every channel record different, so data
        // loaded into the wrong place fails the byte comparison. Channel 2 gets delay 0.5, which
        // outputRecordGoesOutByteForByte expects.
        block.setVolume(ch, -1.0f - ch);
        block.setDelay(ch, 0.25f * ch);
    }
    block.setBand(3, 7, EqBand { 1.0f, 1234.0f, 4.5f, 2.0f, 0.0f });
    // mask and current become the unit's used slots and current scene; after a load the current
    // scene becomes the session's selected slot.
    block.setSceneMask(mask);
    block.setCurrentScene(current);
    // Mix writes take their source from the block, so with this block they address LOW IN unless
    // another source is written first.
    block.setSource(1);
    return block;
}

void pumpUntilIdle(DSPDevice &device)
{
    // Waits up to five seconds until both the write queue and the request engine are empty, so
    // everything queued has been sent and answered before a test inspects the unit.
    QTRY_VERIFY_WITH_TIMEOUT(device.queuedWrites() == 0 && device.dataTransfer()->pendingRequestCount() == 0, 5000);
}
} // namespace

class TestDspDevice : public QObject
{
    Q_OBJECT
private:
    // Records notices, questions and close calls, and answers questions from its answers queue;
    // init() rebuilds it for every test.
    std::unique_ptr<ScriptedSessionUi> ui;
    // Kept across tests while the session stays connected; see connectAndLoad.
    std::unique_ptr<VirtualUnit> unit;
    // Each place here that replaces or destroys the unit resets the session first.
    std::unique_ptr<DSPDevice> device;

    // A connected session that has just loaded `block` from a unit whose
    // slots hold `slots` (the others empty). The unit and session of the
    // previous test are reused while connected, which saves the second the
    // session waits after each arrival; the unit's settings start afresh.
    void connectAndLoad(const DspConfig &block = distinctBlock(0x1, 0), const QMap<int, QByteArray> &slotData = {})
    {
        // Only a missing or disconnected session is rebuilt; otherwise the same unit is reset
        // below and the existing session is asked to load again.
        if (!device || !device->isConnected()) {
            device.reset();
            unit = std::make_unique<VirtualUnit>();
        }
        // Faults, latency and microphone levels from an earlier test are cleared, so every test
        // starts with a unit that answers at once.
        unit->clearFaults();
        unit->setReplyLatencyMs(0);
        unit->setMicLevels(QByteArray(32, '\0'));
        // Filling a slot marks it used; the block then sets the mask as given.
        for (int slot = 0; slot < kSceneSlotCount; ++slot)
            unit->setSceneSlot(slot, slotData.value(slot, QByteArray(kSceneDataSize, '\0')));
        unit->setConfig(block);
        if (device) {
            QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
            // Clearing the selected slot keeps a slot chosen by the previous test from carrying
            // over into the reload.
            device->setSelectedSlot(-1);
            device->loadDspConfigs();
            QVERIFY(loaded.wait(kLoadWaitMs));
        } else {
            // The unit is attached before the session is built, so the session finds it at
            // construction and starts loading by itself. dspParaLoaded is not emitted during
            // construction, so a spy made afterwards still catches it.
            unit->attach();
            device = std::make_unique<DSPDevice>();
            QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
            QVERIFY(device->isConnected());
            QVERIFY(loaded.wait(kLoadWaitMs));
        }
        // Waiting for idle before clearing the unit's packet log and the UI record keeps any
        // traffic of the load out of the counts each test makes.
        pumpUntilIdle(*device);
        QCOMPARE(device->config().bytes(), block.bytes());
        unit->clearReceivedPackets();
        ui->clear();
    }

    // A new session while no unit is plugged in.
    void disconnectedSession()
    {
        device.reset();
        // The new unit is never attached, so the session comes up disconnected.
        unit = std::make_unique<VirtualUnit>();
        device = std::make_unique<DSPDevice>();
        QVERIFY(!device->isConnected());
    }

private slots:
    void initTestCase()
    {
        // One registry lives for the whole run, parented to the test object. Tests reach it
        // through DevManager::instance().
        new DevManager(this);
    }

    void init()
    {
        // A fresh recorder for each test, so its counts of notices, questions and close calls
        // start at zero.
        ui = std::make_unique<ScriptedSessionUi>();
    }

    void cleanup()
    {
        ui.reset();
    }

    void cleanupTestCase()
    {
        device.reset();
        unit.reset();
    }

    void loadsTheWholeBlockWithProgress()
    {
        const DspConfig block = distinctBlock(0x29, 5);
        // A new unit and session are made even if one is connected, so this test sees a first
        // connect. By the end of construction the session has already called dismiss once.
        device.reset();
        unit = std::make_unique<VirtualUnit>();
        unit->setConfig(block);
        unit->attach();
        device = std::make_unique<DSPDevice>();
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        QVERIFY(device->isConnected());
        QCOMPARE(ui->dismissCalls, 1);
        QVERIFY(loaded.wait(kLoadWaitMs));
        QCOMPARE(loaded.count(), 1);

        QCOMPARE(device->config().bytes(), block.bytes());
        QCOMPARE(device->modelId(), VirtualUnit::kDefaultModelId);
        // The unit's current scene, 5, has become the selected slot.
        QCOMPARE(device->selectedSlot(), 5);

        // 301 chunks; the box counts from 0 % to 100 % and closes a second later.
        QCOMPARE(ui->notices.size(), 301);
        QCOMPARE(ui->notices.first().text, QStringLiteral("Loading ... 0%"));
        QCOMPARE(ui->notices.last().text, QStringLiteral("Loading ... 100%"));
        int previous = -1;
        for (const ScriptedSessionUi::Notice &notice : qAsConst(ui->notices)) {
            QVERIFY(notice.title.isEmpty());
            QVERIFY(notice.withButton);
            // The text reads "Loading ... N%": dropping the twelve-character prefix and chopping
            // the percent sign leaves N, which may never fall.
            const int percent = notice.text.mid(12).chopped(1).toInt();
            QVERIFY(percent >= previous);
            previous = percent;
        }
        QCOMPARE(ui->closeLaterCalls, QList<int>({ 1000 }));
        // Each chunk is fetched with its own read request.
        QCOMPARE(sentWith(*unit, CMD_READ_CONFIG).size(), 301);
    }

    void blockOfWrongLengthIsIgnored_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("one short") << kConfigSize - 1 << false;
        QTest::newRow("one long") << kConfigSize + 1 << false;
        QTest::newRow("exact") << kConfigSize << true;
    }
    // The buffer is fed straight into the transport's dataRecieved signal with no unit attached.
    // Only exactly kConfigSize bytes replace the live block and emit dspParaLoaded; any other size
    // leaves the block untouched.
    void blockOfWrongLengthIsIgnored()
    {
        QFETCH(int, size);
        QFETCH(bool, taken);
        disconnectedSession();
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        const QByteArray before = device->config().bytes();
        UCharBuffer data(size, 0x11);
        emit device->dataTransfer()->dataRecieved(CMD_READ_CONFIG, data);
        QCOMPARE(loaded.count(), taken ? 1 : 0);
        QCOMPARE(device->config().bytes() == before, !taken);
    }

    void outputRecordGoesOutByteForByte()
    {
        // Changing one channel's volume sends that channel's whole output record as a single
        // CMD_SET_OUTPUT packet.
        connectAndLoad();
        QVERIFY(device->writeChannelVolume(2, -6.5, false));
        pumpUntilIdle(*device);
        const QList<Sent> sent = sentPackets(*unit);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].cmd, CMD_SET_OUTPUT);
        // The 48-byte payload holds the channel word followed by the five output floats in block
        // order, and the rest stays zero. The on flag passed as false shows as 0 at offset 16.
        // Afterwards the unit's block and the session's block must match.
        UCharBuffer expected(48, 0);
        qToLittleEndian<qint32>(2, expected.data());
        qToLittleEndian<float>(-6.5f, expected.data() + 4);
        qToLittleEndian<float>(0.5f, expected.data() + 8);  // delay as loaded
        qToLittleEndian<float>(0.0f, expected.data() + 12); // phase
        qToLittleEndian<float>(0.0f, expected.data() + 16); // muted
        qToLittleEndian<float>(0.0f, expected.data() + 20); // bypass
        QCOMPARE(sent[0].payload, expected);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    void queueSendsInOrderOneAtATime()
    {
        // Writes go out one at a time, in the order they are queued.
        connectAndLoad();
        // A 15 ms reply latency gives a 1 ms timer time to queue more writes: two once the unit
        // has one packet, and one more once it has two, while sceneCommand is still waiting for
        // its own reply.
        unit->setReplyLatencyMs(15);
        // Edits keep arriving while the scene command waits: two while the
        // first write is out, one more while the scene command is out.
        int mostPending = 0;
        int stage = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            mostPending = qMax(mostPending, device->dataTransfer()->pendingRequestCount());
            // stage advances at each threshold, so each batch is queued only once.
            const int received = int(unit->receivedPackets().size());
            if (stage == 0 && received >= 1) {
                device->writeChannelDelay(1, 2.0);
                device->writeChannelDelay(2, 3.0);
                stage = 1;
            } else if (stage == 1 && received >= 2) {
                device->writeSource(3);
                stage = 2;
            }
        });
        sampler.start(1);

        QVERIFY(device->writeChannelDelay(0, 1.0));
        // sceneCommand does not return until the save is answered, and the timer keeps firing
        // meanwhile, which is how the later edits join the queue.
        QVERIFY(device->sceneCommand(DSPDevice::SceneSave, 4));
        QTRY_COMPARE(unit->receivedPackets().size(), 5);
        pumpUntilIdle(*device);
        sampler.stop();

        const QList<Sent> sent = sentPackets(*unit);
        QCOMPARE(sent.size(), 5);
        // The save, queued before the timer's edits, goes second; the delays for channels 1 and 2
        // and the source follow in call order.
        QCOMPARE(sent[0].cmd, CMD_SET_OUTPUT);
        QCOMPARE(sent[0].intAt(0), 0);
        QCOMPARE(sent[1].cmd, CMD_SCENE_SAVE);
        QCOMPARE(sent[1].intAt(0), 4);
        QCOMPARE(sent[2].intAt(0), 1);
        QCOMPARE(sent[3].intAt(0), 2);
        QCOMPARE(sent[4].cmd, CMD_SET_SOURCE);
        // At no time was more than one request outstanding in the transport.
        QCOMPARE(mostPending, 1);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
        // Saving to slot 4 also selects it.
        QCOMPARE(device->selectedSlot(), 4);
    }

    void skipRules_data()
    {
        // sentAfterTwo counts packets of cmd after the same edit is made twice. A count of 1 means
        // the second, identical edit was skipped because the stored value already matched; 2 means
        // this kind of write is always sent. volumeToggle changes the on flag between the two
        // calls, so both go out.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<CmdCode>("cmd");
        QTest::addColumn<int>("sentAfterTwo");
        QTest::newRow("same volume and on flag") << "volume" << CMD_SET_OUTPUT << 1;
        QTest::newRow("same volume, other on flag") << "volumeToggle" << CMD_SET_OUTPUT << 2;
        QTest::newRow("same delay") << "delay" << CMD_SET_OUTPUT << 1;
        QTest::newRow("same phase") << "phase" << CMD_SET_OUTPUT << 1;
        QTest::newRow("same bypass") << "bypass" << CMD_SET_OUTPUT << 1;
        QTest::newRow("same analog gain") << "gain" << CMD_SET_MIX_GAIN << 1;
        QTest::newRow("same main record") << "main" << CMD_SET_MAIN << 1;
        QTest::newRow("routing always") << "routing" << CMD_SET_MIX_ROUTING << 2;
        QTest::newRow("speaker type always") << "speaker" << CMD_SET_SPEAKER_TYPE << 2;
        QTest::newRow("source always") << "source" << CMD_SET_SOURCE << 2;
        QTest::newRow("band enable always") << "enable" << CMD_SET_EQ_BAND << 2;
    }
    void skipRules()
    {
        QFETCH(QString, edit);
        QFETCH(CmdCode, cmd);
        QFETCH(int, sentAfterTwo);
        connectAndLoad();
        const QMap<QString, std::function<void(int)>> edits {
            { "volume", [&](int) { device->writeChannelVolume(1, -9.0, true); } },
            { "volumeToggle", [&](int i) { device->writeChannelVolume(1, -9.0, i == 0); } },
            { "delay", [&](int) { device->writeChannelDelay(1, 4.5); } },
            { "phase", [&](int) { device->writeChannelPhase(1, 180.0); } },
            { "bypass", [&](int) { device->writeEqBypass(1, true); } },
            { "gain", [&](int) { device->writeMixGain(1, 3, -4.0); } },
            { "main", [&](int) { device->writeMain(0.0, -12.0, false, true); } },
            { "routing", [&](int) { device->writeMixRouting(1, 0x5); } },
            { "speaker", [&](int) { device->writeSpeakerType(1, 4, 0); } },
            { "source", [&](int) { device->writeSource(2); } },
            { "enable", [&](int) { device->writeBandEnable(1, 4, 0.0); } },
        };
        // The first write goes out before the second is made: two writes of
        // one record still waiting in the queue would be sent as one.
        edits[edit](0);
        pumpUntilIdle(*device);
        edits[edit](1);
        pumpUntilIdle(*device);
        QCOMPARE(sentWith(*unit, cmd).size(), sentAfterTwo);
        // Whether sent or skipped, the unit's block must end equal to the session's.
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    void mixWritesFollowTheSource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("input");
        QTest::newRow("LOW IN, input 5") << 1 << 5;
        QTest::newRow("BT, left (even input)") << 2 << 4;
        QTest::newRow("SPDIF, right (odd input)") << 3 << 1;
        QTest::newRow("COAX, right") << 4 << 7;
    }
    // For analog sources the routing bit is the input. For a digital source it is bit 2 × source +
    // input % 2, so the input only picks a side: SPDIF, source 3, with input 1 sets bit 7.
    void mixWritesFollowTheSource()
    {
        QFETCH(int, source);
        QFETCH(int, input);
        connectAndLoad();
        // The source is written first, because mix writes use the source stored in the block.
        QVERIFY(device->writeSource(source));
        QVERIFY(device->writeMixGain(6, input, -7.5));
        const int routing = source < 2 ? (1 << input) : (1 << (2 * source + input % 2));
        QVERIFY(device->writeMixRouting(6, routing));
        pumpUntilIdle(*device);

        // The gain packet holds the channel at 0, the input at 8, the gain at 12 and the source at
        // 20. The routing packet holds its mask at 4 and the source at 20.
        const Sent gain = sentWith(*unit, CMD_SET_MIX_GAIN).value(0);
        QCOMPARE(gain.intAt(0), 6);
        QCOMPARE(gain.intAt(8), input);
        QCOMPARE(gain.floatAt(12), -7.5f);
        QCOMPARE(gain.intAt(20), source);
        const Sent route = sentWith(*unit, CMD_SET_MIX_ROUTING).value(0);
        QCOMPARE(route.intAt(4), routing);
        QCOMPARE(route.intAt(20), source);

        const DspConfig &live = device->config();
        if (source < 2) {
            QCOMPARE(live.analogGain(6, source, input), -7.5f);
            for (int i = 0; i < 8; ++i)
                QCOMPARE(live.analogRouted(6, source, i), i == input ? 1.0f : 0.0f);
        } else {
            // A digital gain lands on one side of the source's stereo entry. The other side keeps
            // the -15 default, and routing switches to the chosen side alone.
            const StereoMix mix = live.digitalMix(6, source - 2);
            QCOMPARE(input % 2 == 0 ? mix.gainL : mix.gainR, -7.5f);
            QCOMPARE(input % 2 == 0 ? mix.gainR : mix.gainL, -15.0f);
            QCOMPARE(mix.routedL, input % 2 == 0 ? 1.0f : 0.0f);
            QCOMPARE(mix.routedR, input % 2 == 0 ? 0.0f : 1.0f);
        }
        QCOMPARE(unit->config().bytes(), live.bytes());
    }

    void bandWrites_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<CmdCode>("cmd");
        // Band values as sent, then as stored afterwards: enable, freq, gain, q.
        QTest::addColumn<QList<float>>("sent");
        QTest::addColumn<QList<float>>("stored");
        // q is the default band Q; xq is the Butterworth crossover Q that the high-pass and
        // low-pass start with.
        const float q = 5.8f;
        const float xq = 0.70710677f;
        // On a bypassed channel, frequency, band and full-band edits are refused, store nothing
        // and send nothing; only the enable goes through.
        QTest::newRow("freq on a bypassed channel") << "bypassFreq" << false << CmdCode(0) << QList<float>()
                                                    << QList<float> { 1, 100, 0, q };
        QTest::newRow("band on a bypassed channel") << "bypassBand" << false << CmdCode(0) << QList<float>()
                                                    << QList<float> { 1, 100, 0, q };
        QTest::newRow("full band on a bypassed channel") << "bypassFull" << false << CmdCode(0) << QList<float>()
                                                         << QList<float> { 1, 100, 0, q };
        QTest::newRow("enable on a bypassed channel") << "bypassEnable" << true << CMD_SET_EQ_BAND
                                                      << QList<float> { 0, 100, 0, q }
                                                      << QList<float> { 0, 100, 0, q };
        // For a band switched off, a frequency or kind change is sent with enable 1, but the
        // stored enable stays 0.
        QTest::newRow("freq of a switched-off band") << "offFreq" << true << CMD_SET_EQ_BAND
                                                     << QList<float> { 1, 1200, 0, q }
                                                     << QList<float> { 0, 1200, 0, q };
        QTest::newRow("kind of a switched-off band") << "offKind" << true << CMD_SET_EQ_BAND
                                                     << QList<float> { 1, 100, 0, q }
                                                     << QList<float> { 0, 100, 0, q };
        // writeBand with its last argument true stores and sends the band and switches it on; with
        // false it only stores it.
        QTest::newRow("band switches it on") << "offBand" << true << CMD_SET_EQ_BAND
                                             << QList<float> { 1, 1500, 6, 2 } << QList<float> { 1, 1500, 6, 2 };
        QTest::newRow("band without sending") << "offBandQuiet" << true << CmdCode(0) << QList<float>()
                                              << QList<float> { 1, 1500, 6, 2 };
        QTest::newRow("full band keeps the given enable") << "offFull" << true << CMD_SET_EQ_BAND
                                                          << QList<float> { 0, 900, -4, 3 }
                                                          << QList<float> { 0, 900, -4, 3 };
        // The high-pass keeps the slope 2 set below as its enable and is sent and stored with gain
        // -3.
        QTest::newRow("high-pass freq keeps slope, gain -3") << "hpFreq" << true << CMD_SET_HIGH_PASS
                                                             << QList<float> { 2, 80, -3, xq }
                                                             << QList<float> { 2, 80, -3, xq };
        // The low-pass takes frequency and Q from the call but sends and stores gain -3 in place
        // of 6, and its enable stays 0.
        QTest::newRow("low-pass band ignores the gain") << "lpBand" << true << CMD_SET_LOW_PASS
                                                        << QList<float> { 0, 5000, -3, 0.7330068f }
                                                        << QList<float> { 0, 5000, -3, 0.7330068f };
        QTest::newRow("low-pass slope") << "lpEnable" << true << CMD_SET_LOW_PASS
                                        << QList<float> { 4, 20000, -3, xq } << QList<float> { 4, 20000, -3, xq };
    }
    void bandWrites()
    {
        QFETCH(QString, edit);
        QFETCH(bool, accepted);
        QFETCH(CmdCode, cmd);
        QFETCH(QList<float>, sent);
        QFETCH(QList<float>, stored);
        connectAndLoad();
        // Channel 1: band 7 at 100 Hz; channel 2 bypassed; the high-pass of
        // channel 1 at slope 2 (12 dB per octave).
        const int eqBand = 7;
        device->writeBandFull(1, eqBand, 100, 0.0, 5.8, 1.0);
        device->writeBandFull(2, eqBand, 100, 0.0, 5.8, 1.0);
        device->writeEqBypass(2, true);
        device->writeBandEnable(1, kBandHighPass, 2.0);
        if (edit.startsWith(QLatin1String("off")))
            device->writeBandEnable(1, eqBand, 0.0);
        pumpUntilIdle(*device);
        // Packets from the setup are dropped, so only the edit under test is counted.
        unit->clearReceivedPackets();

        // Rows that act on channel 2 or on a crossover band reassign channel or band inside the
        // call, so the checks below use the values actually edited.
        int channel = 1;
        int band = eqBand;
        bool result = false;
        if (edit == QLatin1String("bypassFreq"))
            result = device->writeBandFreq(channel = 2, band, 1000);
        else if (edit == QLatin1String("bypassBand"))
            result = device->writeBand(channel = 2, band, 1000, 3.0, 2.0, true);
        else if (edit == QLatin1String("bypassFull"))
            result = device->writeBandFull(channel = 2, band, 1000, 3.0, 2.0, 1.0);
        else if (edit == QLatin1String("bypassEnable"))
            result = device->writeBandEnable(channel = 2, band, 0.0);
        else if (edit == QLatin1String("offFreq"))
            result = device->writeBandFreq(channel, band, 1200);
        else if (edit == QLatin1String("offKind"))
            result = device->writeBandKind(channel, band, 0);
        else if (edit == QLatin1String("offBand"))
            result = device->writeBand(channel, band, 1500, 6.0, 2.0, true);
        else if (edit == QLatin1String("offBandQuiet"))
            result = device->writeBand(channel, band, 1500, 6.0, 2.0, false);
        else if (edit == QLatin1String("offFull"))
            result = device->writeBandFull(channel, band, 900, -4.0, 3.0, 0.0);
        else if (edit == QLatin1String("hpFreq"))
            result = device->writeBandFreq(channel, band = kBandHighPass, 80);
        else if (edit == QLatin1String("lpBand"))
            result = device->writeBand(channel, band = kBandLowPass, 5000, 6.0, 0.7330068, true);
        else if (edit == QLatin1String("lpEnable"))
            result = device->writeBandEnable(channel, band = kBandLowPass, 4.0);
        QCOMPARE(result, accepted);
        pumpUntilIdle(*device);

        const QList<Sent> packets = sentPackets(*unit);
        QCOMPARE(packets.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(packets[0].cmd, cmd);
            QCOMPARE(packets[0].intAt(0), channel);
            QCOMPARE(packets[0].intAt(4), band);
            // Word 8 is always 0, and the kind word at 32 must equal what the session stores
            // afterwards.
            QCOMPARE(packets[0].intAt(8), 0);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(packets[0].floatAt(16 + 4 * i), sent[i]);
            QCOMPARE(packets[0].floatAt(32), device->config().band(channel, band).kind);
        }
        const EqBand now = device->config().band(channel, band);
        QCOMPARE(QList<float>({ now.enable, now.freq, now.gain, now.q }), stored);
    }

    void outOfRangeIsRefusedWithoutSending_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("channel -1") << "channelLow";
        QTest::newRow("channel 12") << "channelHigh";
        QTest::newRow("channel beyond the family") << "channelFamily";
        QTest::newRow("input 8") << "input";
        QTest::newRow("band 33") << "band";
        QTest::newRow("source 5") << "source";
        QTest::newRow("mix with a stored source out of range") << "storedSource";
        QTest::newRow("slot 10") << "slot";
        QTest::newRow("current slot -1") << "currentSlot";
        QTest::newRow("unknown scene operation") << "operation";
        QTest::newRow("scene data of 11907 bytes") << "sceneSize";
    }
    // Every row makes one bad call. It must return false and send nothing, and, apart from
    // storedSource, leave the block as it was.
    void outOfRangeIsRefusedWithoutSending()
    {
        QFETCH(QString, edit);
        connectAndLoad();
        const QByteArray before = device->config().bytes();
        bool result = true;
        if (edit == QLatin1String("channelLow"))
            result = device->writeChannelVolume(-1, -3.0, true);
        else if (edit == QLatin1String("channelHigh"))
            result = device->writeSpeakerType(12, 1, 0);
        else if (edit == QLatin1String("channelFamily")) {
            // Family 0 has 6 outputs, so channel 6 is inside the block but beyond the family.
            // Family 5 is restored at once, because every test shares the registry.
            DevManager::instance()->setFamily(0); // 6 outputs
            result = device->writeChannelDelay(6, 2.0);
            DevManager::instance()->setFamily(5);
        } else if (edit == QLatin1String("input"))
            result = device->writeMixGain(0, 8, -3.0);
        else if (edit == QLatin1String("band"))
            result = device->writeBandEnable(0, 33, 1.0);
        else if (edit == QLatin1String("source"))
            result = device->writeSource(5);
        else if (edit == QLatin1String("storedSource")) {
            DspConfig block = distinctBlock(0x1, 0);
            // A stored source of 7 makes both mix writes refuse, since they take the source from
            // the block. This row reloads, so it compares against the new block rather than the
            // one saved before.
            block.setSource(7);
            connectAndLoad(block);
            result = device->writeMixGain(0, 1, -3.0) || device->writeMixRouting(0, 1);
            QCOMPARE(device->config().bytes(), block.bytes());
        } else if (edit == QLatin1String("slot"))
            result = device->sceneCommand(DSPDevice::SceneSave, 10);
        else if (edit == QLatin1String("currentSlot"))
            result = device->setCurrentScene(-1);
        else if (edit == QLatin1String("operation"))
            result = device->sceneCommand(3, 1);
        else if (edit == QLatin1String("sceneSize"))
            result = device->writeSceneData(UCharBuffer(kSceneDataSize - 1, 0), 2);
        QVERIFY(!result);
        pumpUntilIdle(*device);
        QCOMPARE(unit->receivedPackets().size(), 0);
        if (edit != QLatin1String("storedSource"))
            QCOMPARE(device->config().bytes(), before);
    }

    void offlineWritesChangeTheLiveBlockOnly()
    {
        // Without a unit, an edit still changes the live block and reports success, but nothing is
        // queued. Direct sends and scene commands fail, and none of them shows a notice.
        disconnectedSession();
        QVERIFY(device->writeChannelVolume(0, -20.0, true));
        QCOMPARE(device->config().volume(0), -20.0f);
        QCOMPARE(device->queuedWrites(), 0);
        QVERIFY(!device->queueWriteAndWait(CMD_SET_SOURCE, nullptr, 0));
        QVERIFY(!device->sceneCommand(DSPDevice::SceneRecall, 1));
        QVERIFY(ui->notices.isEmpty());
    }

    void deletingTheCurrentScene_data()
    {
        // mask lists the slots in use before the delete. Deleting the current scene makes the
        // lowest slot still in use current, and that slot is then set and recalled. For 0x94,
        // slots 2, 4 and 7, deleting 4 leaves 0x84 and picks 2. With no slot left, or when another
        // slot is deleted, only the delete is sent and the current scene stays.
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("newCurrent");
        QTest::addColumn<QList<CmdCode>>("codes");
        const QList<CmdCode> replaced { CMD_SCENE_DELETE, CMD_SET_CURRENT_SCENE, CMD_SCENE_RECALL };
        QTest::newRow("slots 2 and 7 left: the lower one") << 0x94u << 4 << 4 << 2 << replaced;
        QTest::newRow("only slot 7 left") << 0x90u << 4 << 4 << 7 << replaced;
        QTest::newRow("no slot left") << 0x10u << 4 << 4 << 4 << QList<CmdCode> { CMD_SCENE_DELETE };
        QTest::newRow("not the current one") << 0x94u << 4 << 7 << 4 << QList<CmdCode> { CMD_SCENE_DELETE };
    }
    void deletingTheCurrentScene()
    {
        QFETCH(quint32, mask);
        QFETCH(int, current);
        QFETCH(int, deleted);
        QFETCH(int, newCurrent);
        QFETCH(QList<CmdCode>, codes);
        QMap<int, QByteArray> slotData;
        for (int slot = 0; slot < kSceneSlotCount; ++slot)
            if (mask & (1u << slot))
                slotData.insert(slot, pattern(kSceneDataSize, slot));
        // Only the slots in the mask get data, each its own pattern.
        connectAndLoad(distinctBlock(mask, current), slotData);
        device->setSelectedSlot(deleted);
        QCOMPARE(device->selectedSlot(), deleted);
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);

        QVERIFY(device->sceneCommand(DSPDevice::SceneDelete, deleted));
        // These hold as soon as sceneCommand returns.
        QCOMPARE(device->config().sceneMask(), mask & ~(1u << deleted));
        QCOMPARE(device->config().currentScene(), newCurrent);
        QCOMPARE(device->usedSceneSlots()[deleted], false);
        const bool replaced = codes.size() > 1;
        // The selected slot follows the replacement, or becomes -1 when nothing is recalled.
        QCOMPARE(device->selectedSlot(), replaced ? newCurrent : -1);
        // Until the recalled scene has been read, the screen may show the
        // deleted one's values: the session says a load is due.
        QCOMPARE(device->isLoadingParameters(), replaced);
        pumpUntilIdle(*device);
        QCOMPARE(sentCodes(*unit), codes);
        if (replaced) {
            const QList<Sent> packets = sentPackets(*unit);
            QCOMPARE(packets[1].intAt(0), newCurrent);
            QCOMPARE(packets[2].intAt(0), newCurrent);
            // The parameters of the recalled scene are read a second later.
            QVERIFY(loaded.wait(kLoadWaitMs));
            QCOMPARE(device->config().bytes(), unit->config().bytes());
        }
        QCOMPARE(unit->currentScene(), newCurrent);
    }

    void sceneDataOfTheLiveBlock()
    {
        // Slot -1 means the live block. Reading returns its scene range; writing replaces that
        // range locally, keeps unit-wide words such as mainVolume, emits dspParaLoaded once and
        // sends nothing to the unit.
        connectAndLoad();
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        UCharBuffer buffer;
        QVERIFY(device->readSceneData(buffer, -1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.constData()), int(buffer.size())),
                 device->config().sceneData());

        const QByteArray scene = pattern(kSceneDataSize, 3);
        const float mainVolume = device->config().mainVolume();
        QVERIFY(device->writeSceneData(toBuffer(scene), -1));
        QCOMPARE(device->config().sceneData(), scene);
        QCOMPARE(device->config().mainVolume(), mainVolume);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(unit->receivedPackets().size(), 0);
    }

    void sceneDataOfASlot()
    {
        const QByteArray stored = pattern(kSceneDataSize, 11);
        // Mask 0x9 marks slots 0 and 3 as used, and slot 3 holds the stored pattern.
        connectAndLoad(distinctBlock(0x9, 0), { { 3, stored } });

        UCharBuffer buffer;
        QVERIFY(device->readSceneData(buffer, 3));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.constData()), int(buffer.size())), stored);
        // Reading a slot selects it on the unit first; the progress box then ends at 100% and
        // closes after 1000 ms.
        QCOMPARE(sentCodes(*unit).first(), CMD_SCENE_SELECT);
        QCOMPARE(sentPackets(*unit).first().intAt(0), 3);
        QCOMPARE(ui->lastText(), QStringLiteral("Reading ... 100%"));
        QCOMPARE(ui->closeLaterCalls, QList<int>({ 1000 }));

        ui->clear();
        unit->clearReceivedPackets();
        const QByteArray written = pattern(kSceneDataSize, 29);
        // Writing goes to the unit's slot 6 and marks it used; its box closes after 2000 ms.
        QVERIFY(device->writeSceneData(toBuffer(written), 6));
        QCOMPARE(unit->sceneSlot(6), written);
        QVERIFY(device->usedSceneSlots()[6]);
        QCOMPARE(sentPackets(*unit).first().intAt(0), 6);
        QCOMPARE(ui->lastText(), QStringLiteral("Writing ... 100%"));
        QCOMPARE(ui->closeLaterCalls, QList<int>({ 2000 }));
    }

    void sceneDataWithoutUnit()
    {
        disconnectedSession();
        UCharBuffer buffer;
        // The read fails but still sizes the buffer to kSceneDataSize. Across both calls, the only
        // notice shown is the send failure.
        QVERIFY(!device->readSceneData(buffer, 2));
        QCOMPARE(int(buffer.size()), kSceneDataSize);
        QVERIFY(!device->writeSceneData(UCharBuffer(kSceneDataSize, 1), 2));
        QCOMPARE(ui->noticeTexts(), QStringList({ QStringLiteral("Send request failed !") }));
    }

    void factoryReset_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    void factoryReset()
    {
        // The question is always asked first. A declined reset sends nothing and shows no notice.
        QFETCH(bool, answer);
        connectAndLoad(distinctBlock(0x9, 3));
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        ui->answers.enqueue(answer);
        QCOMPARE(device->factoryReset(), answer);
        QCOMPARE(ui->questions,
                 QStringList({ QStringLiteral("The device will be restored to the factory settings and all "
                                              "configurations will be erased. A backup of the settings and of every "
                                              "memory is kept first. Do you want to continue?") }));
        if (!answer) {
            QCOMPARE(unit->receivedPackets().size(), 0);
            QVERIFY(ui->notices.isEmpty());
            return;
        }
        // When confirmed, a waiting notice without a button is followed by a success notice with
        // one, and the reset is followed by a recall of scene 0.
        QCOMPARE(ui->notices.size(), 2);
        QCOMPARE(ui->notices[0].text, QStringLiteral("Factory resetting, please wait ..."));
        QVERIFY(!ui->notices[0].withButton);
        QCOMPARE(ui->notices[1].text, QStringLiteral("Factory reset success !"));
        QVERIFY(ui->notices[1].withButton);
        QCOMPARE(sentCodes(*unit).mid(0, 2), QList<CmdCode>({ CMD_FACTORY_RESET, CMD_SCENE_RECALL }));
        QCOMPARE(sentPackets(*unit)[1].intAt(0), 0);
        QVERIFY(loaded.wait(kLoadWaitMs));
        QCOMPARE(device->config().bytes(), unit->config().bytes());
        // Channel 0's volume was -1 in distinctBlock; 0 shows that the unit's reset block was
        // loaded.
        QCOMPARE(device->config().volume(0), 0.0f);
        QCOMPARE(device->selectedSlot(), 0);
    }

    void unitThatStopsAnsweringFailsTheCaller()
    {
        // While the unit is silent, the reset fails with a notice. Once it answers again, a scene
        // command succeeds on the same session, with no reconnect.
        connectAndLoad();
        unit->setAnswering(false);
        ui->answers.enqueue(true);
        QVERIFY(!device->factoryReset());
        QCOMPARE(ui->noticeTexts(), QStringList({ QStringLiteral("Factory reset failed !") }));
        // The first try and two resends.
        QCOMPARE(sentCodes(*unit), QList<CmdCode>({ CMD_FACTORY_RESET, CMD_FACTORY_RESET, CMD_FACTORY_RESET }));
        unit->setAnswering(true);
        QVERIFY(device->sceneCommand(DSPDevice::SceneRecall, 0));
    }

    void unplugDuringAWaitingSceneCommand()
    {
        connectAndLoad();
        // With 300 ms of reply latency, the delay write is still in flight when the unit is pulled
        // out 50 ms later.
        unit->setReplyLatencyMs(300);
        QSignalSpy state(device.get(), &DSPDevice::connectStateChanged);
        // A job in flight and the scene command queued behind it.
        QVERIFY(device->writeChannelDelay(0, 2.0));
        QTimer::singleShot(50, unit.get(), &VirtualUnit::pullOut);
        // Were queued jobs kept, only a later unit and a later write would
        // ever send them.
        bool replugged = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, this, [&] {
            replugged = true;
            unit->plugIn();
            QTest::qWait(200);
            device->writeMixRouting(0, 1);
        });
        // The rescue would plug the unit back in and send another write after six seconds. The
        // checks require sceneCommand to return false before that, so the pull-out itself must
        // fail the waiting command and empty the queue.
        rescue.start(6000);
        const bool result = device->sceneCommand(DSPDevice::SceneSave, 5);
        rescue.stop();
        QVERIFY(!result);
        QVERIFY(!replugged);
        QVERIFY(!device->isConnected());
        QCOMPARE(device->queuedWrites(), 0);
        // One connectStateChanged for the pull-out; the plug-in below gives the second.
        QCOMPARE(state.count(), 1);
        QCOMPARE(ui->lastText(), QStringLiteral("Device disconnected, waiting connect ..."));
        QVERIFY(ui->notices.last().withButton);
        // The save never reached the unit, so slot 5 stays unused.
        QVERIFY(!device->usedSceneSlots()[5]);
        // The stored value stays, though it never reached the unit.
        QCOMPARE(device->config().delay(0), 2.0f);

        // Plugged in again: the notice goes and the parameters are read anew.
        unit->setReplyLatencyMs(0);
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        unit->plugIn();
        QVERIFY(loaded.wait(kLoadWaitMs));
        QVERIFY(device->isConnected());
        QCOMPARE(state.count(), 2);
        // Plugging back in does not call dismiss again; the count stays at one.
        QCOMPARE(ui->dismissCalls, 1);
        QCOMPARE(device->config().bytes(), unit->config().bytes());
    }

    void microphoneSpectrum()
    {
        // The unit's 32 level bytes become 64 percent values. Byte k goes to index 2k as byte /
        // 255 × 100, so byte 1 = 8 gives mic[2] and byte 31 = 255 gives 100. Each odd index is the
        // mean of its two neighbours, and the last one, 63, averages 61 and 62.
        connectAndLoad();
        QByteArray levels(32, '\0');
        for (int k = 0; k < 32; ++k)
            levels[k] = char(k * 8);
        levels[31] = char(255);
        unit->setMicLevels(levels);
        QSignalSpy spectrum(device.get(), &DSPDevice::micSpectrumChanged);
        // readMicAmps is called by name through the meta-object, so the call fails unless it is a
        // slot or invokable.
        QVERIFY(QMetaObject::invokeMethod(device.get(), "readMicAmps"));
        QVERIFY(spectrum.wait(kLoadWaitMs));
        const QVector<double> &mic = device->micLevels();
        QCOMPARE(mic.size(), 64);
        QCOMPARE(mic[0], 0.0);
        QCOMPARE(mic[2], double(8.0f / 255.0f * 100.0f));
        QCOMPARE(mic[1], mic[2] / 2);
        QCOMPARE(mic[62], 100.0);
        QCOMPARE(mic[61], (mic[60] + mic[62]) / 2);
        QCOMPARE(mic[63], (mic[61] + mic[62]) / 2);
    }
};

QTEST_GUILESS_MAIN(TestDspDevice)
#include "tst_core_dspdevice.moc"
