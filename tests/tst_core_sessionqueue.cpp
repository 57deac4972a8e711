// The session's write queue against the virtual unit, through the real
// transport: waited calls from nested event loops, scene transfers that
// nothing can split, writes of one record merged while they wait, edits
// made during a parameter load, and writes the unit never acknowledged.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include <QtEndian>
#include "link/payloads.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/sentpackets.h"

using namespace DspLayout;

using namespace SentPackets;

namespace {
constexpr int kLoadWaitMs = 20000;
// Long enough for three time-outs of a write.
constexpr int kFailWaitMs = 8000;

QByteArray bytesOf(const UCharBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.constData()), int(buffer.size()));
}

// A block whose values differ from the defaults and from every edit below.
DspConfig unitBlock()
{
    DspConfig block;
    makeDefaultConfig(block, kChannelCount, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        block.setVolume(ch, -2.0f - ch);
        block.setBand(ch, 3, EqBand { 1.0f, 900.0f + ch, 2.5f, 1.5f, 0.0f });
    }
    block.setSceneMask(0x3f);
    block.setCurrentScene(0);
    block.setSource(0);
    return block;
}

// Runs `action` once from the event loop when `ready` first holds.
class Trigger : public QObject
{
public:
    Trigger(std::function<bool()> ready, std::function<void()> action)
        : ready(std::move(ready))
        , action(std::move(action))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            if (!fired && this->ready()) {
                fired = true;
                timer.stop();
                this->action();
            }
        });
        timer.start(1);
    }
    bool fired = false;

private:
    QTimer timer;
    std::function<bool()> ready;
    std::function<void()> action;
};
} // namespace

class TestSessionQueue : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ScriptedSessionUi> ui;
    std::unique_ptr<VirtualUnit> unit;
    std::unique_ptr<DSPDevice> device;
    std::unique_ptr<DataManager> model;

    void pumpUntilIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(device->queuedWrites() == 0 && device->dataTransfer()->pendingRequestCount() == 0,
                                 kLoadWaitMs);
    }

    // A connected session that has just loaded unitBlock(); the unit's slots
    // 0 … 5 hold distinct scenes. The session of the previous test is reused
    // while it is connected.
    void connectAndLoad(int latencyMs = 0)
    {
        if (!device || !device->isConnected()) {
            model.reset();
            device.reset();
            unit = std::make_unique<VirtualUnit>();
            unit->attach();
            device = std::make_unique<DSPDevice>();
            model = std::make_unique<DataManager>(device.get());
        }
        unit->clearFaults();
        unit->setReplyLatencyMs(0);
        for (int slot = 0; slot < kSceneSlotCount; ++slot)
            unit->setSceneSlot(slot, pattern(kSceneDataSize, slot));
        unit->setConfig(unitBlock());
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        device->loadDspConfigs();
        QVERIFY(loaded.wait(kLoadWaitMs));
        pumpUntilIdle();
        QCOMPARE(device->config().bytes(), unitBlock().bytes());
        QCOMPARE(device->notOnUnitCount(), 0);
        unit->clearReceivedPackets();
        unit->setReplyLatencyMs(latencyMs);
        ui->clear();
    }

private slots:
    void initTestCase()
    {
        // The unit's settle times and the load delay shrink to a hundredth.
        WaitScale::setFactor(0.01);
        new DevManager(this);
    }

    void init()
    {
        ui = std::make_unique<ScriptedSessionUi>();
    }

    void cleanup()
    {
        ui.reset();
    }

    void cleanupTestCase()
    {
        model.reset();
        device.reset();
        unit.reset();
    }

    // "Reset All EQ" queues a write per band of every channel; a scene save
    // made from an event while they go out, and a slot read made from an
    // event inside the save's wait, both return and nothing is lost.
    void waitedCallsFromNestedEventsDuringALongQueue()
    {
        connectAndLoad(1);
        const int bands = DevManager::instance()->outputCount() * kEqBandCount;
        bool saved = false;
        bool read = false;
        bool readReturned = false;
        UCharBuffer slot4;
        bool saveReturned = false;
        Trigger outer([&] { return countOf(*unit, CMD_SET_EQ_BAND) >= 20; },
                      [&] {
                          saved = device->sceneCommand(DSPDevice::SceneSave, 2);
                          saveReturned = true;
                      });
        bool nested = false;
        Trigger inner([&] { return outer.fired && countOf(*unit, CMD_SET_EQ_BAND) >= 40; },
                      [&] {
                          nested = !saveReturned;
                          read = device->readSceneData(slot4, 4);
                          readReturned = true;
                      });
        // A queue that can no longer move would hold every caller for good;
        // pulling the unit out then ends them, and the checks below fail.
        QTimer rescue;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, unit.get(), &VirtualUnit::pullOut);
        rescue.start(15000);

        model->resetAllEq();
        QTRY_VERIFY_WITH_TIMEOUT(saveReturned && readReturned && device->queuedWrites() == 0, 20000);
        rescue.stop();
        QVERIFY(nested);
        QVERIFY(saved);
        QVERIFY(read);
        QCOMPARE(bytesOf(slot4), pattern(kSceneDataSize, 4));
        pumpUntilIdle();
        QCOMPARE(countOf(*unit, CMD_SET_EQ_BAND), bands);
        // Queued after every band write, each goes out after them.
        const QList<Sent> sent = sentPackets(*unit);
        int lastBand = -1;
        for (int i = 0; i < sent.size(); ++i)
            if (sent[i].cmd == CMD_SET_EQ_BAND)
                lastBand = i;
        QCOMPARE(sent[lastBand + 1].cmd, CMD_SCENE_SAVE);
        QCOMPARE(sent[lastBand + 2].cmd, CMD_SCENE_SELECT);
        QCOMPARE(sent[lastBand + 2].intAt(0), 4);
        QCOMPARE(unit->currentScene(), 2);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // A second scene transfer started from an event inside the first one's
    // wait goes to its own slot, after the first has ended.
    void nestedSceneTransfersKeepTheirSlots_data()
    {
        QTest::addColumn<bool>("outerWrites");
        QTest::addColumn<double>("waitScale");
        // Either way the unit is given 10 ms to settle after the select.
        QTest::newRow("read inside a read") << false << 0.01;
        QTest::newRow("read inside a write") << true << 1.0;
    }
    void nestedSceneTransfersKeepTheirSlots()
    {
        QFETCH(bool, outerWrites);
        QFETCH(double, waitScale);
        connectAndLoad(2);
        WaitScale::setFactor(waitScale);
        const QByteArray written = pattern(kSceneDataSize, 77);
        UCharBuffer inner;
        bool innerOk = false;
        bool outerReturned = false;
        bool firedInside = false;
        // Once the outer transfer's select is acknowledged, while the unit
        // is given its time to settle.
        Trigger nested([&] { return countOf(*unit, CMD_SCENE_SELECT) == 1
                                    && device->dataTransfer()->pendingRequestCount() == 0; },
                       [&] {
                           firedInside = !outerReturned;
                           innerOk = device->readSceneData(inner, 2);
                       });
        bool outerOk = false;
        UCharBuffer outer;
        if (outerWrites)
            outerOk = device->writeSceneData(UCharBuffer(written.cbegin(), written.cend()), 5);
        else
            outerOk = device->readSceneData(outer, 1);
        outerReturned = true;
        WaitScale::setFactor(0.01);
        QTRY_VERIFY(nested.fired);
        QVERIFY(firedInside);
        QVERIFY(outerOk);
        QVERIFY(innerOk);
        QCOMPARE(bytesOf(inner), pattern(kSceneDataSize, 2));
        if (outerWrites) {
            QCOMPARE(unit->sceneSlot(5), written);
            QCOMPARE(unit->sceneSlot(2), pattern(kSceneDataSize, 2));
        } else {
            QCOMPARE(bytesOf(outer), pattern(kSceneDataSize, 1));
        }
        const QList<Sent> selects = sentWith(*unit, CMD_SCENE_SELECT);
        QCOMPARE(selects.size(), 2);
        QCOMPARE(selects[0].intAt(0), outerWrites ? 5 : 1);
        QCOMPARE(selects[1].intAt(0), 2);
    }

    // An edit made while the block is being read shows on screen once the
    // load ends, whether its chunk was read before or after the edit, and the
    // unit holds it too.
    void editDuringALoadSurvives_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("band");
        QTest::newRow("volume of a chunk already read") << 0 << false;
        QTest::newRow("volume of a chunk still to come") << 11 << false;
        QTest::newRow("band of a chunk already read") << 1 << true;
    }
    void editDuringALoadSurvives()
    {
        QFETCH(int, channel);
        QFETCH(bool, band);
        connectAndLoad(1);
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        Trigger edit([&] { return countOf(*unit, CMD_READ_CONFIG) >= 100; },
                     [&] {
                         if (band)
                             device->writeBand(channel, 3, 2000, -4.0, 2.0, true);
                         else
                             model->setChannelVolume(channel, -17.0, true);
                     });
        device->loadDspConfigs();
        QVERIFY(loaded.wait(kLoadWaitMs));
        QVERIFY(edit.fired);
        pumpUntilIdle();
        if (band) {
            QCOMPARE(model->bandFreq(channel, 3), 2000);
            QCOMPARE(model->bandGain(channel, 3), -4.0);
            QCOMPARE(unit->config().band(channel, 3).gain, -4.0f);
        } else {
            QCOMPARE(model->channelVolume(channel), -17.0);
            QCOMPARE(unit->config().volume(channel), -17.0f);
        }
        // Nothing else of the unit's block was overwritten.
        QCOMPARE(device->config().bytes(), unit->config().bytes());
    }

    // Edits of one record while its write is on its way merge into one
    // waiting write; other records keep their places, and a waited write
    // of the same record is neither merged nor passed.
    void burstOnOneRecordSendsTheFirstAndTheLastValue()
    {
        connectAndLoad(20);
        QVERIFY(device->writeChannelVolume(0, -1.0, true));
        QTRY_COMPARE(unit->receivedPackets().size(), 1);
        device->writeChannelVolume(0, -2.0, true);
        device->writeChannelVolume(1, -10.0, true);
        device->writeChannelVolume(0, -3.0, true);
        QTimer::singleShot(0, this, [&] {
            for (double volume = -4.0; volume >= -9.0; volume -= 1.0)
                device->writeChannelVolume(0, volume, true);
        });
        const UCharBuffer waited = outputPayload(0, -20.0, 0.0, 0.0, 1.0, 0.0);
        QVERIFY(device->queueWriteAndWait(CMD_SET_OUTPUT, waited.constData(), int(waited.size())));
        pumpUntilIdle();

        const QList<Sent> sent = sentPackets(*unit);
        QList<QPair<int, float>> volumes;
        for (const Sent &packet : sent) {
            QCOMPARE(packet.cmd, CMD_SET_OUTPUT);
            volumes.append({ packet.intAt(0), packet.floatAt(4) });
        }
        const QList<QPair<int, float>> expected {
            { 0, -1.0f }, { 0, -3.0f }, { 1, -10.0f }, { 0, -20.0f }, { 0, -9.0f },
        };
        QCOMPARE(volumes, expected);
        QCOMPARE(device->config().volume(0), -9.0f);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // A write whose acknowledgement never comes marks its record; the next
    // exchange the unit answers sends the record's value again, and a load
    // of the unit's block clears the mark as well.
    void unacknowledgedWriteIsMarkedUntilTheUnitHasIt_data()
    {
        QTest::addColumn<bool>("byLoad");
        QTest::newRow("next answered write resends it") << false;
        QTest::newRow("load clears it") << true;
    }
    void unacknowledgedWriteIsMarkedUntilTheUnitHasIt()
    {
        QFETCH(bool, byLoad);
        connectAndLoad();
        QSignalSpy count(device.get(), &DSPDevice::notOnUnitCountChanged);
        const int first = unit->packetsReceived() + 1;
        unit->dropReplies({ first, first + 1, first + 2 });
        QVERIFY(device->writeChannelVolume(2, -12.0, true));
        QTRY_COMPARE_WITH_TIMEOUT(device->notOnUnitCount(), 1, kFailWaitMs);
        QCOMPARE(count.size(), 1);
        QCOMPARE(count.first().first().toInt(), 1);
        QCOMPARE(countOf(*unit, CMD_SET_OUTPUT), 3);
        QCOMPARE(unit->config().volume(2), -4.0f);
        QCOMPARE(device->config().volume(2), -12.0f);

        if (byLoad) {
            QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
            device->loadDspConfigs();
            QVERIFY(loaded.wait(kLoadWaitMs));
            QCOMPARE(device->notOnUnitCount(), 0);
            QCOMPARE(device->config().volume(2), -4.0f);
        } else {
            QVERIFY(device->writeChannelDelay(5, 1.5));
            pumpUntilIdle();
            QCOMPARE(device->notOnUnitCount(), 0);
            // The three unanswered packets may still be answered late: the
            // link waits them out behind a microphone read before the delay
            // goes out, once, and the volume after it.
            const QList<Sent> outputs = sentWith(*unit, CMD_SET_OUTPUT);
            QCOMPARE(outputs.size(), 3 + 1 + 1);
            QCOMPARE(outputs[3].intAt(0), 5);
            QCOMPARE(outputs[4].intAt(0), 2);
            QCOMPARE(outputs[4].floatAt(4), -12.0f);
        }
        QCOMPARE(count.size(), 2);
        QCOMPARE(count.last().first().toInt(), 0);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // A record the unit never acknowledged, edited again while the unit is
    // away, goes out with the value edited last once the unit is back and
    // answers: the screen and the unit end up agreeing.
    void markedRecordEditedWhileAwayGoesOutWithItsLatestValue()
    {
        connectAndLoad();
        const int first = unit->packetsReceived() + 1;
        unit->dropReplies({ first, first + 1, first + 2 });
        QVERIFY(device->writeChannelVolume(2, -12.0, true));
        QTRY_COMPARE_WITH_TIMEOUT(device->notOnUnitCount(), 1, kFailWaitMs);
        unit->pullOut();
        QTRY_VERIFY(!device->isConnected());
        QVERIFY(device->writeChannelVolume(2, -15.0, true));
        QCOMPARE(device->notOnUnitCount(), 1);

        // An edit made the moment the unit is back is answered before the
        // unit's block is read; its answer sends the marked record again.
        unit->clearFaults();
        unit->clearReceivedPackets();
        const QMetaObject::Connection edit = connect(device.get(), &DSPDevice::connectStateChanged, this, [&] {
            if (device->isConnected())
                device->writeChannelDelay(5, 1.5);
        });
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        unit->plugIn();
        QVERIFY(loaded.wait(kLoadWaitMs));
        disconnect(edit);
        pumpUntilIdle();
        QList<Sent> channel2;
        for (const Sent &packet : sentWith(*unit, CMD_SET_OUTPUT))
            if (packet.intAt(0) == 2)
                channel2.append(packet);
        QCOMPARE(channel2.size(), 1);
        QCOMPARE(channel2.first().floatAt(4), -15.0f);
        QCOMPARE(device->notOnUnitCount(), 0);
        QCOMPARE(device->config().volume(2), -15.0f);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // Pulled out while a write of a record is on its way and a newer write
    // of it waits behind a scene command, the record is marked with the
    // newer value: that is the one sent once the unit is back.
    void unitGoneWithTwoWritesOfARecordKeepsTheNewer()
    {
        connectAndLoad(300);
        QVERIFY(device->writeMain(0.0, -39.0, false, true));
        QTRY_COMPARE(countOf(*unit, CMD_SET_MAIN), 1);
        QVERIFY(device->setCurrentScene(1));
        QVERIFY(device->writeMain(0.0, 5.0, false, true));
        QCOMPARE(device->queuedWrites(), 3);
        unit->pullOut();
        QTRY_VERIFY(!device->isConnected());
        QCOMPARE(device->notOnUnitCount(), 1);

        unit->setReplyLatencyMs(0);
        unit->clearReceivedPackets();
        const QMetaObject::Connection edit = connect(device.get(), &DSPDevice::connectStateChanged, this, [&] {
            if (device->isConnected())
                device->writeChannelDelay(5, 1.5);
        });
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        unit->plugIn();
        QVERIFY(loaded.wait(kLoadWaitMs));
        disconnect(edit);
        pumpUntilIdle();
        const QList<Sent> mains = sentWith(*unit, CMD_SET_MAIN);
        QCOMPARE(mains.size(), 1);
        QCOMPARE(mains.first().floatAt(4), 5.0f);
        QCOMPARE(unit->config().mainVolume(), 5.0f);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // A parameter load that fails while the unit stays connected leaves the
    // screen with values the unit may not hold (here: a scene the unit
    // recalled meanwhile). It is made again once the unit answers.
    void failedLoadIsMadeAgainOnceTheUnitAnswers()
    {
        connectAndLoad();
        // Three missed replies of 50 ms each, not of 5 s.
        WaitScale::setReplyFactor(0.01);
        unit->setAnswering(false);
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        device->loadDspConfigs();
        QTRY_VERIFY_WITH_TIMEOUT(device->parameterLoadOwed(), kFailWaitMs);
        QCOMPARE(loaded.size(), 0);
        DspConfig recalled = unitBlock();
        recalled.setVolume(3, -30.0f);
        unit->setConfig(recalled);
        unit->setAnswering(true);
        QVERIFY(device->writeChannelDelay(5, 2.5));
        QVERIFY(loaded.wait(kLoadWaitMs));
        WaitScale::setReplyFactor(1.0);
        pumpUntilIdle();
        QVERIFY(!device->parameterLoadOwed());
        QCOMPARE(model->channelVolume(3), -30.0);
        QCOMPARE(device->config().delay(5), 2.5f);
        QCOMPARE(unit->config().bytes(), device->config().bytes());
    }

    // Pulled out at any moment of a scene transfer, the unit takes the
    // waiting caller down with it at once.
    void unplugDuringASceneTransfer_data()
    {
        QTest::addColumn<CmdCode>("lastCmd");
        QTest::addColumn<int>("packets");
        QTest::newRow("select on its way") << CMD_SCENE_SELECT << 1;
        QTest::newRow("settling") << CMD_SCENE_SELECT << 0;
        QTest::newRow("reading") << CMD_SCENE_READ << 20;
    }
    void unplugDuringASceneTransfer()
    {
        QFETCH(CmdCode, lastCmd);
        QFETCH(int, packets);
        connectAndLoad(packets == 1 ? 200 : 1);
        Trigger pull([&] {
            return packets == 0 ? countOf(*unit, lastCmd) == 1 && device->dataTransfer()->pendingRequestCount() == 0
                                : countOf(*unit, lastCmd) >= packets;
        }, [&] { unit->pullOut(); });
        UCharBuffer buffer;
        QVERIFY(!device->readSceneData(buffer, 3));
        QVERIFY(pull.fired);
        QCOMPARE(device->queuedWrites(), 0);
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        unit->setReplyLatencyMs(0);
        unit->plugIn();
        QVERIFY(loaded.wait(kLoadWaitMs));
    }

    // When the program exits the queue is flushed, so that the user's last
    // edits reach the unit. A scene command still waiting there belongs to a
    // flow that has ended and stays unsent, and nothing is read any more.
    void exitFlushSendsOnlyParameterWrites()
    {
        connectAndLoad(5);
        QVERIFY(device->writeChannelVolume(0, -7.0, true));
        QVERIFY(device->setCurrentScene(4));
        QVERIFY(device->writeChannelVolume(1, -8.0, true));
        device->prepareForExit();
        QVERIFY(device->setCurrentScene(5));
        QVERIFY(device->writeChannelVolume(2, -9.0, true));
        device->loadDspConfigs();
        pumpUntilIdle();
        const QList<Sent> volumes = sentWith(*unit, CMD_SET_OUTPUT);
        QCOMPARE(volumes.size(), 3);
        QCOMPARE(volumes.at(0).intAt(0), 0);
        QCOMPARE(volumes.at(2).intAt(0), 2);
        QCOMPARE(countOf(*unit, CMD_SET_CURRENT_SCENE), 0);
        QCOMPARE(countOf(*unit, CMD_READ_CONFIG), 0);
        // A session that prepared for the exit is not used again.
        model.reset();
        device.reset();
    }
};

QTEST_GUILESS_MAIN(TestSessionQueue)
#include "tst_core_sessionqueue.moc"
