// Edits made without a unit, and what happens to them when a unit arrives.
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/offlineedits.h"
#include "link/waitscale.h"
#include "unitdata/configrecord.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/sentpackets.h"

namespace {
constexpr int kLoadWaitMs = 10000;

// What the unit holds: its own tuning, different from the program's defaults.
DspConfig unitBlock()
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    block.setVersion(0x00010205u);
    block.setMainOn(1.0f);
    block.setVolume(0, -10.0f);
    block.setDelay(6, 2.5f);
    EqBand band = block.band(1, 7);
    band.gain = -5.0f;
    block.setBand(1, 7, band);
    block.setSource(1);
    return block;
}

QList<CmdCode> setterCommands(const VirtualUnit &unit)
{
    QList<CmdCode> cmds;
    for (const CmdCode cmd : SentPackets::sentCodes(unit)) {
        if (cmd != CMD_READ_CONFIG && cmd != CMD_SET_CURRENT_SCENE)
            cmds.append(cmd);
    }
    return cmds;
}
}

class TestOfflineEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendWritesEachChangedRecordOnce();
    void loadShowsTheUnitsValues();
    void noOfflineEditNoQuestion();
    void unitLeavingDuringTheQuestionKeepsTheEdits();
    void writesNotOnTheUnitAreOfflineEdits_data();
    void writesNotOnTheUnitAreOfflineEdits();
    void writesTheUnitTookUnansweredAskNothing();
    void editsAfterTheUnitCameBackAskNothing();

private:
    // A session without a unit, with edits made on it.
    void startOffline();
    void editOffline();
    bool arrive();
    void barrier();

    std::unique_ptr<ScriptedSessionUi> ui;
    std::unique_ptr<DevManager> registry;
    std::unique_ptr<VirtualUnit> unit;
    std::unique_ptr<DSPDevice> session;
    std::unique_ptr<DataManager> model;
    std::unique_ptr<OfflineEdits> offline;
};

void TestOfflineEdits::initTestCase()
{
    WaitScale::setFactor(0.01);
    registry = std::make_unique<DevManager>();
}

void TestOfflineEdits::init()
{
    ui = std::make_unique<ScriptedSessionUi>();
}

void TestOfflineEdits::cleanup()
{
    offline.reset();
    model.reset();
    session.reset();
    unit.reset();
    ui.reset();
}

void TestOfflineEdits::startOffline()
{
    unit = std::make_unique<VirtualUnit>();
    unit->setConfig(unitBlock());
    session = std::make_unique<DSPDevice>();
    model = std::make_unique<DataManager>(session.get());
    offline = std::make_unique<OfflineEdits>(session.get());
    QVERIFY(!session->isConnected());
    QVERIFY(!offline->hasEdits());
}

void TestOfflineEdits::editOffline()
{
    model->selectChannel(model->channel(2));
    model->setChannelVolume(0, -3.0, false);
    model->setBandGain(4, 6.0);
    model->setSpeakerType(3, 7);
    model->setSource(2);
    model->setRoutingMask(5, 0x30);
    QVERIFY(offline->hasEdits());
}

// Plugs the unit in and waits for the session to announce a load; false when
// none came (the block was kept back).
bool TestOfflineEdits::arrive()
{
    QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
    if (!unit->isAttached())
        unit->attach();
    else
        unit->plugIn();
    return loaded.wait(kLoadWaitMs);
}

void TestOfflineEdits::barrier()
{
    const qint32 scene = unit->currentScene();
    QVERIFY(session->queueWriteAndWait(CMD_SET_CURRENT_SCENE, &scene, 4));
}

void TestOfflineEdits::sendWritesEachChangedRecordOnce()
{
    startOffline();
    editOffline();
    const DspConfig edited = session->config();
    const QList<ConfigRecord> changed = ConfigRecords::differing(unitBlock(), edited, 12, 8);

    ui->answers.enqueue(true);
    QVERIFY(arrive());
    barrier();
    QCOMPARE(ui->questions, QStringList{OfflineEdits::questionText()});

    // Both sides equal, with the program's values where it had changed them
    // and the unit's identity and scene state where it has its own.
    QCOMPARE(unit->config().bytes(), session->config().bytes());
    QCOMPARE(session->config().volume(0), -3.0f);
    QCOMPARE(session->config().outputOn(0), 0.0f);
    QCOMPARE(session->config().speakerType(3), 7);
    QCOMPARE(session->config().source(), 2);
    QCOMPARE(session->config().delay(6), 0.0f);
    QCOMPARE(session->config().version(), 0x00010205u);
    QCOMPARE(session->config().modelId(), VirtualUnit::kDefaultModelId);
    for (const ConfigRecord &record : ConfigRecords::all(12, 8))
        QVERIFY(ConfigRecords::equal(session->config(), edited, record, 8));

    // One write per changed record, nothing else.
    QCOMPARE(setterCommands(*unit).size(), changed.size());
}

void TestOfflineEdits::loadShowsTheUnitsValues()
{
    startOffline();
    editOffline();
    ui->answers.enqueue(false);
    QVERIFY(arrive());
    barrier();
    QCOMPARE(ui->questions.size(), 1);
    QCOMPARE(session->config().bytes(), unitBlock().bytes());
    QCOMPARE(model->channelVolume(0), -10.0);
    QCOMPARE(model->source(), 1);
    QVERIFY(setterCommands(*unit).isEmpty());
    QVERIFY(!offline->hasEdits());
}

void TestOfflineEdits::noOfflineEditNoQuestion()
{
    startOffline();
    QVERIFY(arrive());
    QVERIFY(ui->questions.isEmpty());
    QCOMPARE(session->config().bytes(), unitBlock().bytes());

    // Away and back without an edit (a value set to what it was is none).
    QSignalSpy state(session.get(), &DSPDevice::connectStateChanged);
    unit->pullOut();
    QVERIFY(state.wait(kLoadWaitMs));
    model->setChannelVolume(0, -10.0, true);
    QVERIFY(!offline->hasEdits());
    QVERIFY(arrive());
    QVERIFY(ui->questions.isEmpty());

    // Edits while connected are not offline edits.
    model->setChannelDelay(1, 4.0);
    QVERIFY(!offline->hasEdits());
    QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
    session->loadDspConfigs();
    QVERIFY(loaded.wait(kLoadWaitMs));
    QVERIFY(ui->questions.isEmpty());
}

void TestOfflineEdits::unitLeavingDuringTheQuestionKeepsTheEdits()
{
    // The answer comes only after the unit has gone again.
    class SlowUi : public ScriptedSessionUi
    {
    public:
        VirtualUnit *unit = nullptr;
        DSPDevice *session = nullptr;
        bool askQuestion(const QString &text) override
        {
            QSignalSpy state(session, &DSPDevice::connectStateChanged);
            unit->pullOut();
            state.wait(kLoadWaitMs);
            return ScriptedSessionUi::askQuestion(text);
        }
    };
    ui.reset();
    auto slowUi = std::make_unique<SlowUi>();
    startOffline();
    editOffline();
    const DspConfig edited = session->config();
    slowUi->unit = unit.get();
    slowUi->session = session.get();
    slowUi->answers.enqueue(true);

    QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
    unit->attach();
    QTRY_VERIFY_WITH_TIMEOUT(slowUi->questions.size() == 1, kLoadWaitMs);
    QVERIFY(!session->isConnected());
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(session->config().bytes(), edited.bytes());
    QVERIFY(offline->hasEdits());
    QCOMPARE(unit->config().bytes(), unitBlock().bytes());
    cleanup();
}

void TestOfflineEdits::writesNotOnTheUnitAreOfflineEdits_data()
{
    QTest::addColumn<bool>("send");
    QTest::newRow("send") << true;
    QTest::newRow("load") << false;
}

void TestOfflineEdits::writesNotOnTheUnitAreOfflineEdits()
{
    QFETCH(bool, send);
    startOffline();
    QVERIFY(arrive());
    // Two delays reach the unit; four more still wait when it is pulled out.
    model->setChannelDelay(0, 1.0);
    model->setChannelDelay(1, 1.5);
    barrier();
    for (int ch = 2; ch < 6; ++ch)
        model->setChannelDelay(ch, 0.5 * ch);
    const DspConfig edited = session->config();
    QSignalSpy state(session.get(), &DSPDevice::connectStateChanged);
    unit->pullOut();
    QVERIFY(state.wait(kLoadWaitMs));
    QCOMPARE(session->notOnUnitCount(), 4);
    QVERIFY(offline->hasEdits());

    ui->answers.enqueue(send);
    QVERIFY(arrive());
    barrier();
    QCOMPARE(ui->questions, QStringList{OfflineEdits::questionText()});
    QCOMPARE(session->notOnUnitCount(), 0);
    QCOMPARE(unit->config().bytes(), session->config().bytes());
    QCOMPARE(model->channelDelay(1), 1.5);
    for (int ch = 2; ch < 6; ++ch)
        QCOMPARE(model->channelDelay(ch), send ? 0.5 * ch : double(unitBlock().delay(ch)));
    if (send)
        QCOMPARE(session->config().bytes(), edited.bytes());
}

void TestOfflineEdits::writesTheUnitTookUnansweredAskNothing()
{
    startOffline();
    QVERIFY(arrive());
    // The unit takes the write but its answers are lost, on every try.
    VirtualUnit::RandomFaults silent;
    silent.unansweredPerMille = 1000;
    unit->setRandomFaults(silent);
    model->setChannelDelay(2, 3.0);
    QTRY_COMPARE_WITH_TIMEOUT(session->notOnUnitCount(), 1, kLoadWaitMs);
    QSignalSpy state(session.get(), &DSPDevice::connectStateChanged);
    unit->pullOut();
    QVERIFY(state.wait(kLoadWaitMs));
    unit->clearFaults();

    QVERIFY(arrive());
    QVERIFY(ui->questions.isEmpty());
    QCOMPARE(session->notOnUnitCount(), 0);
    QCOMPARE(model->channelDelay(2), 3.0);
    QCOMPARE(unit->config().delay(2), 3.0f);
}

// The unit comes back (after a firmware upgrade it restarts twice) and the
// user edits before its block is read: the unit takes the edit, so nothing
// was changed without it and no question comes.
void TestOfflineEdits::editsAfterTheUnitCameBackAskNothing()
{
    startOffline();
    QVERIFY(arrive());
    QSignalSpy state(session.get(), &DSPDevice::connectStateChanged);
    unit->pullOut();
    QVERIFY(state.wait(kLoadWaitMs));
    QVERIFY(!offline->hasEdits());

    // The edit follows the connection at once, before the block is read.
    const auto connection = connect(session.get(), &DSPDevice::connectStateChanged, model.get(), [this] {
        if (session->isConnected())
            model->setChannelDelay(2, 3.5);
    });
    QVERIFY(arrive());
    disconnect(connection);
    barrier();
    QVERIFY(ui->questions.isEmpty());
    QVERIFY(!offline->hasEdits());
    QCOMPARE(model->channelDelay(2), 3.5);
    QCOMPARE(unit->config().delay(2), 3.5f);
}

QTEST_GUILESS_MAIN(TestOfflineEdits)
#include "tst_core_offlineedits.moc"
