// The channel strips, the car speaker panel with its distance calculator,
// the speaker locator and the source selector, on a session without a unit:
// every edit lands in the session's live block, where the tests read it.

#include <QSignalSpy>
#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "model/outputchannel.h"
#include "panels/allchsettingwidget.h"
#include "panels/autodelaypanel.h"
#include "panels/carspeakerwidget.h"
#include "panels/chsettingwidget.h"
#include "panels/sourselwidget.h"
#include "panels/speaker.h"
#include "panels/speakerlocator.h"
#include "widgets/combobox.h"
#include "widgets/doublespinbox.h"
#include "widgets/knob.h"

namespace {
// Family index given to the registry; init() brings every test back to this 12-output, 8-input
// family.
constexpr int kTwelveOutEightIn = 5;
// Family index of the 6-output, 4-input family.
constexpr int kSixOutFourIn = 0;
}

// One window holds the car speaker panel and the strips for all tests; init() resets the session
// between them.
class TestStrips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The window goes first and takes its child panels with it; then the model, the session and
    // the registry.
    void cleanupTestCase();
    // Runs before each test, so no test depends on what an earlier one left.
    void init();

    void routing_data();
    void routing();
    void digitalSourceHidesInputsAboveTwo();
    void linkedVolumeFollowsAndClamps();
    void linkedDelayFollowsInTheShownUnit();
    void linkedPhaseTogglesEachChannel();
    void linksActWhicheverChannelIsSelected();
    void selectionBothWays();
    void mainVolumeIsWholeDecibels_data();
    void mainVolumeIsWholeDecibels();
    void loadShowsWithoutWritingBack();
    void lockFreezesStripsAndMain();
    void familyShowsItsStripsAndInputs_data();
    void familyShowsItsStripsAndInputs();
    void valuesOutsideTheRangeAreLimited();
    void autoDelay_data();
    void autoDelay();
    void autoDelayResetGoesBackToMilliseconds();
    void autoDelayDistancesStayInRange();
    void locatorGroupsSpeakersByPosition();
    void sourceSelector();
    void languageChangeRetitles();

private:
    // Index from 0: strip(0) is CH1.
    CHSettingWidget *strip(int ch) const { return strips->strip(ch); }
    // The session's live block, which every edit below is read back from.
    const DspConfig &block() const { return session->config(); }
    // Each click toggles, so a channel that is already linked would be unlinked.
    void linkChannels(const QList<int> &channels);
    // Goes through the model, not the strip's type box.
    void setSpeakerType(int ch, int type);

    // Owned by the test and deleted in cleanupTestCase(); carSpeakers and strips belong to window.
    DevManager *registry = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
    QWidget *window = nullptr;
    AllCHSettingWidget *strips = nullptr;
    CarSpeakerWidget *carSpeakers = nullptr;
};

void TestStrips::initTestCase()
{
    // Registered so that signals carrying an OutputChannel pointer, such as
    // selectedChannelChanged, can be recorded by QSignalSpy.
    qRegisterMetaType<OutputChannel *>();
    registry = new DevManager;
    session = new DSPDevice;
    // The model writes into this session's block, which block() reads.
    model = new DataManager(session);
    // A channel is selected before the widgets are built.
    model->selectChannel(model->channel(0));
    window = new QWidget;
    carSpeakers = new CarSpeakerWidget(window);
    strips = new AllCHSettingWidget(window);
    // The strips sit at 250,30 next to the car speaker panel; the window is shown and exposed so
    // the isVisible() checks mean something.
    strips->move(250, 30);
    window->resize(1250, 750);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestStrips::cleanupTestCase()
{
    delete window;
    delete model;
    delete session;
    delete registry;
}

void TestStrips::init()
{
    // Undoes familyShowsItsStripsAndInputs(), which switches families.
    registry->setFamily(kTwelveOutEightIn);
    // Every source's routing off, at -40 dB.
    for (int source = 4; source >= 0; --source) {
        model->setSource(source);
        for (int ch = 0; ch < 12; ++ch) {
            // Each of the 8 inputs of all 12 channels for every source.
            for (int input = 0; input < 8; ++input)
                model->setRoutingGain(ch, input, -40.0);
            // Mask 0: nothing is routed.
            model->setRoutingMask(ch, 0);
        }
    }
    // The second argument set to true leaves the main output on; loadShowsWithoutWritingBack()
    // passes false to have it muted.
    model->setMainVolume(0, true);
    for (int ch = 0; ch < 12; ++ch) {
        model->setChannelVolume(ch, 0.0, true);
        model->setChannelDelay(ch, 0.0);
        model->setChannelPhase(ch, 0.0);
        model->setSpeakerType(ch, 0);
        // Unchecks the link button without a click, so no linking signal is sent.
        strip(ch)->setLinkChecked(false);
    }
    // Tests switch units, so every converter goes back to milliseconds.
    for (delayUnitConver *converter : delayConverters())
        converter->setUnit(delayUnitConver::Milliseconds);
    // The lock is a toggle, so it is clicked only when checked.
    if (strips->mainLockButton()->isChecked())
        strips->mainLockButton()->click();
    strip(0)->channelButton()->click();
    // The linked set goes back to just the selected channel.
    model->setLinkedSet({model->channel(0)});
    // The widgets reread the block as after a load from the unit.
    emit session->dspParaLoaded();
    // Lets queued updates from the signal reach the widgets.
    QCoreApplication::processEvents();
}

void TestStrips::linkChannels(const QList<int> &channels)
{
    for (int ch : channels)
        strip(ch)->linkButton()->click();
}

void TestStrips::setSpeakerType(int ch, int type)
{
    model->setSpeakerType(ch, type);
}

// Input buttons clicked in order, under a source; the gains and routing the
// unit then holds. Gains: -1 stands for "left at the reset value -40".
void TestStrips::routing_data()
{
    // 0 and 1 are the analog sources; 2 to 4 are digital.
    QTest::addColumn<int>("source");
    // Input button indices clicked in turn; index 0 is labelled 1.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<double>>("gains");   // inputs 0 ... 3
    QTest::addColumn<QList<bool>>("routed");    // inputs 0 ... 3

    // A routed analog input gets 0 dB.
    QTest::newRow("high in: inputs 1 and 3") << 0 << QList<int>{0, 2} << QList<double>{0, -40, 0, -40}
                                             << QList<bool>{true, false, true, false};
    // A second click unroutes the input and puts its gain back to -40.
    QTest::newRow("low in: on and off again") << 1 << QList<int>{1, 1} << QList<double>{-40, -40, -40, -40}
                                              << QList<bool>{false, false, false, false};
    // A routed digital side gets -15 dB, not 0.
    QTest::newRow("spdif: both sides") << 3 << QList<int>{0, 1} << QList<double>{-15, -15, -40, -40}
                                       << QList<bool>{true, true, false, false};
    QTest::newRow("bt: right only") << 2 << QList<int>{1} << QList<double>{-40, -15, -40, -40}
                                    << QList<bool>{false, true, false, false};
    // Clicking the left side twice leaves it unrouted at -40.
    QTest::newRow("coax: left, then off") << 4 << QList<int>{0, 0} << QList<double>{-40, -40, -40, -40}
                                          << QList<bool>{false, false, false, false};
}

void TestStrips::routing()
{
    QFETCH(int, source);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<double>, gains);
    QFETCH(QList<bool>, routed);
    // CH3 (index 2), so both neighbours exist for the spill check.
    const int ch = 2;
    model->setSource(source);
    for (int input : clicks)
        strip(ch)->inputButtons().at(input)->click();

    // Analog sources keep a gain for each input; digital ones keep a stereo mix indexed by source
    // - 2, so 2, 3 and 4 map to mixes 0, 1 and 2.
    if (source <= 1) {
        for (int input = 0; input < gains.size(); ++input) {
            QCOMPARE(block().analogGain(ch, source, input), float(gains.at(input)));
            QCOMPARE(model->isRouted(ch, input), routed.at(input));
        }
    } else {
        const StereoMix mix = block().digitalMix(ch, source - 2);
        QCOMPARE(mix.gainL, float(gains.at(0)));
        QCOMPARE(mix.gainR, float(gains.at(1)));
        // The routed flags are floats; anything other than 0 counts as routed.
        QCOMPARE(mix.routedL != 0.0f, routed.at(0));
        QCOMPARE(mix.routedR != 0.0f, routed.at(1));
    }
    // Nothing spilled over to the neighbouring channels.
    QVERIFY(!model->isRouted(ch - 1, 0) && !model->isRouted(ch + 1, 0));
}

void TestStrips::digitalSourceHidesInputsAboveTwo()
{
    model->setSource(0);
    // Input 6 (index 5) is routed under the analog source first, so its state can be checked after
    // the switch back.
    strip(0)->inputButtons().at(5)->click();
    model->setSource(3);
    // Under digital source 3 only inputs 1 and 2 are visible.
    for (int input = 0; input < 8; ++input)
        QCOMPARE(strip(0)->inputButtons().at(input)->isVisible(), input < 2);
    model->setSource(0);
    for (int input = 0; input < 8; ++input)
        QVERIFY(strip(0)->inputButtons().at(input)->isVisible());
    // Back on the analog source, its own routing shows again.
    QVERIFY(strip(0)->inputButtons().at(5)->isChecked());
}

void TestStrips::linkedVolumeFollowsAndClamps()
{
    // Channel 3 starts apart from the others and is never linked, to show that the step leaves it
    // alone.
    model->setChannelVolume(0, -10.0, true);
    model->setChannelVolume(1, -5.0, true);
    model->setChannelVolume(3, -20.0, true);
    linkChannels({0, 1});
    QCOMPARE(model->linkedSet().size(), 2);

    // From -10 to -8 is a +2 step, so linked channel 1 goes from -5 to -3.
    strip(0)->volumeKnob()->setValue(-8.0);
    QCOMPARE(block().volume(0), -8.0f);
    QCOMPARE(block().volume(1), -3.0f);
    QCOMPARE(block().volume(3), -20.0f);   // not linked
    // The linked strip's knob shows the new value too.
    QCOMPARE(strip(1)->volumeKnob()->value(), -3.0);

    // +14 dB on channel 1 would take channel 2 to +11: it stops at +6.
    strip(0)->volumeKnob()->setValue(6.0);
    QCOMPARE(block().volume(0), 6.0f);
    // Each channel is limited on its own. After this both sit at +6, so the 5 dB offset between
    // them is gone.
    QCOMPARE(block().volume(1), 6.0f);

    // Typed into a linked channel's own edit, the step goes the other way too.
    strip(1)->volumeKnob()->spinBox()->setValue(0.0);
    // A -6 step from +6, so channel 0 also lands on 0.
    QCOMPARE(block().volume(1), 0.0f);
    QCOMPARE(block().volume(0), 0.0f);
}

void TestStrips::linkedDelayFollowsInTheShownUnit()
{
    // The unit buttons on the car speaker panel set the unit that the strips show.
    carSpeakers->unitButtons()->button(delayUnitConver::Centimetres)->click();
    model->setChannelDelay(0, 1.0);  // 34 cm
    model->setChannelDelay(1, 0.0);
    // 34 cm to the millisecond, in this unit.
    QCOMPARE(strip(0)->delayEdit()->value(), 34.0);
    // The field says which unit it shows.
    QCOMPARE(strip(0)->delayEdit()->text(), QStringLiteral("34.00 cm"));
    linkChannels({0, 1});

    // 68 cm is 2 ms, a +1 ms step, so linked channel 1 goes from 0 to 1 ms (34 cm).
    strip(0)->delayEdit()->setValue(68.0);
    QCOMPARE(block().delay(0), float(2.0));
    QCOMPARE(block().delay(1), float(1.0));
    QCOMPARE(strip(1)->delayEdit()->value(), 34.0);

    // 300 cm more on channel 2 would put channel 1 past the end: 340 cm, 10 ms.
    strip(1)->delayEdit()->setValue(334.0);
    // The block keeps milliseconds, so 334 cm is stored as 334/34 ms, about 9.82 ms.
    QCOMPARE(block().delay(1), float(334.0 / 34.0));
    QCOMPARE(block().delay(0), float(10.0));
    // The limited channel shows the 10 ms limit in centimetres.
    QCOMPARE(strip(0)->delayEdit()->value(), 340.0);
}

void TestStrips::linkedPhaseTogglesEachChannel()
{
    // The two channels start apart: 0 and 180.
    model->setChannelPhase(1, 180.0);
    linkChannels({0, 1});
    strip(0)->phaseButton()->click();
    QCOMPARE(block().phase(0), 180.0f);
    // Each channel flips from its own value, so the two swap rather than both being set to 180.
    QCOMPARE(block().phase(1), 0.0f);
    // The button text keeps a leading space before the degree value.
    QCOMPARE(strip(0)->phaseButton()->text(), QStringLiteral(" 180°"));
    QCOMPARE(strip(1)->phaseButton()->text(), QStringLiteral(" 0°"));
}

void TestStrips::linksActWhicheverChannelIsSelected()
{
    strip(1)->channelButton()->click();          // selects channel 2
    // Neither CH1 nor CH3 is the selected channel.
    linkChannels({0, 2});
    // The EQ panel's edits stay with the selected channel, which is not linked.
    QVERIFY(model->linkedSet() == QList<OutputChannel *>{model->channel(1)});
    // Volume and mute follow the links whichever channel is selected.
    strip(0)->volumeKnob()->setValue(-12.0);
    // The -12 set on CH1 reaches linked CH3 even though CH2 is selected.
    QCOMPARE(block().volume(2), -12.0f);
    QCOMPARE(strip(2)->volumeKnob()->value(), -12.0);
    strip(2)->muteButton()->click();
    // outputOn of 0 means muted; muting CH3 mutes linked CH1 as well.
    QCOMPARE(block().outputOn(0), 0.0f);
    QCOMPARE(block().outputOn(2), 0.0f);
    QVERIFY(strip(0)->muteButton()->isChecked());
    // Unlinked CH2 stays on.
    QCOMPARE(block().outputOn(1), 1.0f);
    // An edit of the unlinked channel moves nothing else.
    strip(1)->volumeKnob()->setValue(-3.0);
    QCOMPARE(block().volume(0), -12.0f);
    strip(1)->linkButton()->click();
    // Linking the selected channel adds it to the set.
    QCOMPARE(model->linkedSet().size(), 3);
    // It joins at the end of the set.
    QCOMPARE(model->linkedSet().last(), model->channel(1));
}

void TestStrips::selectionBothWays()
{
    // Counts how many times the selection actually changes.
    QSignalSpy selections(model, &DataManager::selectedChannelChanged);
    strip(0)->channelButton()->click();          // already selected
    // Clicking the channel that is already selected sends no change.
    QCOMPARE(selections.count(), 0);

    strip(4)->channelButton()->click();
    QCOMPARE(model->selectedChannel(), model->channel(4));
    // The locator's number of that channel is checked too.
    SpeakerLocator *locator = carSpeakers->locator();
    // The locator's speakers are indexed like the channels.
    QVERIFY(locator->allSpeakers().at(4)->isChecked());
    QVERIFY(!locator->allSpeakers().at(0)->isChecked());

    // Clicking speaker number 3 selects output channel 2 (index 2) everywhere.
    locator->allSpeakers().at(2)->click();
    QCOMPARE(model->selectedChannel(), model->channel(2));
    // The strip buttons follow a selection made in the locator.
    QVERIFY(strip(2)->channelButton()->isChecked());
    QVERIFY(!strip(4)->channelButton()->isChecked());
    QVERIFY(!locator->allSpeakers().at(4)->isChecked());
}

// The unit holds the main volume in whole dB, and the knob shows it so: a
// value between two is shown and written as the nearer one.
void TestStrips::mainVolumeIsWholeDecibels_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("written");
    QTest::newRow("5.9 -> 6") << 5.9 << 6.0;
    // Values round to the nearer whole dB, both up and down.
    QTest::newRow("-0.4 -> 0") << -0.4 << 0.0;
    // -39.6 rounds to -40, the lowest value.
    QTest::newRow("-39.6 -> -40") << -39.6 << -40.0;
    QTest::newRow("-40 stays") << -40.0 << -40.0;
}

void TestStrips::mainVolumeIsWholeDecibels()
{
    QFETCH(double, typed);
    QFETCH(double, written);
    // Starts at -20, so each typed value is a change.
    strips->mainVolumeKnob()->setValue(-20.0);
    strips->mainVolumeKnob()->spinBox()->setValue(typed);
    QCOMPARE(strips->mainVolumeKnob()->value(), written);
    // The field shows the whole number with "dB" and no space: QString::number gives "6", "0" and
    // "-40".
    QCOMPARE(strips->mainVolumeKnob()->spinBox()->text(), QString::number(written) + QStringLiteral("dB"));
    QCOMPARE(block().mainVolume(), float(written));
    // mainOn of 1 means the main output is on.
    QCOMPARE(block().mainOn(), 1.0f);
    // Mute changes only mainOn; the volume is kept for when the output comes back on.
    strips->mainMuteButton()->click();
    QCOMPARE(block().mainVolume(), float(written));
    QCOMPARE(block().mainOn(), 0.0f);
    strips->mainMuteButton()->click();
    QCOMPARE(block().mainOn(), 1.0f);
}

void TestStrips::loadShowsWithoutWritingBack()
{
    // The unit comes up muted, main and channel 4 alike: a load shows that
    // and must not switch either back on.
    model->setMainVolume(-12, false);
    model->setChannelVolume(3, -7.5, false);
    model->setChannelPhase(3, 180.0);
    // Before the load signal the widgets still show the earlier state.
    QVERIFY(!strips->mainMuteButton()->isChecked());
    emit session->dspParaLoaded();
    QVERIFY(strips->mainMuteButton()->isChecked());
    QCOMPARE(strips->mainVolumeKnob()->value(), -12.0);
    // Showing the mute must not write the main output back on.
    QCOMPARE(block().mainOn(), 0.0f);
    QVERIFY(strip(3)->muteButton()->isChecked());
    QCOMPARE(strip(3)->volumeKnob()->value(), -7.5);
    // Likewise, the channel stays off in the block.
    QCOMPARE(block().outputOn(3), 0.0f);
    // A phase of 180 shows as a checked phase button.
    QVERIFY(strip(3)->phaseButton()->isChecked());
    model->setMainVolume(0, true);
}

void TestStrips::lockFreezesStripsAndMain()
{
    // Locking disables every strip, the main knob and the main mute.
    strips->mainLockButton()->click();
    for (CHSettingWidget *s : strips->strips())
        QVERIFY(!s->isEnabled());
    QVERIFY(!strips->mainVolumeKnob()->isEnabled());
    QVERIFY(!strips->mainMuteButton()->isEnabled());
    // The lock button itself stays usable, so the lock can be undone.
    QVERIFY(strips->mainLockButton()->isEnabled());
    // The source selector is not frozen by the lock.
    QVERIFY(strips->sourceSelector()->isEnabled());
    strips->mainLockButton()->click();
    for (CHSettingWidget *s : strips->strips())
        QVERIFY(s->isEnabled());
    QVERIFY(strips->mainVolumeKnob()->isEnabled() && strips->mainMuteButton()->isEnabled());
}

void TestStrips::familyShowsItsStripsAndInputs_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("stripWidth");
    QTest::newRow("6 outputs, 4 inputs") << kSixOutFourIn << 6 << 4 << 96;
    // Family 4 has no named constant; it has the same strip width as the 6-output family.
    QTest::newRow("12 outputs, 6 inputs") << 4 << 12 << 6 << 96;
    QTest::newRow("12 outputs, 8 inputs") << kTwelveOutEightIn << 12 << 8 << 120;
}

void TestStrips::familyShowsItsStripsAndInputs()
{
    QFETCH(int, family);
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, stripWidth);
    // Strips and input buttons are shown or hidden for the new family.
    registry->setFamily(family);
    for (CHSettingWidget *s : strips->strips()) {
        // Activating the layouts works out sizes now, before they are read, without waiting for
        // the event loop.
        s->layout()->activate();
        s->inputFrame()->layout()->activate();
    }
    for (CHSettingWidget *s : strips->strips()) {
        // Strips past the family's output count are hidden.
        QCOMPARE(s->isVisible(), s->index() < outputs);
        if (!s->isVisible())
            continue;
        // The height is 262 in every family; only the width changes.
        QCOMPARE(s->size(), QSize(stripWidth, 262));
        QStringList shown;
        for (QPushButton *button : s->inputButtons()) {
            if (!button->isVisible())
                continue;
            shown << button->text();
            // Every input button lies wholly inside its frame and the strip.
            const QRect inFrame = button->geometry();
            // The button geometry is in frame coordinates, so it is compared with the frame's own
            // rect.
            QVERIFY2(s->inputFrame()->rect().contains(inFrame),
                     qPrintable(QStringLiteral("CH%1 input %2 cut off").arg(s->index() + 1).arg(button->text())));
        }
        QCOMPARE(shown.size(), inputs);
        // Labels count from 1 up to the number of inputs.
        QCOMPARE(shown.first(), QStringLiteral("1"));
        QCOMPARE(shown.last(), QString::number(inputs));
        // The frame is in the strip's coordinates, so it is checked against the strip's own rect.
        QVERIFY(s->rect().contains(QRect(s->inputFrame()->pos(), s->inputFrame()->size())));
    }
    // A strip beyond the unit's outputs never reaches the unit.
    if (outputs < 12) {
        // strip(outputs) is the first hidden strip.
        strip(outputs)->volumeKnob()->setValue(-9.0);
        strip(outputs)->muteButton()->click();
        // The block keeps init()'s values: 0 dB and on.
        QCOMPARE(block().volume(outputs), 0.0f);
        QCOMPARE(block().outputOn(outputs), 1.0f);
    }
}

void TestStrips::valuesOutsideTheRangeAreLimited()
{
    // +20 is limited to +6.
    strip(0)->volumeKnob()->spinBox()->setValue(20.0);
    QCOMPARE(block().volume(0), 6.0f);
    // The model limits values as well, not only the widgets: -80 becomes -40.
    model->setChannelVolume(1, -80.0, true);
    QCOMPARE(block().volume(1), -40.0f);
    // 25 ms is limited to 10 ms.
    strip(2)->delayEdit()->setValue(25.0);
    QCOMPARE(block().delay(2), 10.0f);
    carSpeakers->unitButtons()->button(delayUnitConver::Inches)->click();
    // 10 ms in inches, shown to one decimal.
    QCOMPARE(strip(2)->delayEdit()->maximum(), 133.8);
    strip(3)->delayEdit()->setValue(500.0);
    QCOMPARE(strip(3)->delayEdit()->value(), 133.8);
    // Stored as inches divided by 13.386 per millisecond, about 9.996 ms, not exactly 10.
    QCOMPARE(block().delay(3), float(133.8 / 13.386));
}

void TestStrips::autoDelay_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QList<double>>("distances");
    QTest::addColumn<QList<double>>("delaysMs");
    QTest::addColumn<QList<double>>("shown");
    // The farthest speaker (150 cm) gets 0; the others are delayed by the difference over 34:
    // 30/34 is about 0.882, shown as 0.88, and 60/34 is about 1.765, shown as 1.76.
    QTest::newRow("ms") << int(delayUnitConver::Milliseconds) << QList<double>{120, 150, 90}
                        << QList<double>{30.0 / 34, 0, 60.0 / 34} << QList<double>{0.88, 0, 1.76};
    // The same delays, shown as the centimetre differences.
    QTest::newRow("cm") << int(delayUnitConver::Centimetres) << QList<double>{120, 150, 90}
                        << QList<double>{30.0 / 34, 0, 60.0 / 34} << QList<double>{30, 0, 60};
    // A channel left at 0 cm is not measured: it keeps its 0.25 ms.
    QTest::newRow("inch") << int(delayUnitConver::Inches) << QList<double>{100, 134, 0}
                          << QList<double>{34.0 / 34, 0, 0.25} << QList<double>{13.39, 0, 3.35};
    // With no distances at all, nothing is measured and every channel keeps its 0.25 ms.
    QTest::newRow("all zero") << int(delayUnitConver::Milliseconds) << QList<double>{0, 0, 0}
                              << QList<double>{0.25, 0.25, 0.25} << QList<double>{0.25, 0.25, 0.25};
}

void TestStrips::autoDelay()
{
    QFETCH(int, unit);
    QFETCH(QList<double>, distances);
    QFETCH(QList<double>, delaysMs);
    QFETCH(QList<double>, shown);
    // Every channel starts at 0.25 ms, so the unmeasured ones can be told apart.
    for (int ch = 0; ch < 12; ++ch)
        model->setChannelDelay(ch, 0.25);
    // CH6 is never given a distance; its 3 ms must survive.
    model->setChannelDelay(5, 3.0);
    carSpeakers->unitButtons()->button(unit)->click();
    // Opens the calculator as its own top-level window.
    carSpeakers->autoDelayButton()->click();
    AutoDelayPanel *panel = nullptr;
    // The panel is found among the visible top-level widgets; if several are visible, the last one
    // found wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<AutoDelayPanel *>(w); p && p->isVisible())
            panel = p;
    QVERIFY(panel);
    // 12 edits, one per output of init()'s family.
    QCOMPARE(panel->distanceEdits().size(), 12);
    // Only the first rows are filled; the rest stay 0 and count as not measured.
    for (int ch = 0; ch < distances.size(); ++ch)
        panel->distanceEdits().at(ch)->setValue(distances.at(ch));
    panel->startButton()->click();
    for (int ch = 0; ch < distances.size(); ++ch) {
        QCOMPARE(block().delay(ch), float(delaysMs.at(ch)));
        // cleanText has no unit suffix; the number is compared with two decimals.
        QCOMPARE(strip(ch)->delayEdit()->cleanText(), QString::number(shown.at(ch), 'f', 2));
    }
    // Channels without a distance keep their delays, and the panel names them.
    QCOMPARE(block().delay(5), 3.0f);
    QStringList notMeasured;
    // One-based names such as CH4 for each channel left at 0 or given no distance.
    for (int ch = 0; ch < 12; ++ch) {
        if (ch >= distances.size() || distances.at(ch) == 0)
            notMeasured << QStringLiteral("CH%1").arg(ch + 1);
    }
    QVERIFY(panel->notMeasuredNote()->isVisible());
    // The note ends with those names joined by commas.
    QVERIFY2(panel->notMeasuredNote()->text().endsWith(notMeasured.join(QStringLiteral(", "))),
             qPrintable(panel->notMeasuredNote()->text()));
    panel->resetButton()->click();
    QVERIFY(!panel->notMeasuredNote()->isVisible());
    // A guarded pointer, because closing deletes the panel.
    const QPointer<AutoDelayPanel> guard(panel);
    panel->closeButton()->click();
    // Waits until the deletion has happened.
    QTRY_VERIFY(guard.isNull());
}

void TestStrips::autoDelayResetGoesBackToMilliseconds()
{
    carSpeakers->unitButtons()->button(delayUnitConver::Inches)->click();
    model->setChannelDelay(0, 2.0);
    // Built directly and never shown; the test deletes it itself.
    auto *panel = new AutoDelayPanel;
    panel->distanceEdits().at(0)->setValue(50.0);
    panel->resetButton()->click();
    // The reset clears the delay even though no calculation was started.
    QCOMPARE(block().delay(0), 0.0f);
    QCOMPARE(panel->distanceEdits().at(0)->value(), 0.0);
    for (delayUnitConver *converter : delayConverters())
        QCOMPARE(converter->currentUnit(), int(delayUnitConver::Milliseconds));
    QCOMPARE(strip(0)->delayEdit()->text(), QStringLiteral("0.00 ms"));
    // Back in milliseconds, so the limit is 10.
    QCOMPARE(strip(0)->delayEdit()->maximum(), 10.0);
    // The unit buttons say what the strips show.
    QCOMPARE(carSpeakers->unitButtons()->checkedId(), int(delayUnitConver::Milliseconds));
    delete panel;
}

void TestStrips::autoDelayDistancesStayInRange()
{
    AutoDelayPanel panel;
    DoubleSpinBox *edit = panel.distanceEdits().at(0);
    // Shown and focused so the simulated keys reach the edit.
    edit->show();
    edit->setFocus();
    // Selecting all makes the typed text replace the old value.
    edit->selectAll();
    // A distance beyond 340 cm is limited to it, never cut to another number.
    QTest::keyClicks(edit, QStringLiteral("400"));
    // The value is read back after Return commits the typed text.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->value(), 340.0);
    edit->setValue(1000.0);
    QCOMPARE(edit->value(), 340.0);
    // Negative distances become 0.
    edit->setValue(-5.0);
    QCOMPARE(edit->value(), 0.0);
    // The conversion is limited too: 400 cm gives 10 ms, not 400/34 (about 11.76).
    QCOMPARE(AutoDelayPanel::msOfCentimetres(400.0), 10.0);
    QCOMPARE(AutoDelayPanel::msOfCentimetres(-1.0), 0.0);
}

void TestStrips::locatorGroupsSpeakersByPosition()
{
    SpeakerLocator *locator = carSpeakers->locator();
    setSpeakerType(0, 1);   // FL FULL
    setSpeakerType(1, 5);   // FL MR, same place
    setSpeakerType(2, 9);   // F CENTER FULL
    setSpeakerType(3, 17);  // SUB1
    // Lets the locator regroup its speakers.
    QCoreApplication::processEvents();
    // Group 1 is the place shared by types 1 and 5.
    SpeakerGroup *frontLeft = locator->group(1);
    QCOMPARE(frontLeft->speakers().size(), 2);
    // Channel 0 joined first, so it comes first.
    QCOMPARE(frontLeft->speakers().first()->channel(), model->channel(0));
    QVERIFY(frontLeft->isVisible());
    Speaker *first = locator->allSpeakers().at(0);
    Speaker *second = locator->allSpeakers().at(1);
    // Left of the symbol, the first joined nearer to it; both inside the
    // locator (the symbol stands near its edge, so the second goes below).
    QVERIFY(first->geometry().right() < frontLeft->geometry().left());
    // The first speaker is on the same row as the symbol.
    QCOMPARE(first->y(), frontLeft->y());
    // The second is either further left or on a lower row.
    QVERIFY(second->geometry().right() <= first->geometry().left() || second->y() > first->y());
    for (Speaker *speaker : {first, second})
        QVERIFY(locator->rect().contains(speaker->geometry()));

    SpeakerGroup *centre = locator->group(17);
    QCOMPARE(centre->speakers().size(), 1);
    QVERIFY(locator->allSpeakers().at(2)->x() > centre->geometry().right());
    QVERIFY(centre->y() > locator->group(15)->y());
    // Group 12 holds CH4's speaker; it empties when CH4 is set to 0 below.
    QCOMPARE(locator->group(12)->speakers().size(), 1);

    // NOTUSED leaves the car; a place left empty disappears.
    setSpeakerType(3, 0);
    QCoreApplication::processEvents();
    // Type 0 hides the channel's speaker.
    QVERIFY(!locator->allSpeakers().at(3)->isVisible());
    QVERIFY(!locator->group(12)->isVisible());
    setSpeakerType(1, 7);   // FL WF moves on to position 2
    QCoreApplication::processEvents();
    QCOMPARE(frontLeft->speakers().size(), 1);
    // CH2's speaker has moved from group 1 to group 2.
    QCOMPARE(locator->group(2)->speakers().size(), 1);
    // The strip's type box shows the new type.
    QCOMPARE(strip(1)->speakerTypeBox()->currentText(), QStringLiteral("FL WF"));
    QCOMPARE(strip(1)->speakerTypeBox()->count(), 1);
    // Positions 13 and 16 hold no speaker type.
    QVERIFY(!locator->group(13)->isVisible() && !locator->group(16)->isVisible());
}

void TestStrips::sourceSelector()
{
    SourSelWidget *selector = strips->sourceSelector();
    // Source 3 and a load: the selector shows SPDIF.
    model->setSource(3);
    emit session->dspParaLoaded();
    QCOMPARE(selector->buttons()->checkedButton()->text(), QStringLiteral("SPDIF"));
    // Button ids differ from source numbers: button 1 selects source 4, and buttonOfSource() maps
    // a source to its button.
    selector->buttons()->button(1)->click();
    QCOMPARE(block().source(), 4);
    // Every source, with the label its button must show once checked.
    const struct { int source; const char *text; } rows[] = {
        {0, "HIGH IN"}, {1, "LOW IN"}, {2, "BT"}, {4, "COAX"}, {3, "SPDIF"}};
    for (const auto &row : rows) {
        selector->buttons()->button(SourSelWidget::buttonOfSource(row.source))->click();
        QCOMPARE(block().source(), row.source);
        QCOMPARE(selector->buttons()->checkedButton()->text(), QString::fromLatin1(row.text));
    }
}

void TestStrips::languageChangeRetitles()
{
    QTranslator chinese;
    // Loaded from the application's resources; the test fails if it is missing.
    QVERIFY(chinese.load(QStringLiteral(":/en2ch.qm")));
    // Installing a translator sends a LanguageChange event; processEvents() delivers it so the
    // widgets retitle.
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents();
    QCOMPARE(strips->sourceSelector()->buttons()->button(4)->text(), QStringLiteral("高输入"));
    QCOMPARE(strips->sourceSelector()->buttons()->button(2)->text(), QStringLiteral("蓝牙"));
    // Only the change is checked, not the translated text.
    QVERIFY(strip(0)->linkButton()->text() != QStringLiteral("Link"));
    // The expected text is taken from the same translation context, so it is not written out here.
    QCOMPARE(strip(0)->speakerTypeBox()->currentText(),
             QCoreApplication::translate("CHSettingWidget", "NOTUSED"));
    // Removing the translator sends another change event and brings back the English titles.
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::processEvents();
    QCOMPARE(strips->sourceSelector()->buttons()->button(2)->text(), QStringLiteral("BT"));
    QCOMPARE(strip(0)->linkButton()->text(), QStringLiteral("Link"));
    QCOMPARE(carSpeakers->autoDelayButton()->text(), QStringLiteral("AUTO DELAY"));
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestStrips)
#include "tst_strips.moc"
