// The parameter model on a session without a unit: every edit still lands in
// the live block, so the block and the model's signals show what an edit did.
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "model/outputchannel.h"
#include "support/scriptedsessionui.h"

namespace {

// The Q that crossover bands end up with: speakerTypeCrossovers expects both corners at exactly
// this value, and other tests start from this value plus a small offset so that a reset or a
// refusal can be told apart by the Q alone.
constexpr double kXoQ = 0.70710677;

// Records the model's signals by name, in the order they were emitted.
class SignalLog : public QObject
{
public:
    // Hooks every listed model signal to a recorder. The recorder takes no arguments, which Qt
    // allows for a functor on a signal that has them, so only the order of names is kept and never
    // the values.
    explicit SignalLog(DataManager *m)
    {
        // The name is kept as a pointer to a string literal, which lives for the whole program, so
        // the recorder can run after the constructor has returned.
        auto rec = [this](const char *name) { return [this, name] { names << QString::fromLatin1(name); }; };
        connect(m, &DataManager::dspParamLoaded, this, rec("dspParamLoaded"));
        connect(m, &DataManager::eqChannelChanged, this, rec("eqChannelChanged"));
        connect(m, &DataManager::eqParamChanged, this, rec("eqParamChanged"));
        connect(m, &DataManager::eqTypeChanged, this, rec("eqTypeChanged"));
        connect(m, &DataManager::speakerTypeChanged, this, rec("speakerTypeChanged"));
        connect(m, &DataManager::sourceChanged, this, rec("sourceChanged"));
        connect(m, &DataManager::paramStateChanged, this, rec("paramStateChanged"));
        connect(m, &DataManager::micSpectrumChanged, this, rec("micSpectrumChanged"));
        connect(m, &DataManager::freqSweepChanged, this, rec("freqSweepChanged"));
        connect(m, &DataManager::speakerStateChanged, this, rec("speakerStateChanged"));
        connect(m, &DataManager::selectedChannelChanged, this, rec("selectedChannelChanged"));
        connect(m, &DataManager::outputVolumeChanged, this, rec("outputVolumeChanged"));
        connect(m, &DataManager::outputDelayChanged, this, rec("outputDelayChanged"));
        connect(m, &DataManager::outputPhaseChanged, this, rec("outputPhaseChanged"));
        connect(m, &DataManager::allEqReset, this, rec("allEqReset"));
        connect(m, &DataManager::eqByPassChanged, this, rec("eqByPassChanged"));
    }
    // Hands back everything recorded since the last call and starts over. Tests call it once after
    // their setup, throwing that list away, so the next comparison sees only what the edit under
    // test emitted.
    QStringList take()
    {
        QStringList out = names;
        names.clear();
        return out;
    }
    QStringList names;
};

// Registry, session (no unit attached) and model, fresh for every test.
struct Rig
{
    // Tests change the family here to shrink the unit the model sees; in the data rows family 0 is
    // a 6-output unit and family 1 an 8-output, 6-input unit.
    DevManager registry;
    DSPDevice session;
    // Built from the session's address, so the session must be declared first; members are
    // destroyed in reverse order, so the model also goes before the session it points at.
    DataManager model{&session};
};

} // namespace

// Each test gets a fresh rig from init and works on the session's live block, comparing
// whole-block snapshots or single bands and the logged signal names against the expected result.
class TestDataManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selectionSignalOrder();
    void linkedSetKeepsSelectedLast();
    void loadIsRelayedInOrder();

    // Every slot ending in _data fills the table that QFETCH reads in the slot of the same name;
    // QTest runs that slot once per row, with init and cleanup around each run.
    void groupGain_data();
    void groupGain();
    void crossoverGainIsFixed();
    void groupFreq_data();
    void groupFreq();
    void groupQ_data();
    void groupQ();
    void enableWalk_data();
    void enableWalk();
    void kindOnSelectedOnly();
    void graphDrag_data();
    void graphDrag();

    void speakerTypeCrossovers_data();
    void speakerTypeCrossovers();
    void bypassRefusals_data();
    void bypassRefusals();

    void resetEq_data();
    void resetEq();
    void resetAllEqSignalsOnce();
    void resetAllAsksFirst_data();
    void resetAllAsksFirst();
    void crossoversOffAll();

    void channelEdits();
    void linkedOutputEdits_data();
    void linkedOutputEdits();
    void lockedChannelStaysOut();
    void mainVolume_data();
    void mainVolume();
    void routingMask_data();
    void routingMask();
    void routingGainFollowsSource();
    void sourceAndEqType();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void readingsOutOfRange();
    void storedFrequencyOfAnySize_data();
    void storedFrequencyOfAnySize();
    void scenesWithoutUnit();
    void factoryResetWithoutUnitAsksNothing();

private:
    // A reference to the live block, so a test that needs a before-and-after comparison copies it
    // into a DspConfig value first.
    const DspConfig &block() const { return rig->session.config(); }
    // Out-of-range indices give nullptr, as readingsOutOfRange checks.
    OutputChannel *ch(int i) const { return rig->model.channel(i); }
    void putBand(int c, int band, int freq, double gain, double q)
    {
        // Writes the band through the session, not through the model's edit methods, so the
        // linked-set spreading and the clamps under test do not touch the setup values.
        rig->session.writeBand(c, band, freq, gain, q, true);
    }
    // Links the given channels; the last one is selected.
    void link(const QList<int> &chans)
    {
        QList<OutputChannel *> list;
        for (int c : chans)
            list << ch(c);
        // Selecting first matters: setLinkedSet then moves the selected channel to the end, so the
        // set's order is the list's order with the last one selected.
        rig->model.selectChannel(list.last());
        rig->model.setLinkedSet(list);
    }

    // Recreated per test by init; the log below listens to this rig's model.
    std::unique_ptr<Rig> rig;
    std::unique_ptr<SignalLog> log;
};

// Channels 5 and 6 (4, 5) linked through their links while channel 1 is
// selected, channel 7 (6) outside: every output-stage edit of either linked
// channel reaches the other, as one edit; the unlinked one keeps its values.
void TestDataManager::linkedOutputEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("from");
    QTest::newRow("volume from CH5") << "volume" << 4;
    QTest::newRow("volume from CH6") << "volume" << 5;
    QTest::newRow("mute") << "mute" << 4;
    QTest::newRow("delay") << "delay" << 5;
    QTest::newRow("polarity") << "phase" << 4;
}

void TestDataManager::linkedOutputEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, from);
    DataManager &m = rig->model;
    m.setChannelVolume(4, 0.0, true);
    m.setChannelVolume(5, -2.0, true);
    m.setChannelPhase(5, 180.0);
    m.selectChannel(ch(0));
    m.setLinkedChannels({4, 5});
    const int other = from == 4 ? 5 : 4;
    const DspConfig before = block();
    QSignalSpy started(&m, &DataManager::editStarted);

    if (edit == QLatin1String("volume"))
        m.setVolumeLinked(from, m.channelVolume(from) - 4.0, true);
    else if (edit == QLatin1String("mute"))
        m.setMuteLinked(from, true);
    else if (edit == QLatin1String("delay"))
        m.setDelayLinked(from, 1.5);
    else
        m.setPhaseLinked(from, 180.0);

    QCOMPARE(started.count(), 1);
    if (edit == QLatin1String("volume")) {
        QCOMPARE(block().volume(from), before.volume(from) - 4.0f);
        QCOMPARE(block().volume(other), before.volume(other) - 4.0f);
    } else if (edit == QLatin1String("mute")) {
        QVERIFY(!m.channelOn(4));
        QVERIFY(!m.channelOn(5));
        QCOMPARE(block().volume(5), -2.0f);
        m.setMuteLinked(5, false);
        QVERIFY(m.channelOn(4));
        QVERIFY(m.channelOn(5));
    } else if (edit == QLatin1String("delay")) {
        QCOMPARE(block().delay(5), 1.5f);
        QCOMPARE(block().delay(4), 1.5f);
    } else {
        // Each turns its own polarity over.
        QCOMPARE(block().phase(4), 180.0f);
        QCOMPARE(block().phase(5), 0.0f);
    }
    QCOMPARE(block().bytes().mid(DspLayout::channelOffset(6), DspLayout::kChannelSize),
             before.bytes().mid(DspLayout::channelOffset(6), DspLayout::kChannelSize));
    QCOMPARE(m.linkedWith(0), QList<int>{0});
}

void TestDataManager::lockedChannelStaysOut()
{
    DataManager &m = rig->model;
    m.setLinkedChannels({3, 4, 5});
    link({3, 5, 4});
    m.setChannelLocked(5, true);
    QCOMPARE(m.linkedWith(4), (QList<int>{4, 3}));
    m.setVolumeLinked(4, -6.0, true);
    m.setMuteLinked(3, true);
    QCOMPARE(block().volume(3), -6.0f);
    QCOMPARE(block().volume(5), 0.0f);
    QVERIFY(m.channelOn(5));
    QVERIFY(!m.channelOn(4));
    // EQ edits of the selected channel leave it out too.
    m.setBandGain(4, 3.0);
    QCOMPARE(block().band(3, 4).gain, 3.0f);
    QCOMPARE(block().band(5, 4).gain, 0.0f);
    // Its own edits are its own.
    m.setChannelLocked(5, false);
    m.setVolumeLinked(5, -1.0, true);
    QCOMPARE(block().volume(4), -7.0f);
}

void TestDataManager::init()
{
    rig = std::make_unique<Rig>();
    // The log connects to the new model, so nothing from an earlier test's model can reach it.
    log = std::make_unique<SignalLog>(&rig->model);
}

void TestDataManager::cleanup()
{
    // The log is dropped before the model it listens to; resetting the rig then destroys its model
    // before its session.
    log.reset();
    rig.reset();
}

// ------------------------------------------------------------ selection

void TestDataManager::selectionSignalOrder()
{
    DataManager &m = rig->model;
    // A new model has no channel selected.
    QCOMPARE(m.selectedChannel(), nullptr);

    m.selectChannel(ch(2));
    // Selection announces the EQ channel first, then the selected channel.
    QCOMPARE(log->take(), QStringList({"eqChannelChanged", "selectedChannelChanged"}));
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(2)}));

    m.selectChannel(ch(2)); // already selected: nothing
    QVERIFY(log->take().isEmpty());

    // The selected channel is given first here; the model moves it to the end without announcing a
    // new selection, only eqChannelChanged.
    m.setLinkedSet({ch(2), ch(4), ch(5)});
    QCOMPARE(log->take(), QStringList({"eqChannelChanged"}));
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(4), ch(5), ch(2)}));

    // A member of the linked set keeps the set and moves to its end.
    m.selectChannel(ch(4));
    QCOMPARE(log->take(), QStringList({"eqChannelChanged", "selectedChannelChanged"}));
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(5), ch(2), ch(4)}));

    // A channel outside the set replaces it.
    QList<OutputChannel *> announced;
    // The signal carries the new channel as its argument.
    connect(&m, &DataManager::selectedChannelChanged, this, [&](OutputChannel *c) { announced << c; });
    m.selectChannel(ch(7));
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(7)}));
    QCOMPARE(announced, QList<OutputChannel *>({ch(7)}));

    // A null selection is ignored: the channel stays selected.
    m.selectChannel(nullptr);
    QCOMPARE(m.selectedChannel(), ch(7));
    // The log was last taken before channel 7 was chosen, and that choice gave two names, so the
    // null selection added none.
    QVERIFY(log->take().size() == 2);
}

void TestDataManager::linkedSetKeepsSelectedLast()
{
    DataManager &m = rig->model;
    m.selectChannel(ch(1));
    // Channel 3 appears twice and one entry is null; only the first copy of channel 3 is kept.
    m.setLinkedSet({ch(1), ch(3), nullptr, ch(3), ch(0)});
    // The stray null and the repeat are dropped; the selected channel goes last.
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(3), ch(0), ch(1)}));

    m.setLinkedSet({ch(3), ch(0)}); // the panel may leave the selected channel out
    QCOMPARE(m.linkedSet(), QList<OutputChannel *>({ch(3), ch(0)}));
    // The selected channel stays selected even though the set no longer holds it.
    QCOMPARE(m.selectedChannel(), ch(1));
}

void TestDataManager::loadIsRelayedInOrder()
{
    // A scene written to the live parameters counts as a complete load.
    UCharBuffer scene(DspLayout::kSceneDataSize, 0);
    // The buffer is all zero bytes, kSceneDataSize long; slot -1 writes it to the live parameters
    // rather than to a stored slot.
    QVERIFY(rig->model.writeScene(scene, -1));
    // The whole order counts: the load is announced first, then EQ, source and state.
    QCOMPARE(log->take(), QStringList({"dspParamLoaded", "eqParamChanged", "sourceChanged", "paramStateChanged"}));
}

// ------------------------------------------------------------ group EQ edits

void TestDataManager::groupGain_data()
{
    // The selected channel is the last in each list, so the target is its new gain and every
    // partner moves by the same step.
    QTest::addColumn<QList<double>>("gains");     // per linked channel 0, 1, 2 ...; the last is selected
    QTest::addColumn<double>("target");
    QTest::addColumn<QList<double>>("expected");

    // The selected 0 dB becomes +3, a step of +3; the partner's 11 + 3 = 14 is clamped to +12.
    QTest::newRow("raise 3 dB, partner clamped at +12")
        << QList<double>{11.0, 0.0} << 3.0 << QList<double>{12.0, 3.0};
    // Selected 0 goes to -10, a step of -10: -12 - 10 = -22 is clamped to -18 and 2 - 10 = -8.
    QTest::newRow("lower 10 dB, partner clamped at -18")
        << QList<double>{-12.0, 2.0, 0.0} << -10.0 << QList<double>{-18.0, -8.0, -10.0};
    // The step is taken from the requested target, not the clamped one: the selected 6 dB aims at
    // 20, a step of +14, so the partner's 0 + 14 is clamped to 12 like the selected channel's own
    // 20.
    QTest::newRow("target beyond the limit clamps the selected too")
        << QList<double>{0.0, 6.0} << 20.0 << QList<double>{12.0, 12.0};
    QTest::newRow("single channel") << QList<double>{4.5} << -1.5 << QList<double>{-1.5};
}

void TestDataManager::groupGain()
{
    QFETCH(QList<double>, gains);
    QFETCH(double, target);
    QFETCH(QList<double>, expected);
    const int band = 4;
    // link puts the last channel last, so it is the selected one.
    const int selCh = gains.size() - 1;

    QList<int> chans;
    for (int c = 0; c < gains.size(); ++c) {
        // Each channel has its own frequency and Q; only the selected one's
        // frequency spreads.
        putBand(c, band, 100 + 10 * c, gains.at(c), 1.0 + c);
        chans << c;
    }
    link(chans);
    log->take();

    rig->model.setBandGain(band, target);
    // One signal for the whole group, however many channels changed.
    QCOMPARE(log->take(), QStringList({"eqParamChanged"}));
    for (int c = 0; c < gains.size(); ++c) {
        const EqBand b = block().band(c, band);
        QCOMPARE(double(b.gain), expected.at(c));
        // Every linked channel ends at the selected channel's frequency; with two channels the
        // selected index is 1, so all read 110 Hz.
        QCOMPARE(int(b.freq), 100 + 10 * selCh);
        // Q is not spread by a gain edit: each channel keeps 1.0 + its index.
        QCOMPARE(b.q, float(1.0 + c));
        QCOMPARE(b.enable, 1.0f);
    }
    // A channel outside the linked set is left alone.
    QCOMPARE(block().band(gains.size(), band).gain, 0.0f);
}

void TestDataManager::crossoverGainIsFixed()
{
    // Channel 0 is the selected one below; its low-pass has a Q just off kXoQ and slope 4, so any
    // rewrite of Q or slope would show.
    rig->session.writeBandFull(0, DspLayout::kBandLowPass, 3000, -3, kXoQ + 0.013, 4);
    rig->session.writeBandFull(1, DspLayout::kBandLowPass, 5000, -3, kXoQ, 2);
    // Channel 0 is selected, channel 1 its partner with a different corner.
    link({1, 0});
    rig->model.setBandGain(DspLayout::kBandLowPass, 6.0);
    const EqBand sel = block().band(0, DspLayout::kBandLowPass);
    // The requested +6 dB is refused on a crossover band: gain stays -3 and nothing else of the
    // band is rewritten.
    QCOMPARE(sel.gain, -3.0f);
    QCOMPARE(sel.freq, 3000.0f);
    QCOMPARE(sel.q, float(kXoQ + 0.013));
    QCOMPARE(sel.enable, 4.0f); // slope kept
    // Because the gain edit was refused, the selected channel's frequency was not spread to the
    // partner either.
    QCOMPARE(block().band(1, DspLayout::kBandLowPass).freq, 5000.0f);
}

void TestDataManager::groupFreq_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("freq");
    // Band 31 is the high-pass corner and 32 the low-pass; 33 lies past the last band.
    QTest::addColumn<int>("expected"); // frequency of every linked channel after, 0 = unchanged
    QTest::addColumn<bool>("signal");

    QTest::newRow("parametric") << 0 << 7 << 1234.0 << 1234 << true;
    // 99.6 Hz is rounded, not cut, to whole hertz.
    QTest::newRow("rounded to whole Hz") << 0 << 7 << 99.6 << 100 << true;
    QTest::newRow("below 20 Hz") << 0 << 0 << 5.0 << 20 << true;
    QTest::newRow("above 20 kHz") << 0 << 30 << 25000.0 << 20000 << true;
    QTest::newRow("high-pass corner") << 0 << 31 << 80.0 << 80 << true;
    // In graphic mode a frequency edit of an EQ band is refused and nothing is announced.
    QTest::newRow("graphic refuses") << 1 << 7 << 1234.0 << 0 << false;
    // The unit knows no EQ mode: a crossover corner moves in graphic mode too.
    QTest::newRow("graphic moves crossover") << 1 << 32 << 1234.0 << 1234 << true;
    // Past the last band: refused without a signal.
    QTest::newRow("band 33") << 0 << 33 << 1234.0 << 0 << false;
}

void TestDataManager::groupFreq()
{
    QFETCH(int, eqType);
    QFETCH(int, band);
    QFETCH(double, freq);
    QFETCH(int, expected);
    QFETCH(bool, signal);

    // The EQ type is set before linking and before the snapshot, so its own signal is not part of
    // the comparison.
    rig->model.setEqType(eqType);
    // Channel 1 is selected, channel 3 is its partner.
    link({3, 1});
    const DspConfig before = block();
    log->take();

    rig->model.setBandFreq(band, freq);
    QCOMPARE(log->take(), signal ? QStringList({"eqParamChanged"}) : QStringList());
    // An expected frequency of 0 marks a refused edit: the whole block must equal the snapshot.
    if (!expected) {
        QVERIFY(block() == before);
        return;
    }
    for (int c : {3, 1}) {
        QCOMPARE(rig->model.bandFreq(c, band), expected);
        // Setting only the frequency leaves the band's other values.
        QCOMPARE(block().band(c, band).enable, before.band(c, band).enable);
        QCOMPARE(block().band(c, band).q, before.band(c, band).q);
    }
}

void TestDataManager::groupQ_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("band");
    // The partner moves by the selected channel's step, then is held to 0.7 ... 9.
    QTest::addColumn<double>("target"); // for the selected channel, which starts at Q 2.0
    QTest::addColumn<double>("partnerQ");
    QTest::addColumn<double>("expectedSel");
    QTest::addColumn<double>("expectedPartner");
    QTest::addColumn<bool>("signal");

    // Selected 2 becomes 3, a step of +1: the partner's 4 becomes 5.
    QTest::newRow("move both by +1") << 0 << 10 << 3.0 << 4.0 << 3.0 << 5.0 << true;
    // Step +2: 8.5 + 2 = 10.5 is clamped to 9.
    QTest::newRow("partner clamped at 9") << 0 << 10 << 4.0 << 8.5 << 4.0 << 9.0 << true;
    // Step -1: 1.2 - 1 = 0.2 is raised to 0.7.
    QTest::newRow("partner clamped at 0.7") << 0 << 10 << 1.0 << 1.2 << 1.0 << 0.7 << true;
    // A step of 0.0005 is under the 0.001 threshold, so neither channel changes and nothing is
    // announced.
    QTest::newRow("change below 0.001 ignored") << 0 << 10 << 2.0005 << 4.0 << 2.0 << 4.0 << false;
    QTest::newRow("graphic refuses") << 1 << 10 << 3.0 << 4.0 << 2.0 << 4.0 << false;
    // Band 40 is refused; the setup below writes band 30 instead, which must come through
    // unchanged.
    QTest::newRow("band 40") << 0 << 40 << 3.0 << 4.0 << 2.0 << 4.0 << false;
}

void TestDataManager::groupQ()
{
    QFETCH(int, eqType);
    QFETCH(int, band);
    QFETCH(double, target);
    QFETCH(double, partnerQ);
    QFETCH(double, expectedSel);
    QFETCH(double, expectedPartner);
    QFETCH(bool, signal);

    // Out-of-range rows still need a real band for setup and checking, so they use band 30.
    const int b = qMin(band, 30);
    putBand(0, b, 500, 1.0, 2.0);
    putBand(1, b, 800, -2.0, partnerQ);
    rig->model.setEqType(eqType);
    // Channel 0, at 500 Hz and Q 2, is the selected one; channel 1 is its partner at 800 Hz.
    link({1, 0});
    log->take();

    rig->model.setBandQ(band, target);
    QCOMPARE(log->take(), signal ? QStringList({"eqParamChanged"}) : QStringList());
    // Compared with a tolerance, because Q is kept as a float in the block.
    QVERIFY(qAbs(rig->model.bandQ(0, b) - expectedSel) < 1e-5);
    QVERIFY(qAbs(rig->model.bandQ(1, b) - expectedPartner) < 1e-5);
    // Gains stay each channel's own; the frequency follows the selected channel on a change.
    QCOMPARE(rig->model.bandGain(1, b), -2.0);
    QCOMPARE(rig->model.bandFreq(1, b), signal ? 500 : 800);
}

void TestDataManager::enableWalk_data()
{
    QTest::addColumn<int>("band");
    // link below puts channel 0 first and the last channel last, so list order is set order.
    QTest::addColumn<QList<double>>("before"); // per linked channel in set order
    QTest::addColumn<double>("value");
    QTest::addColumn<QList<double>>("after");
    QTest::addColumn<bool>("signal");

    QTest::newRow("all switched off") << 3 << QList<double>{1, 1, 1} << 0.0 << QList<double>{0, 0, 0} << true;
    // The first channel of the set already holds the value, so the edit stops there and the other
    // two stay on.
    QTest::newRow("first already off: nothing") << 3 << QList<double>{0, 1, 1} << 0.0 << QList<double>{0, 1, 1} << false;
    // The first channel is switched off; the second already is off, so the walk stops and the
    // third stays on. No eqParamChanged is expected in this case.
    QTest::newRow("walk stops at the second") << 3 << QList<double>{1, 0, 1} << 0.0 << QList<double>{0, 0, 1} << false;
    // On a crossover band the value is a slope: both channels take slope 3.
    QTest::newRow("crossover slope") << 31 << QList<double>{0, 0} << 3.0 << QList<double>{3, 3} << true;
    // 2.005 is within 0.01 of the first channel's 2, so it counts as already set and the second
    // channel keeps 0.
    QTest::newRow("slope within 0.01 counts as set") << 32 << QList<double>{2, 0} << 2.005 << QList<double>{2, 0} << false;
    // Refused; setup and checks use band 32.
    QTest::newRow("band 33") << 33 << QList<double>{1, 1} << 0.0 << QList<double>{1, 1} << false;
}

void TestDataManager::enableWalk()
{
    QFETCH(int, band);
    QFETCH(QList<double>, before);
    QFETCH(double, value);
    QFETCH(QList<double>, after);
    QFETCH(bool, signal);

    // Out-of-range rows set up and read band 32, the last real one.
    const int b = qMin(band, 32);
    QList<int> chans;
    for (int i = 0; i < before.size(); ++i) {
        // Written through the session, so no walk runs during setup.
        rig->session.writeBandEnable(i, b, before.at(i));
        chans << i;
    }
    link(chans);
    log->take();

    rig->model.setBandEnable(band, value);
    QCOMPARE(log->take(), signal ? QStringList({"eqParamChanged"}) : QStringList());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(rig->model.bandEnable(i, b), after.at(i));
}

void TestDataManager::kindOnSelectedOnly()
{
    // Channel 5 is selected, channel 2 its partner.
    link({2, 5});
    log->take();
    rig->model.setBandKind(6, 2);
    QCOMPARE(rig->model.bandKind(5, 6), 2);
    // The filter kind changes on the selected channel only; the partner keeps 0.
    QCOMPARE(rig->model.bandKind(2, 6), 0);
    QCOMPARE(log->take(), QStringList({"eqParamChanged"}));
    // Setting the same kind again is a no-op without a signal.
    rig->model.setBandKind(6, 2); // unchanged: nothing
    QVERIFY(log->take().isEmpty());
}

void TestDataManager::graphDrag_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("band");
    // With link({1, 0}) below, channel 0 is selected and channel 1 is the partner.
    QTest::addColumn<int>("dragged");   // channel the drag happened on
    QTest::addColumn<int>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    // channel 0: 1000 Hz, +2 dB, Q 2; channel 1: 2000 Hz, +10 dB, Q 8.5
    QTest::addColumn<QList<double>>("expected"); // freq0, gain0, q0, freq1, gain1, q1

    // Frequency is copied to both. Gain moves 2 to 5, a step of +3, so the partner's 10 + 3 = 13
    // is held at 12; Q moves 2 to 3, so 8.5 + 1 = 9.5 is held at 9.
    QTest::newRow("parametric moves all three")
        << 0 << 12 << 0 << 1500 << 5.0 << 3.0 << QList<double>{1500, 5, 3, 1500, 12, 9};
    // A drag on the partner leads the same way: gain 10 to 4 is -6, so channel 0 goes 2 - 6 = -4;
    // Q 8.5 to 8 is -0.5, so 2 - 0.5 = 1.5.
    QTest::newRow("drag on a partner") << 0 << 12 << 1 << 900 << 4.0 << 8.0
                                       << QList<double>{900, -4, 1.5, 900, 4, 8};
    // Graphic mode takes only the gain, with the same step and clamp as the parametric row: +3 on
    // channel 0, 13 held at 12 on channel 1.
    QTest::newRow("graphic keeps frequency and Q")
        << 1 << 12 << 0 << 1500 << 5.0 << 3.0 << QList<double>{1000, 5, 2, 2000, 12, 8.5};
    // Channel 7 is not in the linked set, so neither channel changes.
    QTest::newRow("channel outside the set") << 0 << 12 << 7 << 1500 << 5.0 << 3.0
                                             << QList<double>{1000, 2, 2, 2000, 10, 8.5};
    QTest::newRow("band 33") << 0 << 33 << 0 << 1500 << 5.0 << 3.0 << QList<double>{1000, 2, 2, 2000, 10, 8.5};
}

void TestDataManager::graphDrag()
{
    QFETCH(int, eqType);
    QFETCH(int, band);
    QFETCH(int, dragged);
    QFETCH(int, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(QList<double>, expected);

    // Band 33 would read 0 Hz, so rows for it are checked on band 30, which must be untouched.
    const int b = qMin(band, 30);
    putBand(0, b, 1000, 2.0, 2.0);
    putBand(1, b, 2000, 10.0, 8.5);
    rig->model.setEqType(eqType);
    link({1, 0});
    rig->model.setBandFromGraph(dragged, band, freq, gain, q);
    for (int c = 0; c < 2; ++c) {
        // expected holds three numbers per channel: frequency, gain, Q.
        QCOMPARE(rig->model.bandFreq(c, b), int(expected.at(3 * c)));
        QCOMPARE(rig->model.bandGain(c, b), expected.at(3 * c + 1));
        QVERIFY2(qAbs(rig->model.bandQ(c, b) - expected.at(3 * c + 2)) < 1e-5,
                 qPrintable(QString::number(rig->model.bandQ(c, b))));
    }
}

// ------------------------------------------------------------ speaker types, bypass

void TestDataManager::speakerTypeCrossovers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hpFreq");
    QTest::addColumn<int>("hpSlope");
    QTest::addColumn<int>("lpFreq");
    QTest::addColumn<int>("lpSlope");

    // Per speaker type: high-pass corner and slope on band 31, low-pass corner and slope on band
    // 32.
    QTest::newRow("NOTUSED") << 0 << 20 << 0 << 20000 << 0;
    QTest::newRow("FR FULL") << 2 << 20 << 0 << 20000 << 0;
    QTest::newRow("FL TW") << 3 << 5000 << 2 << 20000 << 0;
    QTest::newRow("RR MR") << 14 << 500 << 2 << 6000 << 0;
    QTest::newRow("FL WF") << 7 << 60 << 2 << 800 << 2;
    QTest::newRow("F CENTER FULL") << 9 << 20 << 2 << 20000 << 0;
    QTest::newRow("F CENTER HIGH") << 10 << 2000 << 2 << 20000 << 0;
    QTest::newRow("RL WF") << 15 << 60 << 2 << 800 << 2;
    QTest::newRow("SUB1") << 17 << 20 << 0 << 150 << 2;
    QTest::newRow("SUB2") << 18 << 20 << 0 << 150 << 2;
    // A code with no row of its own is handled like NOTUSED.
    QTest::newRow("unknown code gets the NOTUSED row") << 42 << 20 << 0 << 20000 << 0;
}

void TestDataManager::speakerTypeCrossovers()
{
    QFETCH(int, type);
    QFETCH(int, hpFreq);
    QFETCH(int, hpSlope);
    QFETCH(int, lpFreq);
    QFETCH(int, lpSlope);

    // Start from a different crossover so that every value is seen to change.
    rig->session.writeBandFull(4, 31, 333, -3, kXoQ + 0.026, 5);
    rig->session.writeBandFull(4, 32, 4444, -3, kXoQ + 0.026, 5);
    log->take();

    rig->model.setSpeakerType(4, type, 0);
    // Both signals in this order, also for the unknown code.
    QCOMPARE(log->take(), QStringList({"speakerTypeChanged", "eqParamChanged"}));
    QCOMPARE(rig->model.speakerType(4), type);
    const EqBand hp = block().band(4, 31);
    const EqBand lp = block().band(4, 32);
    QCOMPARE(int(hp.freq), hpFreq);
    QCOMPARE(int(hp.enable), hpSlope);
    QCOMPARE(int(lp.freq), lpFreq);
    QCOMPARE(int(lp.enable), lpSlope);
    // Whatever the type, both corners get gain -3 and Q kXoQ.
    for (const EqBand &x : {hp, lp}) {
        QCOMPARE(x.gain, -3.0f);
        QCOMPARE(x.q, float(kXoQ));
    }
    // The high-pass band gets kind 3 and the low-pass band kind 4.
    QCOMPARE(hp.kind, 3.0f);
    QCOMPARE(lp.kind, 4.0f);
}

void TestDataManager::bypassRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("bandChanges");

    QTest::newRow("gain") << "gain" << false;
    QTest::newRow("frequency") << "freq" << false;
    QTest::newRow("Q") << "q" << false;
    QTest::newRow("graph drag") << "graph" << false;
    QTest::newRow("reset EQ") << "resetEq" << false;
    QTest::newRow("reset all EQ") << "resetAllEq" << false;
    // Enable and kind edits still reach the stored band while the EQ is bypassed.
    QTest::newRow("enable goes through") << "enable" << true;
    QTest::newRow("kind goes through") << "kind" << true;
}

void TestDataManager::bypassRefusals()
{
    QFETCH(QString, op);
    QFETCH(bool, bandChanges);
    DataManager &m = rig->model;

    // Channel 2, band 5 gets 640 Hz, +6 dB, Q 3, which differ from the band's default.
    putBand(2, 5, 640, 6.0, 3.0);
    // A linked set of one, so channel 2 is selected.
    link({2});
    log->take();
    m.setEqBypass(2, true);
    // Turning bypass on announces the bypass and then the EQ.
    QCOMPARE(log->take(), QStringList({"eqByPassChanged", "eqParamChanged"}));
    QVERIFY(m.eqBypass(2));
    // The flat view shows the default band while the stored one is kept.
    QCOMPARE(m.bandGain(2, 5), 0.0);
    // While bypassed the reading is the default band 5, at 63 Hz and 0 dB.
    QCOMPARE(m.bandFreq(2, 5), 63);
    const EqBand stored = block().band(2, 5);

    if (op == "gain")
        m.setBandGain(5, 3.0);
    else if (op == "freq")
        m.setBandFreq(5, 1000);
    else if (op == "q")
        m.setBandQ(5, 7.0);
    else if (op == "graph")
        m.setBandFromGraph(2, 5, 1000, 3.0, 7.0);
    else if (op == "resetEq")
        m.resetEq(2);
    else if (op == "resetAllEq")
        m.resetAllEq();
    else if (op == "enable")
        m.setBandEnable(5, 0.0);
    else if (op == "kind")
        m.setBandKind(5, 1);
    // Comparing the stored band, not the reading, shows whether the edit went through underneath
    // the bypass.
    QCOMPARE(block().band(2, 5) != stored, bandChanges);

    m.setEqBypass(2, false);
    // Switching bypass off shows the stored band again, with its frequency and gain; the enable
    // and kind rows change neither.
    QCOMPARE(m.bandFreq(2, 5), 640);
    QCOMPARE(m.bandGain(2, 5), 6.0);
}

// ------------------------------------------------------------ resets

void TestDataManager::resetEq_data()
{
    QTest::addColumn<int>("eqType");
    QTest::addColumn<int>("freq");
    QTest::addColumn<double>("q");
    // Parametric reset puts band 1 back to its default frequency and Q.
    QTest::newRow("parametric: all defaults") << 0 << 25 << 5.8;
    // Graphic reset clears only the gain: 700 Hz and Q 1.5 remain.
    QTest::newRow("graphic: gain only") << 1 << 700 << 1.5;
}

void TestDataManager::resetEq()
{
    QFETCH(int, eqType);
    QFETCH(int, freq);
    QFETCH(double, q);

    rig->model.setEqType(eqType);
    // Band 1 of channel 3 is set and then switched off, to show that reset turns it on again.
    putBand(3, 1, 700, 9.0, 1.5);
    rig->session.writeBandEnable(3, 1, 0.0);
    // The same band on channel 4 shows that only the named channel is reset.
    putBand(4, 1, 700, 9.0, 1.5);
    // Channel 3's high-pass with slope 4 shows that crossovers are left alone.
    rig->session.writeBandFull(3, 31, 100, -3, kXoQ, 4);
    log->take();

    rig->model.resetEq(3);
    QCOMPARE(log->take(), QStringList({"eqParamChanged"}));
    const EqBand b = block().band(3, 1);
    QCOMPARE(int(b.freq), freq);
    QCOMPARE(b.gain, 0.0f);
    QVERIFY(qAbs(b.q - q) < 1e-6);
    QCOMPARE(b.enable, 1.0f); // a reset band is on
    QCOMPARE(block().band(3, 31).enable, 4.0f); // crossovers untouched
    QCOMPARE(block().band(4, 1).gain, 9.0f);    // other channels untouched
}

void TestDataManager::resetAllEqSignalsOnce()
{
    // First channel, first band, and below last channel, last EQ band, so the reset must cover the
    // whole range.
    putBand(0, 0, 30, 5, 2);
    putBand(11, 30, 15000, -5, 2);
    log->take();
    rig->model.resetAllEq();
    // One allEqReset for everything, no per-channel eqParamChanged.
    QCOMPARE(log->take(), QStringList({"allEqReset"}));
    QCOMPARE(block().band(0, 0).gain, 0.0f);
    // Defaults at the range ends: band 0 at 20 Hz, band 30 at 20000 Hz.
    QCOMPARE(block().band(0, 0).freq, 20.0f);
    QCOMPARE(block().band(11, 30).freq, 20000.0f);
    QCOMPARE(block().band(11, 30).gain, 0.0f);
}

void TestDataManager::resetAllAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestDataManager::resetAllAsksFirst()
{
    QFETCH(bool, confirm);
    ScriptedSessionUi ui;
    // The queued answer is what the confirmation question gets.
    ui.answers.enqueue(confirm);
    DataManager &m = rig->model;

    // Main volume, source and routing are set so it can be checked that the reset leaves them.
    m.setMainVolume(-10, false);
    m.setSource(3);
    m.setRoutingMask(1, 0);
    for (int c : {1, 6}) {
        m.setChannelDelay(c, 4.0);
        m.setChannelPhase(c, 180);
        m.setChannelVolume(c, -7, false);
        m.setSpeakerType(c, 7);
        putBand(c, 9, 1000, 4.0, 3.0);
        // The delay converters come from a shared list, so the index is checked against its size
        // before use.
        if (c < delayConverters().size())
            delayConverters().at(c)->setMs(4.0);
    }
    const DspConfig before = block();
    log->take();

    // resetAll returns the user's answer.
    QCOMPARE(m.resetAll(), confirm);
    QCOMPARE(ui.questions, QStringList({"Reset ALL resets every channel: EQ, crossovers, delay, polarity, volume and speaker type go "
                                                  "back to their defaults. A backup is kept. Reset every channel?"}));
    // Declined: the block is byte-for-byte the snapshot and nothing was announced.
    if (!confirm) {
        QVERIFY(block() == before);
        QVERIFY(log->take().isEmpty());
        return;
    }
    for (int c : {1, 6}) {
        QCOMPARE(m.channelDelay(c), 0.0);
        QCOMPARE(m.channelPhase(c), 0.0);
        QCOMPARE(m.channelVolume(c), 0.0);
        QVERIFY(m.channelOn(c));
        QCOMPARE(m.speakerType(c), 0);
        QCOMPARE(m.bandEnable(c, 31), 0.0);
        QCOMPARE(m.bandFreq(c, 32), 20000);
        QCOMPARE(m.bandGain(c, 9), 0.0);
        // The delay converters are reset along with the block.
        QCOMPARE(delayConverters().at(c)->ms(), 0.0);
    }
    // Main volume, source and routing stay.
    QCOMPARE(m.mainVolume(), -10.0);
    QCOMPARE(m.source(), 3);
    QCOMPARE(block().digitalMix(1, 1).routedL, 0.0f);
    const QStringList names = log->take();
    QCOMPARE(names.first(), QString("allEqReset"));
    // Twelve each: one per channel, not just the two that were edited.
    QCOMPARE(names.count("outputDelayChanged"), 12);
    QCOMPARE(names.count("speakerTypeChanged"), 12);
}

void TestDataManager::crossoversOffAll()
{
    for (int c = 0; c < 12; ++c) {
        // Every channel gets a slope on both corners, so all twelve must be cleared.
        rig->session.writeBandEnable(c, 31, 2);
        rig->session.writeBandEnable(c, 32, 3);
    }
    // Channel 5's low-pass corner moves to 900 Hz, to show the corner survives.
    rig->session.writeBandFull(5, 32, 900, -3, kXoQ, 3);
    log->take();
    rig->model.crossoversOffAll();
    // One signal for all channels.
    QCOMPARE(log->take(), QStringList({"eqParamChanged"}));
    for (int c = 0; c < 12; ++c) {
        QCOMPARE(rig->model.bandEnable(c, 31), 0.0);
        QCOMPARE(rig->model.bandEnable(c, 32), 0.0);
    }
    QCOMPARE(rig->model.bandFreq(5, 32), 900); // corner kept
}

// ------------------------------------------------------------ channel, main, routing, source

void TestDataManager::channelEdits()
{
    DataManager &m = rig->model;
    QSignalSpy delaySpy(&m, &DataManager::outputDelayChanged);
    QSignalSpy phaseSpy(&m, &DataManager::outputPhaseChanged);

    // With false as the last argument the channel ends up off, as the next checks show.
    m.setChannelVolume(3, -12.5, false);
    // The output stage has its own signal: the EQ panels and graph stay put.
    QCOMPARE(log->take(), QStringList({"outputVolumeChanged"}));
    QCOMPARE(m.channelVolume(3), -12.5);
    QVERIFY(!m.channelOn(3));
    // The channel's handle reads the same value as the model.
    QCOMPARE(ch(3)->volume(), -12.5);

    m.setChannelDelay(3, 2.75);
    QCOMPARE(m.channelDelay(3), 2.75);
    QCOMPARE(ch(3)->delay(), 2.75);
    m.setChannelDelay(3, 25.0); // more than the unit holds
    // 25 ms is clamped to the 10 ms the unit holds.
    QCOMPARE(m.channelDelay(3), 10.0);
    // The clamped call is announced too, so there are two signals, each carrying the channel index
    // first.
    QCOMPARE(delaySpy.count(), 2);
    QCOMPARE(delaySpy.at(0).at(0).toInt(), 3);

    m.setChannelPhase(3, 180);
    m.setChannelPhase(3, 90); // not a polarity
    // 90 is refused; the channel keeps 180 and only the first call is announced.
    QCOMPARE(m.channelPhase(3), 180.0);
    QCOMPARE(phaseSpy.count(), 1);
    QCOMPARE(phaseSpy.at(0).at(0).toInt(), 3);
}

void TestDataManager::mainVolume_data()
{
    QTest::addColumn<int>("dB");
    QTest::addColumn<bool>("stored");
    // From -40 to +6 dB a value is stored; past either end it is refused.
    QTest::newRow("-40") << -40 << true;
    QTest::newRow("+6") << 6 << true;
    QTest::newRow("-12") << -12 << true;
    QTest::newRow("+7") << 7 << false;
    QTest::newRow("-41") << -41 << false;
}

void TestDataManager::mainVolume()
{
    QFETCH(int, dB);
    QFETCH(bool, stored);
    rig->model.setMainVolume(dB, false);
    QCOMPARE(rig->model.mainVolume(), stored ? double(dB) : 0.0);
    // A stored value with false leaves main off; a refused one leaves the block's main state.
    QCOMPARE(rig->model.mainOn(), !stored && block().mainOn() != 0.0f);
    // Main volume edits emit none of the logged signals.
    QVERIFY(log->take().isEmpty());
}

void TestDataManager::routingMask_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QList<bool>>("routed"); // inputs 0 ... 7 of channel 2

    // Source 0: each set bit of 0x85, bits 0, 2 and 7, routes that input.
    QTest::newRow("HIGH IN") << 0 << 0x85u << QList<bool>{1, 0, 1, 0, 0, 0, 0, 1};
    QTest::newRow("LOW IN none") << 1 << 0x0u << QList<bool>{0, 0, 0, 0, 0, 0, 0, 0};
    // Source 2: 0x10 routes every even input, the left side.
    QTest::newRow("BT left") << 2 << 0x10u << QList<bool>{1, 0, 1, 0, 1, 0, 1, 0};
    // Source 3: 0x80 routes every odd input, the right side.
    QTest::newRow("SPDIF right") << 3 << 0x80u << QList<bool>{0, 1, 0, 1, 0, 1, 0, 1};
    QTest::newRow("COAX both") << 4 << 0x300u << QList<bool>{1, 1, 1, 1, 1, 1, 1, 1};
    // 0x30 routes nothing for source 4, which reacts to 0x300 in the row above.
    QTest::newRow("COAX ignores BT bits") << 4 << 0x30u << QList<bool>{0, 0, 0, 0, 0, 0, 0, 0};
}

void TestDataManager::routingMask()
{
    QFETCH(int, source);
    QFETCH(uint, mask);
    QFETCH(QList<bool>, routed);
    rig->model.setSource(source);
    rig->model.setRoutingMask(2, mask);
    for (int i = 0; i < 8; ++i)
        QVERIFY2(rig->model.isRouted(2, i) == routed.at(i), qPrintable(QString::number(i)));
    // Input 8 is past the last input and reads as not routed.
    QVERIFY(!rig->model.isRouted(2, 8));
}

void TestDataManager::routingGainFollowsSource()
{
    DataManager &m = rig->model;
    // Source 0 is the default; the gain goes into that source's slot in the analog table.
    m.setRoutingGain(0, 3, -6.0);
    QCOMPARE(block().analogGain(0, 0, 3), -6.0f);
    m.setSource(1);
    m.setRoutingGain(0, 3, -9.0);
    QCOMPARE(block().analogGain(0, 1, 3), -9.0f);
    // Source 1 has its own slot, so source 0's -6 dB is kept.
    QCOMPARE(block().analogGain(0, 0, 3), -6.0f);
    m.setSource(4);
    // For source 4 inputs pair up, so inputs 4 and 5 both land in pair 2 of the digital mix.
    m.setRoutingGain(0, 4, -1.0); // even input: left
    m.setRoutingGain(0, 5, -2.0); // odd input: right
    QCOMPARE(block().digitalMix(0, 2).gainL, -1.0f);
    QCOMPARE(block().digitalMix(0, 2).gainR, -2.0f);
}

void TestDataManager::sourceAndEqType()
{
    DataManager &m = rig->model;
    m.setSource(2);
    QCOMPARE(m.source(), 2);
    QCOMPARE(log->take(), QStringList({"sourceChanged"}));
    // 5 is out of range but still announced, so the source box redraws.
    m.setSource(5); // not stored, still announced
    QCOMPARE(m.source(), 2);
    QCOMPARE(log->take(), QStringList({"sourceChanged"}));

    QCOMPARE(m.eqType(), 0);
    m.setEqType(1);
    // Setting the same type again announces nothing; 2 is refused silently.
    m.setEqType(1);
    m.setEqType(2);
    QCOMPARE(m.eqType(), 1);
    QCOMPARE(log->take(), QStringList({"eqTypeChanged"}));
}

void TestDataManager::badInputChangesNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("family"); // device family in use
    QTest::newRow("volume channel 12") << "volume12" << 5;
    QTest::newRow("volume channel -1") << "volume-1" << 5;
    // Family 0 has six outputs, so channel 7 is past its end.
    QTest::newRow("volume channel 7 on a 6-output unit") << "volume7" << 0;
    QTest::newRow("delay channel 12") << "delay12" << 5;
    QTest::newRow("phase channel -3") << "phase-3" << 5;
    QTest::newRow("bypass channel 12") << "bypass12" << 5;
    // Family 1 has eight outputs, so channel 8 is past its end.
    QTest::newRow("speaker type channel 8 on an 8-output unit") << "speaker8" << 1;
    QTest::newRow("reset EQ channel 12") << "resetEq12" << 5;
    QTest::newRow("routing input 8") << "gainInput8" << 5;
    // Family 1 has six inputs, so input 6 is past its end.
    QTest::newRow("routing input 6 on a 6-input unit") << "gainInput6" << 1;
    QTest::newRow("routing mask channel 20") << "mask20" << 5;
    QTest::newRow("main volume +7") << "main7" << 5;
    QTest::newRow("gain band 33") << "gain33" << 5;
    QTest::newRow("gain band -1") << "gain-1" << 5;
    QTest::newRow("enable band 33") << "enable33" << 5;
    QTest::newRow("kind band 33") << "kind33" << 5;
    QTest::newRow("Q not a number") << "qNaN" << 5;
    QTest::newRow("select slot 10") << "select10" << 5;
    QTest::newRow("save slot -1") << "save-1" << 5;
    QTest::newRow("write scene slot 10") << "write10" << 5;
}

void TestDataManager::badInputChangesNothing()
{
    QFETCH(QString, op);
    QFETCH(int, family);
    DataManager &m = rig->model;
    rig->registry.setFamily(family);
    // EQ-band edits act on the selected channel, so a set must exist for those rows to be refused
    // for their band and not for lack of a selection.
    link({0, 1});
    const DspConfig before = block();
    log->take();

    // The other operations return nothing, so they start out as refused; only the slot calls can
    // clear it.
    bool refused = true; // what the slot operations report
    if (op == "volume12")
        m.setChannelVolume(12, -5, true);
    else if (op == "volume-1")
        m.setChannelVolume(-1, -5, true);
    else if (op == "volume7")
        m.setChannelVolume(7, -5, true);
    else if (op == "delay12")
        m.setChannelDelay(12, 3);
    else if (op == "phase-3")
        m.setChannelPhase(-3, 180);
    else if (op == "bypass12")
        m.setEqBypass(12, true);
    else if (op == "speaker8")
        m.setSpeakerType(8, 7, 0);
    else if (op == "resetEq12")
        m.resetEq(12);
    else if (op == "gainInput8")
        m.setRoutingGain(0, 8, -3);
    else if (op == "gainInput6")
        m.setRoutingGain(0, 6, -3);
    else if (op == "mask20")
        m.setRoutingMask(20, 0xff);
    else if (op == "main7")
        m.setMainVolume(7, true);
    else if (op == "gain33")
        m.setBandGain(33, 3);
    else if (op == "gain-1")
        m.setBandGain(-1, 3);
    else if (op == "enable33")
        m.setBandEnable(33, 0);
    else if (op == "kind33")
        m.setBandKind(33, 1);
    else if (op == "qNaN")
        m.setBandQ(3, std::numeric_limits<double>::quiet_NaN());
    else if (op == "select10")
        refused = !m.selectScene(10);
    else if (op == "save-1")
        refused = !m.saveScene(-1);
    else if (op == "write10")
        refused = !m.writeScene(UCharBuffer(DspLayout::kSceneDataSize, 1), 10);
    else
        QFAIL("unknown operation");

    // A refused edit leaves every byte of the block and sends none of the logged signals.
    QVERIFY(block() == before);
    QVERIFY(log->take().isEmpty());
    QVERIFY(refused);
}

void TestDataManager::readingsOutOfRange()
{
    DataManager &m = rig->model;
    QCOMPARE(m.channel(12), nullptr);
    QCOMPARE(m.channel(-1), nullptr);
    QCOMPARE(m.channel(11)->index(), 11);
    // Counts only EQ bands 0 ... 30; the corners 31 and 32 are separate.
    QCOMPARE(m.bandCount(), 31);
    QCOMPARE(m.channelVolume(12), 0.0);
    QCOMPARE(m.bandFreq(0, 33), 0);
    QCOMPARE(m.bandGain(0, 31), -3.0); // a crossover always reads -3
    // Band 2's default reads as a whole number of hertz.
    QCOMPARE(m.bandFreq(0, 2), 31);    // whole Hz
    // The low-pass corner reads kind 4.
    QCOMPARE(m.bandKind(0, 32), 4);
    QVERIFY(m.channelOn(0));

    // Channels beyond the unit's outputs read 0 although their handles stay.
    rig->registry.setFamily(0);
    // The model still keeps twelve channel handles.
    QCOMPARE(m.allChannels().size(), 12);
    QCOMPARE(m.channelOn(6), false);
    QCOMPARE(m.bandFreq(6, 0), 0);
    QCOMPARE(m.channelOn(5), true);
}

void TestDataManager::storedFrequencyOfAnySize_data()
{
    QTest::addColumn<float>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("shownLowPass");
    QTest::newRow("19.5 Hz") << 19.5f << 20 << 20;
    QTest::newRow("-19.5 Hz") << -19.5f << 20 << 20;
    // No number at all: the band's own default, the low-pass's open end.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 40 << 20000;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 20000 << 20000;
    QTest::newRow("3e9 Hz") << 3e9f << 20000 << 20000;
    QTest::newRow("-3e9 Hz") << -3e9f << 20 << 20;
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << 20000 << 20000;
}

void TestDataManager::storedFrequencyOfAnySize()
{
    // A block from a unit or a file is taken as it comes, and shown as the
    // unit would take it back: whatever a frequency word holds reads as a
    // frequency of 20 ... 20000 Hz.
    QFETCH(float, stored);
    QFETCH(int, shown);
    QFETCH(int, shownLowPass);
    // Built here from defaults, independent of the session's own block.
    DspConfig scene;
    makeDefaultConfig(scene, 12, 8);
    // The raw float goes straight into the frequency word, past any setter that would clamp it.
    scene.setFloatAt(DspLayout::bandOffset(1, 3) + DspLayout::kBandFreq, stored);
    scene.setFloatAt(DspLayout::bandOffset(1, DspLayout::kBandLowPass) + DspLayout::kBandFreq, stored);
    const QByteArray data = scene.sceneData();
    // Loaded as live parameters, like a block from a unit or a file.
    QVERIFY(rig->model.writeScene(UCharBuffer(data.cbegin(), data.cend()), -1));
    QCOMPARE(rig->model.bandFreq(1, 3), shown);
    // Both the model reading and the channel handle reading must agree on the clamped value.
    QCOMPARE(ch(1)->freq(DspLayout::kBandLowPass), shownLowPass);
}

void TestDataManager::scenesWithoutUnit()
{
    DataManager &m = rig->model;
    // Without a unit: scene 0, ten slots all unused, and no slot selected.
    QCOMPARE(m.currentScene(), 0);
    QCOMPARE(m.usedSceneSlots(), QVector<bool>(10, false));
    QCOMPARE(m.selectedSlot(), -1);
    // Without a unit the slot commands fail at once but still let the scene
    // box redraw.
    QVERIFY(!m.saveScene(2));
    QCOMPARE(log->take(), QStringList({"paramStateChanged"}));

    // The live scene data can be read without a unit; the result says that
    // it did not come from one.
    UCharBuffer buffer(DspLayout::kSceneDataSize, 0xAA);
    // false says the data did not come from a unit, yet the buffer is still filled below.
    QVERIFY(!m.readScene(buffer, 0));
    QCOMPARE(buffer.size(), DspLayout::kSceneDataSize);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.constData()), buffer.size()), block().sceneData());
}

void TestDataManager::factoryResetWithoutUnitAsksNothing()
{
    // The erase question would only be followed by a failure: without a
    // unit the user hears that none is connected, and nothing is asked.
    ScriptedSessionUi ui;
    // A yes is queued, so if a question were asked it would be answered and recorded; an empty
    // question list proves none was.
    ui.answers.enqueue(true);
    QVERIFY(!rig->model.factoryReset());
    QVERIFY(ui.questions.isEmpty());
    // Exactly one notice, with a button, and no notice text says the reset failed.
    QCOMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices.first().text.contains(QLatin1String("No unit is connected")), qPrintable(ui.lastText()));
    QVERIFY(ui.notices.first().withButton);
    QVERIFY(!ui.noticeTexts().join(QLatin1Char(' ')).contains(QLatin1String("failed")));
}

// Runs the tests with a core application only, since no widgets are used.
QTEST_GUILESS_MAIN(TestDataManager)
#include "tst_core_datamanager.moc"
