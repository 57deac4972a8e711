// The crossover and function panel and the band panel: what typed values and
// choices send to the (virtual) unit, "Reset ALL" with its question, and
// "Lock Output" through the main panel.
#include <QAbstractSpinBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <cmath>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "unitdata/dspconfig.h"
#include "panels/colorselectwidget.h"
#include "panels/eqconfigpanel.h"
#include "panels/eqsettingwidget.h"
#include "panels/eqwin.h"
#include "panels/filterselmanager.h"
#include "panels/mainpanel.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/unitfixture.h"
#include "widgets/doublespinbox.h"
#include "widgets/eqslider.h"
#include "panels/menu.h"
#include "widgets/slider.h"

namespace {
// Indices the model gives the high-pass and low-pass filters; they serve as band numbers when
// reading the unit's stored config and when checking which band a sent packet names.
constexpr int kHp = DataManager::kHighPassBand;
constexpr int kLp = DataManager::kLowPassBand;

// Sets the value through setValue, not key clicks, so the panel must react to the value change
// itself; keyboard tracking and Return handling are not exercised by the tests that use it.
void typeInto(QDoubleSpinBox *box, double value)
{
    box->setValue(value);
}
}

// One fixture, one function panel and one band panel are built once for the whole run and shared
// by every test; init restores the model and the unit before each test, so a test may leave edits
// behind without affecting the next.
class TestEqPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void typedBandValues_data();
    void typedBandValues();
    void refusedQShowsTheBandsQAgain();
    void switchingABandOffKeepsTheSelection();
    void crossoverChoices();
    void graphicModeEditsCrossover();
    void typeAndSlopeTexts_data();
    void typeAndSlopeTexts();
    void resetAllAsksFirst();
    void lockOutput();
    void everyControlIsNamed();

private:
    void clickRow(Menu *menu, int row);

    // Created first in initTestCase and released last in cleanupTestCase, after both panels, so
    // the panels are destroyed in the reverse order of creation.
    std::unique_ptr<UnitFixture> fx;
    std::unique_ptr<EqSettingWidget> settings;
    std::unique_ptr<EQConfigPanel> bands;
};

void TestEqPanels::initTestCase()
{
    fx = std::make_unique<UnitFixture>();
    settings = std::make_unique<EqSettingWidget>();
    bands = std::make_unique<EQConfigPanel>();
    // The panels are shown so that visibility checks, such as the slope menu opening in
    // crossoverChoices, can hold.
    settings->show();
    bands->show();
}

// Each test starts in parametric mode, with channel 0 selected and linked on its own, and with a
// freshly built default block loaded into the unit. The question log is cleared so that
// resetAllAsksFirst can count its questions from zero.
void TestEqPanels::init()
{
    DataManager &m = fx->model();
    m.setEqType(DataManager::Parametric);
    m.selectChannel(m.channel(0));
    m.setLinkedSet({m.channel(0)});
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    // The block carries the unit's own model id; QVERIFY fails the test at once if the load is
    // refused.
    block.setModelId(fx->unit().modelId());
    QVERIFY(fx->load(block));
    fx->ui().clear();
}

void TestEqPanels::cleanupTestCase()
{
    bands.reset();
    settings.reset();
    fx.reset();
}

// Emits itemClicked directly, so a row can be chosen from a menu that was never opened, as with
// the low-pass type menu. A failing QVERIFY here returns only from this helper, and the calling
// test goes on.
void TestEqPanels::clickRow(Menu *menu, int row)
{
    QListWidgetItem *item = menu->item(row);
    QVERIFY(item);
    emit menu->itemClicked(item);
}

// Each row names the field typed into, the value typed, and the frequency, gain and Q that the
// single packet must carry. Out-of-range input is limited to the band's range: gain to -18..+12
// dB, frequency to 20..20000 Hz and Q to 0.7..9. For example, 20 dB typed into the gain arrives as
// 12 with 250 Hz and Q 5.8 unchanged.
void TestEqPanels::typedBandValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");

    // Band 12 (index 11) starts at 250 Hz, 0 dB, Q 5.8.
    QTest::newRow("gain") << "gain" << 4.5 << 250.0 << 4.5 << 5.8;
    QTest::newRow("gain above the range is held at +12") << "gain" << 20.0 << 250.0 << 12.0 << 5.8;
    QTest::newRow("gain below the range is held at -18") << "gain" << -40.0 << 250.0 << -18.0 << 5.8;
    QTest::newRow("frequency") << "freq" << 300.0 << 300.0 << 0.0 << 5.8;
    QTest::newRow("frequency above the range is held at 20 kHz") << "freq" << 30000.0 << 20000.0 << 0.0 << 5.8;
    QTest::newRow("frequency below the range is held at 20 Hz") << "freq" << 3.0 << 20.0 << 0.0 << 5.8;
    QTest::newRow("Q") << "q" << 2.0 << 250.0 << 0.0 << 2.0;
    QTest::newRow("Q below the model's minimum is held at 0.7") << "q" << 0.2 << 250.0 << 0.0 << 0.7;
    QTest::newRow("Q above the range is held at 9") << "q" << 50.0 << 250.0 << 0.0 << 9.0;
}

// One typed value sends exactly one packet for band index 11. That packet carries all three
// values, so the two fields not typed into must still hold the band's starting values.
void TestEqPanels::typedBandValues()
{
    QFETCH(QString, field);
    QFETCH(double, typed);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);

    EQSlider *band = bands->band(11);
    // Anything other than "gain" or "freq" picks the Q box.
    QDoubleSpinBox *box = field == "gain" ? band->gainBox() : field == "freq" ? band->frequencyBox() : band->qBox();
    typeInto(box, typed);

    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].cmd, CMD_SET_EQ_BAND);
    QCOMPARE(sent[0].band, 11);
    // The frequency is compared exactly as a float, while gain and Q are compared within 1e-5,
    // because they can pick up float rounding.
    QCOMPARE(sent[0].freq, float(freq));
    QVERIFY(std::fabs(sent[0].gain - gain) < 1e-5);
    QVERIFY(std::fabs(sent[0].q - q) < 1e-5);
    // The band panel shows what the unit now holds, and the graph outlines the band.
    QVERIFY(std::fabs(box->value() - (field == "gain" ? gain : field == "freq" ? freq : q)) < 1e-5);
    // Typing into a band also selects it in the shared selection manager, which is what makes the
    // graph outline it.
    QCOMPARE(FilterSelManager::instance()->selectedId(), 11);
}

// A Q below the model's minimum typed while the band already holds the
// minimum leaves the model as it was; the field shows the band's Q again
// rather than what was typed.
void TestEqPanels::refusedQShowsTheBandsQAgain()
{
    DataManager &m = fx->model();
    // The minimum Q is set through the model; processEvents lets the box pick up the new value
    // before it is checked.
    m.setBandQ(11, m.qMinimum());
    QCoreApplication::processEvents();
    QDoubleSpinBox *box = bands->band(11)->qBox();
    QVERIFY(std::fabs(box->value() - m.qMinimum()) < 1e-5);
    typeInto(box, 0.2);
    // On failure, QVERIFY2 prints what the box shows instead of the band's Q.
    QVERIFY2(std::fabs(box->value() - m.qMinimum()) < 1e-5, qPrintable(QString::number(box->value())));
    // The band's write reaches the unit now, not during the next test.
    fx->clear();
}

// Switching band 9 off sends one packet with enable 0 for that band, and leaves band 3 selected.
void TestEqPanels::switchingABandOffKeepsTheSelection()
{
    FilterSelManager::instance()->select(3);
    bands->band(9)->button()->click();
    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].band, 9);
    QCOMPARE(sent[0].enable, 0.0f);
    QCOMPARE(FilterSelManager::instance()->selectedId(), 3);
    // After the click the button is checked while the packet carried enable 0, so a checked button
    // here marks a band that is switched off.
    QVERIFY(bands->band(9)->button()->isChecked());
}

void TestEqPanels::crossoverChoices()
{
    settings->toolButton(EqSettingWidget::HighPassSlopeButton)->click();
    Menu *slopes = settings->menu(EqSettingWidget::HighPassSlopeButton);
    QVERIFY(slopes->isVisible());
    // Each choice reaches the unit before the next, which the write queue
    // would otherwise merge with a waiting write of the same filter.
    const auto reached = [] { QTRY_COMPARE(DSPDevice::instance()->queuedWrites(), 0); };
    // Row 4 of the high-pass slope menu sends slope code 4 in the enable field, and the button
    // then reads "24dB".
    clickRow(slopes, 4);
    reached();
    // Row 2 of the low-pass type menu is sent as a Q of 0.70710677 + 2 × 0.013, which is about
    // 0.7331, and the button then reads "LINKWITZ".
    clickRow(settings->menu(EqSettingWidget::LowPassTypeButton), 2);
    reached();
    typeInto(settings->highPassFrequency(), 80);
    reached();
    typeInto(settings->lowPassFrequency(), 5000);
    reached();
    // 25000 Hz is above the crossover's range, so both the packet and the box end up at 20000.
    typeInto(settings->lowPassFrequency(), 25000);
    reached();

    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    // Five packets, one per action; this count holds only because reached() drained the write
    // queue after each action.
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent[0].cmd, CMD_SET_HIGH_PASS);
    QCOMPARE(sent[0].enable, 4.0f);
    QCOMPARE(sent[1].cmd, CMD_SET_LOW_PASS);
    QCOMPARE(sent[1].q, 2 * 0.013f + 0.70710677f);
    QCOMPARE(sent[2].freq, 80.0f);
    QCOMPARE(sent[3].freq, 5000.0f);
    QCOMPARE(sent[4].freq, 20000.0f);
    QCOMPARE(settings->toolButton(EqSettingWidget::HighPassSlopeButton)->text(), QStringLiteral("24dB"));
    QCOMPARE(settings->toolButton(EqSettingWidget::LowPassTypeButton)->text(), QStringLiteral("LINKWITZ"));
    QCOMPARE(settings->lowPassFrequency()->value(), 20000.0);
}

// Clicking the EQ type button switches between parametric and graphic modes. In graphic mode
// ("GEQ") the band frequency boxes are disabled while the gain boxes stay enabled.
void TestEqPanels::graphicModeEditsCrossover()
{
    settings->functionButton(EqSettingWidget::EqTypeButton)->click();
    QCOMPARE(fx->model().eqType(), int(DataManager::Graphic));
    QCOMPARE(settings->functionButton(EqSettingWidget::EqTypeButton)->text(), QStringLiteral("GEQ"));
    QVERIFY(!bands->band(4)->frequencyBox()->isEnabled());
    QVERIFY(bands->band(4)->gainBox()->isEnabled());
    // The unit knows no EQ mode, so the crossover stays editable, as on the graph.
    QVERIFY(settings->highPassFrequency()->isEnabled());
    QVERIFY(settings->toolButton(EqSettingWidget::HighPassTypeButton)->isEnabled());

    const auto reached = [] { QTRY_COMPARE(DSPDevice::instance()->queuedWrites(), 0); };
    typeInto(settings->highPassFrequency(), 120);
    reached();
    // Type row 1 becomes a Q of 0.70710677 + 0.013 on the high-pass band and shows as "BESSEL".
    clickRow(settings->menu(EqSettingWidget::HighPassTypeButton), 1);
    reached();
    clickRow(settings->menu(EqSettingWidget::HighPassSlopeButton), 2);
    reached();

    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    QCOMPARE(sent.size(), 3);
    // All three edits go to channel 0's high-pass band, none to a graphic band.
    for (const UnitFixture::BandPacket &p : sent) {
        QCOMPARE(p.cmd, CMD_SET_HIGH_PASS);
        QCOMPARE(p.band, kHp);
    }
    QCOMPARE(sent[0].freq, 120.0f);
    QCOMPARE(sent[1].q, 0.013f + 0.70710677f);
    QCOMPARE(sent[2].enable, 2.0f);
    // The unit keeps what it was sent: frequency 120 and slope code 2 in the enable field.
    const EqBand held = fx->unit().config().band(0, kHp);
    QCOMPARE(held.freq, 120.0f);
    QCOMPARE(held.enable, 2.0f);
    QCOMPARE(settings->highPassFrequency()->value(), 120.0);
    QCOMPARE(settings->toolButton(EqSettingWidget::HighPassTypeButton)->text(), QStringLiteral("BESSEL"));

    // A second click returns to parametric mode and re-enables the frequency boxes, so the mode is
    // a two-state toggle.
    settings->functionButton(EqSettingWidget::EqTypeButton)->click();
    QCOMPARE(fx->model().eqType(), int(DataManager::Parametric));
    QVERIFY(bands->band(4)->frequencyBox()->isEnabled());
}

// Each row writes a raw Q and slope code into channel 0's low-pass band and names the texts the
// type and slope buttons must show. Values that no menu row sends still map to a text: slope 9
// shows 48dB, a negative slope shows OFF, and a Q below 0.70710677 shows BUTTER_W.
void TestEqPanels::typeAndSlopeTexts_data()
{
    QTest::addColumn<float>("q");
    QTest::addColumn<double>("slope");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("slopeText");

    QTest::newRow("BESSEL as stored") << 0.72010678f << 2.0 << "BESSEL" << "12dB";
    QTest::newRow("code 4 from a linked edit") << 0.76f << 8.0 << "LINKWITZ" << "48dB";
    QTest::newRow("slope 9 shows 48dB") << 0.70710677f << 9.0 << "BUTTER_W" << "48dB";
    QTest::newRow("Q below the base, slope negative") << 0.3f << -2.0 << "BUTTER_W" << "OFF";
}

// The band is changed in a copy of the unit's config and then loaded whole, so the buttons are
// updated from a parameter load rather than from a menu choice.
void TestEqPanels::typeAndSlopeTexts()
{
    QFETCH(float, q);
    QFETCH(double, slope);
    QFETCH(QString, type);
    QFETCH(QString, slopeText);

    DspConfig block = fx->unit().config();
    EqBand lp = block.band(0, kLp);
    lp.q = q;
    lp.enable = float(slope);
    block.setBand(0, kLp, lp);
    QVERIFY(fx->load(block));
    QCOMPARE(settings->toolButton(EqSettingWidget::LowPassTypeButton)->text(), type);
    QCOMPARE(settings->toolButton(EqSettingWidget::LowPassSlopeButton)->text(), slopeText);
}

// Reset ALL first asks a question through the scripted UI. A "no" leaves the model unchanged and
// sends nothing; a "yes" returns every listed setting of channel 3 to its default in the unit.
void TestEqPanels::resetAllAsksFirst()
{
    DataManager &m = fx->model();
    m.setChannelDelay(3, 4.0);
    m.setSpeakerType(3, 7);
    m.selectChannel(m.channel(3));
    // With no channel argument, setBandGain acts on the selected channel, as bandGain(3, 5)
    // reading 6 shows.
    m.setBandGain(5, 6.0);
    // Clears the packets caused by the setup, so the emptiness check below sees only what Reset
    // ALL sent.
    fx->clear();

    // The answer is queued before the click because the question is asked and answered within the
    // click; the check right after the click sees it already asked.
    fx->ui().answers.enqueue(false);
    settings->functionButton(EqSettingWidget::ResetAllButton)->click();
    QCOMPARE(fx->ui().questions.size(), 1);
    QCOMPARE(fx->ui().questions[0], QStringLiteral("Reset ALL resets every channel: EQ, crossovers, delay, polarity, volume and speaker type go "
                                                  "back to their defaults. A backup is kept. Reset every channel?"));
    QVERIFY(fx->sent().isEmpty());
    QCOMPARE(m.bandGain(3, 5), 6.0);

    fx->ui().answers.enqueue(true);
    settings->functionButton(EqSettingWidget::ResetAllButton)->click();
    QCOMPARE(fx->ui().questions.size(), 2);
    QVERIFY(!fx->sent().isEmpty());
    const DspConfig unit = fx->unit().config();
    QCOMPARE(unit.band(3, 5).gain, 0.0f);
    QCOMPARE(unit.delay(3), 0.0f);
    QCOMPARE(unit.speakerType(3), 0);
    // After the reset, the high-pass filter is off (enable 0) and the low-pass sits at 20000 Hz.
    QCOMPARE(unit.band(3, kHp).enable, 0.0f);
    QCOMPARE(unit.band(3, kLp).freq, 20000.0f);
}

// Uses its own main panel, which holds its own function panel, graph and band panel. A plain
// widget is placed in the all-channels slot so that its enabled state shows whether that slot was
// locked.
void TestEqPanels::lockOutput()
{
    MainPanel panel;
    auto *strips = new QWidget;
    panel.setPanel(MainPanel::AllChannelsPlace, strips);
    auto *eq = qobject_cast<EqSettingWidget *>(panel.panelAt(MainPanel::EqSettingPlace));
    QVERIFY(eq);
    QWidget *graph = panel.panelAt(MainPanel::EqGraphPlace);
    QWidget *bandPanel = panel.panelAt(MainPanel::EqConfigPlace);
    QVERIFY(qobject_cast<eqwin *>(graph));
    QVERIFY(qobject_cast<EQConfigPanel *>(bandPanel));

    QPushButton *lock = eq->functionButton(EqSettingWidget::LockOutputButton);
    // Locking disables the graph, the channel strips, the band panel, every other function button
    // and the crossover controls. The lock button and the colour panel stay enabled, so the output
    // can still be unlocked.
    lock->click();
    QVERIFY(panel.isOutputLocked());
    QVERIFY(!graph->isEnabled());
    QVERIFY(!strips->isEnabled());
    QVERIFY(!bandPanel->isEnabled());
    QVERIFY(lock->isEnabled());
    for (int i = 0; i < EqSettingWidget::FunctionButtonCount; ++i) {
        if (i != EqSettingWidget::LockOutputButton)
            QVERIFY(!eq->functionButton(i)->isEnabled());
    }
    QVERIFY(!eq->toolButton(EqSettingWidget::HighPassTypeButton)->isEnabled());
    QVERIFY(!eq->highPassFrequency()->isEnabled());
    QVERIFY(panel.panelAt(MainPanel::ColorSelectPlace)->isEnabled());

    // A parameter load keeps the lock.
    QVERIFY(fx->load(fx->unit().config()));
    // Called by name, so updateVersion must stay a slot or invokable; invokeMethod's result is not
    // checked, and a renamed method would go unnoticed.
    QMetaObject::invokeMethod(&panel, "updateVersion");
    QVERIFY(!graph->isEnabled());
    // The function panel itself stays enabled, and its controls are disabled one by one, because
    // its lock button must remain clickable.
    QVERIFY(eq->isEnabled());

    lock->click();
    QVERIFY(!panel.isOutputLocked());
    QVERIFY(graph->isEnabled());
    QVERIFY(strips->isEnabled());
    QVERIFY(bandPanel->isEnabled());
    QVERIFY(eq->functionButton(EqSettingWidget::ResetAllButton)->isEnabled());
    QVERIFY(eq->lowPassFrequency()->isEnabled());
}

// Every button, spin box and Slider inside the function panel, the band panel and a colour panel
// must have a non-empty accessible name. Each panel must hold at least one such control. A failure
// message names the panel class and the control class.
void TestEqPanels::everyControlIsNamed()
{
    ColorSelectWidget colours;
    const QList<QWidget *> panels = {settings.get(), bands.get(), &colours};
    for (QWidget *panel : panels) {
        QList<QWidget *> controls;
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<Slider *>(w))
                controls.append(w);
        }
        QVERIFY(!controls.isEmpty());
        for (QWidget *w : controls)
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(panel->metaObject()->className() + QStringLiteral(": ") + w->metaObject()->className()));
    }
    QCOMPARE(settings->toolButton(EqSettingWidget::HighPassSlopeButton)->accessibleName(), QStringLiteral("HP slope"));
    // Band index 11 is named with its one-based number, "Band 12"; likewise colour button 3 is
    // "CH4".
    QCOMPARE(bands->band(11)->gainBox()->accessibleName(), QStringLiteral("Band 12 gain"));
    QCOMPARE(colours.button(3)->accessibleName(), QStringLiteral("CH4 curve"));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEqPanels)
#include "tst_eqpanels.moc"
