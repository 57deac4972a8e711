// Undo and redo of the parameter model's edits, checked where it matters:
// in the live block and in the virtual unit's block, packet by packet.
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

#include "app/edithistory.h"
#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/offlineedits.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/sentpackets.h"
#include "support/unitfixture.h"

namespace {
constexpr int kLoadWaitMs = 10000;

// The unit's block at the start of each case: defaults with a few values
// that differ from them, so that a restore to defaults would be caught.
DspConfig startBlock()
{
    // Each value here is set away from the fixture's default block. Channel index 1 gets -6 dB, so
    // the "unchanged value" case below, which sets -6 again, produces no step. Index 3 (CH4) gets
    // a 1.5 ms delay and index 5 (CH6) gets speaker type 17; the reset and auto delay tests check
    // that these survive or come back.
    DspConfig block = UnitFixture::defaultBlock();
    block.setMainOn(1.0f);
    block.setVolume(1, -6.0f);
    block.setDelay(3, 1.5f);
    // The band is held in a local EqBand value, so the new gain reaches the block only through
    // setBand. This gives channel index 2, band index 4, the +4 dB that
    // linkedEditUndoesOnEveryChannel offsets from.
    EqBand band = block.band(2, 4);
    band.gain = 4.0f;
    block.setBand(2, 4, band);
    block.setSpeakerType(5, 17);
    return block;
}

// One row of the byte-for-byte test: the edit to apply, the number of history steps it must leave,
// and the expected undo text. The text is empty when no step is expected.
struct StepCase
{
    const char *name;
    std::function<void(DataManager &, EditHistory &)> edit;
    int steps;
    const char *undoText;
};

// The list is built once as a function-local static, because the _data function and the test
// itself both look up cases by row index.
const QList<StepCase> &stepCases()
{
    static const QList<StepCase> cases = {
        {"knob drag", [](DataManager &m, EditHistory &) { for (int i = 1; i <= 25; ++i) m.setChannelVolume(2, -0.5 * i, true); },
         1, "CH3 volume"},
        {"mute click after a drag", [](DataManager &m, EditHistory &) {
             // The third call repeats -3.0 but passes false. The expected count of 2 and the name
             // "CH1 mute" record that it becomes a step of its own rather than merging into the
             // drag.
             m.setChannelVolume(0, -2.0, true);
             m.setChannelVolume(0, -3.0, true);
             m.setChannelVolume(0, -3.0, false);
         }, 2, "CH1 mute"},
        {"two controls", [](DataManager &m, EditHistory &) {
             // Edits to two different controls stay two steps even inside the merge window, and
             // the undo text names the latest one.
             m.setChannelVolume(0, -2.0, true);
             m.setChannelDelay(0, 3.0);
         }, 2, "CH1 delay"},
        {"same control, next gesture", [](DataManager &m, EditHistory &h) {
             // Without closeGesture, the two delay edits would fall in the 60 s merge window set
             // by init() and would merge into one step.
             m.setChannelDelay(1, 2.0);
             h.closeGesture();
             m.setChannelDelay(1, 4.0);
         }, 2, "CH2 delay"},
        {"phase", [](DataManager &m, EditHistory &) { m.setChannelPhase(3, 180.0); }, 1, "CH4 phase"},
        {"routing click", [](DataManager &m, EditHistory &) {
             // Three setter calls on one channel's routing are expected to form a single "CH1
             // routing" step.
             m.setRoutingMask(0, 0x2);
             m.setRoutingGain(0, 0, -40.0);
             m.setRoutingGain(0, 1, 0.0);
         }, 1, "CH1 routing"},
        {"digital routing", [](DataManager &m, EditHistory &h) {
             // The source change is closed off as its own step. The mask and gain edits on channel
             // index 1 then merge into one step, which makes two in total.
             m.setSource(3);
             h.closeGesture();
             m.setRoutingMask(1, 0xC0);
             m.setRoutingGain(1, 0, -15.0);
             m.setRoutingGain(1, 1, -12.0);
         }, 2, "CH2 routing"},
        {"speaker type", [](DataManager &m, EditHistory &) { m.setSpeakerType(4, 7); }, 1, "CH5 speaker type"},
        {"source", [](DataManager &m, EditHistory &) { m.setSource(2); }, 1, "input source"},
        {"main volume wheel", [](DataManager &m, EditHistory &) { for (int v = -1; v >= -12; --v) m.setMainVolume(v, true); },
         1, "main volume"},
        {"graph drag", [](DataManager &m, EditHistory &) { for (int i = 1; i <= 10; ++i) m.setBandFromGraph(0, 3, 40 + 5 * i, 0.5 * i, 2.0); },
         1, "CH1 band 4"},
        {"crossover slope", [](DataManager &m, EditHistory &) { m.setBandEnable(DspLayout::kBandHighPass, 3); },
         1, "CH1 high-pass slope"},
        {"bypass", [](DataManager &m, EditHistory &) { m.setEqBypass(0, true); }, 1, "CH1 EQ bypass"},
        {"bundled by a panel", [](DataManager &m, EditHistory &) {
             // Everything between beginEditGroup and endEditGroup, here six channel delays, is
             // expected to form one step named by the group's label.
             m.beginEditGroup(QStringLiteral("auto delay"));
             for (int ch = 0; ch < 6; ++ch)
                 m.setChannelDelay(ch, 0.25 * ch);
             m.endEditGroup();
         }, 1, "auto delay"},
        {"linked volume drag", [](DataManager &m, EditHistory &) {
             // Channel index 2 is selected and linked with index 1. Ten drag calls merge into one
             // step whose name lists both channels.
             m.selectChannel(m.channel(2));
             m.setLinkedSet({m.channel(1), m.channel(2)});
             for (int i = 1; i <= 10; ++i)
                 m.setVolumeLinked(2, -0.5 * i, true);
         }, 1, "CH2, CH3 volume"},
        {"linked delay", [](DataManager &m, EditHistory &) {
             m.setLinkedSet({m.channel(0), m.channel(1)});
             m.setDelayLinked(0, 2.0);
         }, 1, "CH1, CH2 delay"},
        {"linked phase", [](DataManager &m, EditHistory &) {
             // The linked set is given in the order index 3, then 0, yet the step name lists "CH1,
             // CH4" in channel order.
             m.setLinkedSet({m.channel(3), m.channel(0)});
             m.setPhaseLinked(0, 180.0);
         }, 1, "CH1, CH4 phase"},
        {"strip routing click", [](DataManager &m, EditHistory &) { m.setRoutedInputs(0, 0x3); }, 1, "CH1 routing"},
        {"auto delay", [](DataManager &m, EditHistory &) {
             // Only channels 0 to 2 get distances. The farthest, 150 cm at index 1, gets no delay.
             // It already had none, so the step name mentions only CH1 and CH3.
             QVector<double> distances(12, 0.0);
             distances[0] = 120;
             distances[1] = 150;
             distances[2] = 90;
             m.setDelaysFromDistances(distances);
         }, 1, "auto delay CH1, CH3"},
        {"auto delay reset", [](DataManager &m, EditHistory &) {
             // The CH7 delay is one step, and clearDelays is a second step named "reset delays".
             // The clear also zeroes CH4's 1.5 ms from startBlock.
             m.setChannelDelay(6, 2.0);
             m.clearDelays();
         }, 2, "reset delays"},
        {"copy a channel", [](DataManager &m, EditHistory &) { m.copyChannel(2, {3, 2}, DataManager::CopyAll); },
         1, "copy CH3 to CH4"},
        {"unchanged value", [](DataManager &m, EditHistory &) { m.setChannelVolume(1, -6.0, true); }, 0, ""},
        {"drag back to the start", [](DataManager &m, EditHistory &) {
             // The delay goes from 0 to 2 and back to 0 within one merged drag, so the net change
             // is nothing and no step is left.
             m.setChannelDelay(0, 2.0);
             m.setChannelDelay(0, 0.0);
         }, 0, ""},
    };
    return cases;
}
}

// All tests share one UnitFixture built in initTestCase. init() returns the unit, the model and
// the history to the same starting point before each test.
class TestEditHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void stepsRestoreTheUnitByteForByte_data();
    void stepsRestoreTheUnitByteForByte();
    void dragUndoSendsOnePacketAndRedoes();
    void linkedEditUndoesOnEveryChannel();
    void autoDelayLeavesUnmeasuredChannelsAlone();
    void locksHoldBackUndoAndRedo_data();
    void locksHoldBackUndoAndRedo();
    void resetsAreOneStep();
    void loadStartsANewHistory();
    void replacedSettingsEndTheHistoryWithoutALoad_data();
    void replacedSettingsEndTheHistoryWithoutALoad();
    void emptyHistoryDoesNothing();
    void stepNamesFollowTheLanguage();
    void undoWithoutUnitIsAnOfflineEdit();
    void refusedEditsKeepTheHistoryConsistent();

private:
    void reload();
    void barrier();
    QList<SentPackets::Sent> setterPackets() const;
    void undoAll();

    // The fixture owns the unit, session, model, registry and scripted UI. The raw pointers below
    // point into it, while history and offline are owned here.
    std::unique_ptr<UnitFixture> fx;
    ScriptedSessionUi *ui = nullptr;
    DevManager *registry = nullptr;
    VirtualUnit *unit = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
    std::unique_ptr<EditHistory> history;
    std::unique_ptr<OfflineEdits> offline;
};

void TestEditHistory::initTestCase()
{
    // EditHistory watches the model and writes through the session, and OfflineEdits is built on
    // the same session.
    fx = std::make_unique<UnitFixture>(startBlock());
    ui = &fx->ui();
    registry = &fx->registry();
    unit = &fx->unit();
    session = &fx->session();
    model = &fx->model();
    history = std::make_unique<EditHistory>(model, session);
    offline = std::make_unique<OfflineEdits>(session);
    // When edits held while disconnected are sent, the history is told to keep its steps over the
    // next load. undoWithoutUnitIsAnOfflineEdit relies on this when it checks canRedo after
    // plugging back in.
    connect(offline.get(), &OfflineEdits::editsSent, history.get(), &EditHistory::keepOverNextLoad);
    QVERIFY(session->isConnected());
    QVERIFY(fx->loadedAtStart());
}

void TestEditHistory::cleanupTestCase()
{
    // The history and offline objects were given the fixture's model and session, so they are
    // destroyed before the fixture.
    offline.reset();
    history.reset();
    fx.reset();
}

// A language switch names the steps already taken in the new language.
void TestEditHistory::stepNamesFollowTheLanguage()
{
    // One step is made so there is an undo text to translate. init() has already emptied the
    // history.
    model->setChannelVolume(2, -3.0, true);
    QCOMPARE(history->undoText(), QStringLiteral("CH3 volume"));
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/en2ch.qm")));
    QCoreApplication::installTranslator(&chinese);
    QSignalSpy changed(history.get(), &EditHistory::stateChanged);
    // Switching the language alone is not enough. The history must be told to retranslate, and it
    // emits stateChanged so that menus can update their text.
    history->retranslate();
    QCOMPARE(history->undoText(), QStringLiteral("CH3 音量"));
    QVERIFY(!changed.isEmpty());
    QCoreApplication::removeTranslator(&chinese);
    history->retranslate();
    QCOMPARE(history->undoText(), QStringLiteral("CH3 volume"));
}

void TestEditHistory::init()
{
    // Each statement below undoes something an earlier test may change.
    // refusedEditsKeepTheHistoryConsistent switches family, undoWithoutUnitIsAnOfflineEdit may
    // leave the unit pulled out, and resetsAreOneStep switches to graphic EQ.
    registry->setFamily(DevManager::kStartFamily);
    if (!unit->isPluggedIn()) {
        QSignalSpy loaded(session, &DSPDevice::dspParaLoaded);
        unit->plugIn();
        QVERIFY(loaded.wait(kLoadWaitMs));
    }
    // The unit is given startBlock again and the session reloads it. The test expects that load to
    // leave the history empty.
    unit->setConfig(startBlock());
    reload();
    QVERIFY(!history->canUndo());
    // A 60000 ms merge window lets the test loops count as one drag, however slow the run is.
    history->setMergeWindow(60000);
    model->setEqType(DataManager::Parametric);
    model->selectChannel(model->channel(0));
    model->setLinkedSet({model->channel(0)});
    history->setLocked(EditHistory::OutputLock, false);
    history->setLocked(EditHistory::StripLock, false);
    unit->clearReceivedPackets();
    ui->clear();
}

void TestEditHistory::reload()
{
    // The barrier comes first so that writes still queued reach the unit before the block is read
    // back. Otherwise the comparison could see a stale unit block.
    barrier();
    QSignalSpy loaded(session, &DSPDevice::dspParaLoaded);
    session->loadDspConfigs();
    QVERIFY(loaded.wait(kLoadWaitMs));
    QCOMPARE(session->config().bytes(), unit->config().bytes());
}

// Once the unit has acknowledged this, it has every packet queued before.
void TestEditHistory::barrier()
{
    // With no connection there is nothing to flush. The offline test calls this while the unit is
    // pulled out.
    if (!session->isConnected())
        return;
    // Writing back the scene the unit already has changes nothing, but queueWriteAndWait blocks
    // until the unit acknowledges it. The 4 bytes are the qint32 scene number.
    const qint32 scene = unit->currentScene();
    QVERIFY(session->queueWriteAndWait(CMD_SET_CURRENT_SCENE, &scene, 4));
}

QList<SentPackets::Sent> TestEditHistory::setterPackets() const
{
    // Barrier scene writes and load reads are dropped, so only packets that set parameters remain
    // to be counted.
    QList<SentPackets::Sent> setters;
    for (const SentPackets::Sent &packet : SentPackets::sentPackets(*unit)) {
        if (packet.cmd != CMD_SET_CURRENT_SCENE && packet.cmd != CMD_READ_CONFIG)
            setters.append(packet);
    }
    return setters;
}

void TestEditHistory::undoAll()
{
    // Undoing until canUndo is false walks back every step, whatever the case's count. The barrier
    // then makes the unit's block comparable.
    while (history->canUndo())
        history->undo();
    barrier();
}

void TestEditHistory::stepsRestoreTheUnitByteForByte_data()
{
    // Rows carry only an index into stepCases(), since a std::function cannot be a QTest column.
    // Each row is named after its case.
    QTest::addColumn<int>("index");
    for (int i = 0; i < stepCases().size(); ++i)
        QTest::newRow(stepCases().at(i).name) << i;
}

void TestEditHistory::stepsRestoreTheUnitByteForByte()
{
    QFETCH(int, index);
    const StepCase &c = stepCases().at(index);
    const DspConfig before = session->config();

    // The edit runs on the live model. After the barrier, the unit must hold exactly the bytes the
    // session holds.
    c.edit(*model, *history);
    barrier();
    const DspConfig after = session->config();
    QCOMPARE(unit->config().bytes(), after.bytes());
    QCOMPARE(history->count(), c.steps);
    QCOMPARE(history->undoText(), QString::fromLatin1(c.undoText));

    // Undoing everything must return both the session and the unit to their bytes from before the
    // edit. Redoing everything must bring back the bytes from after it.
    undoAll();
    QCOMPARE(session->config().bytes(), before.bytes());
    QCOMPARE(unit->config().bytes(), before.bytes());

    while (history->canRedo())
        history->redo();
    barrier();
    QCOMPARE(session->config().bytes(), after.bytes());
    QCOMPARE(unit->config().bytes(), after.bytes());
}

void TestEditHistory::dragUndoSendsOnePacketAndRedoes()
{
    QSignalSpy redraw(model, &DataManager::eqParamChanged);
    // At i = 25 the volume reaches -0.5 × 25 = -12.5 dB, which the redo below must restore.
    for (int i = 1; i <= 25; ++i)
        model->setChannelVolume(2, -0.5 * i, true);
    barrier();
    unit->clearReceivedPackets();
    redraw.clear();

    // Undoing the whole 25-call drag must send exactly one CMD_SET_OUTPUT packet and redraw the
    // model at least once.
    history->undo();
    barrier();
    QCOMPARE(setterPackets().size(), 1);
    QCOMPARE(setterPackets().first().cmd, CMD_SET_OUTPUT);
    QCOMPARE(model->channelVolume(2), 0.0);
    QVERIFY(redraw.count() >= 1);
    QVERIFY(!history->canUndo());
    QCOMPARE(history->redoText(), QStringLiteral("CH3 volume"));

    history->redo();
    barrier();
    QCOMPARE(model->channelVolume(2), -12.5);
    QCOMPARE(unit->config().volume(2), -12.5f);
}

void TestEditHistory::linkedEditUndoesOnEveryChannel()
{
    const DspConfig before = session->config();
    model->selectChannel(model->channel(2));
    model->setLinkedSet({model->channel(0), model->channel(1), model->channel(2)});
    // CH3 goes from +4 dB to +6 dB, so the +2 dB difference is applied to each linked channel. CH1
    // and CH2 start at 0 and end at 2.
    model->setBandGain(4, 6.0); // +2 dB on the selected channel's +4
    QCOMPARE(history->count(), 1);
    // Band index 4 is named "band 5", and the name lists every linked channel.
    QCOMPARE(history->undoText(), QStringLiteral("CH1, CH2, CH3 band 5 gain"));
    QCOMPARE(model->bandGain(0, 4), 2.0);
    QCOMPARE(model->bandGain(1, 4), 2.0);

    history->undo();
    barrier();
    // Every linked channel must get back its own earlier gain, 0 dB for CH1 and CH2 and 4 dB for
    // CH3, not a shared value.
    for (int ch = 0; ch < 3; ++ch)
        QCOMPARE(model->bandGain(ch, 4), double(before.band(ch, 4).gain));
    QCOMPARE(unit->config().bytes(), before.bytes());
}

void TestEditHistory::autoDelayLeavesUnmeasuredChannelsAlone()
{
    // Only CH1 ... CH3 measured; CH4 holds 1.5 ms, CH6 is a subwoofer.
    QVector<double> distances(12, 0.0);
    distances[0] = 120;
    distances[1] = 150;
    distances[2] = 90;
    // The returned list holds the indices of the channels that got no distance. With 150 cm as the
    // farthest, CH1 gets the delay for 150 − 120 = 30 cm and CH3 the delay for 150 − 90 = 60 cm.
    const QList<int> notMeasured = model->setDelaysFromDistances(distances);
    QCOMPARE(notMeasured, QList<int>({3, 4, 5, 6, 7, 8, 9, 10, 11}));
    barrier();
    QCOMPARE(unit->config().delay(0), float(DataManager::msOfCentimetres(30)));
    QCOMPARE(unit->config().delay(1), 0.0f);
    QCOMPARE(unit->config().delay(2), float(DataManager::msOfCentimetres(60)));
    QCOMPARE(unit->config().delay(3), 1.5f);
    for (int ch = 4; ch < 12; ++ch)
        QCOMPARE(unit->config().delay(ch), 0.0f);
    // Nothing at all was sent for the channels not measured.
    for (const SentPackets::Sent &packet : setterPackets())
        QVERIFY(QList<qint32>({0, 2}).contains(packet.intAt(0)));

    // A blank panel measures nothing and changes nothing.
    QCOMPARE(model->setDelaysFromDistances(QVector<double>(12, 0.0)).size(), 12);
    // The blank call returns all 12 indices as unmeasured and adds no step, so the count stays at
    // 1.
    QCOMPARE(history->count(), 1);
}

void TestEditHistory::locksHoldBackUndoAndRedo_data()
{
    // An empty reason means the lock does not cover that edit. The strip lock lets EQ gain and
    // source steps through, and the output lock covers both volume and EQ gain.
    QTest::addColumn<int>("lock");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("reason");
    const QString strips = QStringLiteral("Locked: the channel strips are locked");
    const QString output = QStringLiteral("Locked: \"Lock Output\" is on");
    QTest::newRow("strips, volume") << int(EditHistory::StripLock) << "volume" << strips;
    QTest::newRow("strips, speaker type") << int(EditHistory::StripLock) << "speaker" << strips;
    QTest::newRow("strips, EQ gain") << int(EditHistory::StripLock) << "gain" << QString();
    QTest::newRow("strips, source") << int(EditHistory::StripLock) << "source" << QString();
    QTest::newRow("output, EQ gain") << int(EditHistory::OutputLock) << "gain" << output;
    QTest::newRow("output, volume") << int(EditHistory::OutputLock) << "volume" << output;
}

void TestEditHistory::locksHoldBackUndoAndRedo()
{
    QFETCH(int, lock);
    QFETCH(QString, edit);
    QFETCH(QString, reason);
    const DspConfig before = session->config();
    // One of four edits is chosen by name, and any other name falls through to the source change.
    if (edit == QLatin1String("volume"))
        model->setChannelVolume(2, -9.0, true);
    else if (edit == QLatin1String("speaker"))
        model->setSpeakerType(2, 7);
    else if (edit == QLatin1String("gain"))
        model->setBandGain(4, 5.0);
    else
        model->setSource(3);
    barrier();
    const DspConfig after = session->config();
    unit->clearReceivedPackets();

    // The lock is applied after the edit, so only undo and redo are held back.
    history->setLocked(EditHistory::Lock(lock), true);
    QCOMPARE(history->undoLockedReason(), reason);
    history->undo();
    barrier();
    // A held-back undo sends nothing and leaves the step in place. Once the lock is released, the
    // same step undoes normally.
    if (!reason.isEmpty()) {
        QVERIFY(setterPackets().isEmpty());
        QCOMPARE(session->config().bytes(), after.bytes());
        QVERIFY(history->canUndo());
        history->setLocked(EditHistory::Lock(lock), false);
        QVERIFY(history->undoLockedReason().isEmpty());
        history->undo();
        barrier();
    }
    QCOMPARE(unit->config().bytes(), before.bytes());

    // Redo is held back the same way.
    history->setLocked(EditHistory::Lock(lock), true);
    // Redo reports the same reason. If it is held back, the unit stays at the undone "before"
    // bytes; if not, it returns to "after".
    QCOMPARE(history->redoLockedReason(), reason);
    unit->clearReceivedPackets();
    history->redo();
    barrier();
    QCOMPARE(setterPackets().isEmpty(), !reason.isEmpty());
    QCOMPARE(unit->config().bytes(), reason.isEmpty() ? after.bytes() : before.bytes());
}

void TestEditHistory::resetsAreOneStep()
{
    const DspConfig before = session->config();
    // A graphic EQ is used, and resetAllEq counts as one step. A later resetEq on an already reset
    // channel adds none.
    model->setEqType(DataManager::Graphic);
    model->resetAllEq();
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), QStringLiteral("reset all EQ"));
    model->resetEq(2);   // nothing left to reset
    QCOMPARE(history->count(), 1);

    // resetAll asks for confirmation through the scripted UI, and the queued true answers yes.
    ui->answers.enqueue(true);
    model->resetAll();
    QCOMPARE(history->count(), 2);
    QCOMPARE(history->undoText(), QStringLiteral("reset all"));
    // The full reset clears the startBlock values, CH6 speaker type 17 and CH4 delay 1.5 ms. One
    // undo brings both back.
    QCOMPARE(model->speakerType(5), 0);
    QCOMPARE(model->channelDelay(3), 0.0);

    history->undo();
    barrier();
    QCOMPARE(model->speakerType(5), 17);
    QCOMPARE(model->channelDelay(3), 1.5);
    // The second undo removes the EQ reset, which returns both blocks to the starting bytes.
    history->undo();
    barrier();
    QCOMPARE(session->config().bytes(), before.bytes());
    QCOMPARE(unit->config().bytes(), before.bytes());
}

void TestEditHistory::loadStartsANewHistory()
{
    model->setChannelDelay(0, 5.0);
    QVERIFY(history->canUndo());
    // The reload reads the unit, which already holds 5.0, and drops every step. A later undo
    // therefore sends nothing and the 5.0 stays.
    reload();
    QVERIFY(!history->canUndo());
    QVERIFY(!history->canRedo());
    unit->clearReceivedPackets();
    history->undo();
    barrier();
    QVERIFY(setterPackets().isEmpty());
    QCOMPARE(model->channelDelay(0), 5.0);

    // A scene written into the live parameters (an import) starts one too.
    model->setChannelDelay(0, 6.0);
    // A buffer the size of the live scene data is written with -1 as the second argument. The test
    // checks only that the call succeeds and that the history is emptied.
    QVERIFY(model->writeScene(UCharBuffer(session->config().sceneData().size(), 0), -1));
    QVERIFY(!history->canUndo());
}

void TestEditHistory::replacedSettingsEndTheHistoryWithoutALoad_data()
{
    QTest::addColumn<bool>("factoryReset");
    QTest::newRow("scene recall") << false;
    QTest::newRow("factory reset") << true;
}

void TestEditHistory::replacedSettingsEndTheHistoryWithoutALoad()
{
    QFETCH(bool, factoryReset);
    // Slot 2 holds a scene whose CH1 output record differs from the live one
    // in its delay: an undo of a CH1 volume step would write it over.
    DspConfig scene = startBlock();
    scene.setDelay(0, 7.0f);
    DspConfig block = unit->config();
    // Bit 2 of the scene mask (1u << 2 = 4) is set next to the existing bits, and slot 2 is filled
    // with the scene.
    block.setSceneMask(block.sceneMask() | (1u << 2));
    unit->setConfig(block);
    unit->setSceneSlot(2, scene.sceneData());

    model->setChannelVolume(0, -4.0, true);
    barrier();
    QCOMPARE(history->undoText(), QStringLiteral("CH1 volume"));

    if (factoryReset) {
        // The factory reset asks for confirmation, and the queued answer accepts it.
        ui->answers.enqueue(true);
        QVERIFY(model->factoryReset());
    } else {
        QVERIFY(model->loadScene(2));
    }
    // No block has arrived yet (the reset's read has only started, the
    // scene box reads seconds after a recall), and it may never arrive: the
    // unit has the new settings all the same.
    QVERIFY(!history->canUndo());
    const DspConfig replaced = unit->config();
    // The unit already holds the replaced settings: CH1 delay 0 after a factory reset, and 7 ms
    // from slot 2 after a recall.
    QCOMPARE(replaced.delay(0), factoryReset ? 0.0f : 7.0f);
    unit->clearReceivedPackets();
    // The emptied history sends nothing on undo, so the unit keeps the replaced block byte for
    // byte.
    history->undo();
    barrier();
    QVERIFY(setterPackets().isEmpty());
    QCOMPARE(unit->config().bytes(), replaced.bytes());
}

void TestEditHistory::emptyHistoryDoesNothing()
{
    const DspConfig before = session->config();
    // With no steps, undo and redo send nothing and leave the session block as it was.
    history->undo();
    history->redo();
    barrier();
    QVERIFY(setterPackets().isEmpty());
    QCOMPARE(session->config().bytes(), before.bytes());

    // Undone to the start and redone to the end: further calls do nothing.
    // Each step reaches the unit before the next, which the queue would
    // otherwise merge with it.
    model->setChannelPhase(0, 180.0);
    barrier();
    history->undo();
    barrier();
    history->undo();
    barrier();
    history->redo();
    barrier();
    history->redo();
    barrier();
    QCOMPARE(model->channelPhase(0), 180.0);
    // The three packets are the edit, one undo and one redo. The extra undo and redo at either end
    // add none.
    QCOMPARE(setterPackets().size(), 3);
}

void TestEditHistory::undoWithoutUnitIsAnOfflineEdit()
{
    model->setChannelVolume(0, -9.0, true);
    barrier();
    QSignalSpy state(session, &DSPDevice::connectStateChanged);
    // Pulling the unit out is confirmed by waiting for the connection state to change.
    unit->pullOut();
    QVERIFY(state.wait(kLoadWaitMs));
    QVERIFY(!session->isConnected());
    QVERIFY(!offline->hasEdits());

    // Undo while disconnected changes only the model. The unit keeps -9 dB and the change is held
    // as an offline edit.
    history->undo();
    QCOMPARE(model->channelVolume(0), 0.0);
    QCOMPARE(unit->config().volume(0), -9.0f);
    QVERIFY(offline->hasEdits());

    // Sent when the unit comes back; the history goes on.
    ui->answers.enqueue(true);
    QSignalSpy loaded(session, &DSPDevice::dspParaLoaded);
    unit->plugIn();
    QVERIFY(loaded.wait(kLoadWaitMs));
    barrier();
    QCOMPARE(ui->questions, QStringList{OfflineEdits::questionText()});
    QCOMPARE(unit->config().volume(0), 0.0f);
    QCOMPARE(unit->config().bytes(), session->config().bytes());
    // The history survives that load, so the -9 dB step can still be redone.
    QVERIFY(history->canRedo());
    history->redo();
    barrier();
    QCOMPARE(unit->config().volume(0), -9.0f);
}

void TestEditHistory::refusedEditsKeepTheHistoryConsistent()
{
    // The session refuses EQ values on a bypassed channel: no step.
    model->setEqBypass(0, true);
    // Gain on the bypassed CH1 is refused, so the bypass stays the only step.
    model->setBandGain(3, 5.0);
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), QStringLiteral("CH1 EQ bypass"));

    // A step on a channel the unit now in use does not have: its undo and
    // redo write nothing, and the steps around it still work.
    history->clear();
    // The CH10 step is taken before the family switch and the CH1 step after it.
    model->setChannelVolume(9, -4.0, true);
    model->setChannelVolume(0, -2.0, true);
    // After the switch only six outputs exist. Of the two undos, only CH1's sends a packet, and
    // CH10's stored volume stays at -4.
    registry->setFamily(0); // 6 outputs
    barrier();
    unit->clearReceivedPackets();
    history->undo();
    history->undo();
    barrier();
    QCOMPARE(setterPackets().size(), 1);
    QCOMPARE(session->config().volume(0), 0.0f);
    QCOMPARE(session->config().volume(9), -4.0f);
    QVERIFY(!history->canUndo());
    // The CH10 redo writes nothing but still moves through the history. Its name becomes the undo
    // text, and the next redo still sends CH1's packet.
    history->redo();
    QCOMPARE(history->undoText(), QStringLiteral("CH10 volume"));
    history->redo();
    barrier();
    QCOMPARE(session->config().volume(0), -2.0f);
    QCOMPARE(setterPackets().size(), 2);
}

QTEST_MAIN(TestEditHistory)
#include "tst_edithistory.moc"
