// Text typed into each kind of value field, and what the (virtual) unit then
// receives: a number is sent limited to the field's range and shown as sent;
// text that is no number sends nothing and the field shows its value again.
// Also the typed forms of a frequency, whole-dB main volume steps and the
// range tooltips.
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <QTest>
#include <cmath>

#include "link/cmdcode.h"
#include "app/edithistory.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "unitdata/dspconfig.h"
#include "widgets/typednumber.h"
#include "panels/allchsettingwidget.h"
#include "panels/autodelaypanel.h"
#include "panels/chsettingwidget.h"
#include "panels/eqconfigpanel.h"
#include "panels/eqsettingwidget.h"
#include "sim/virtualunit.h"
#include "support/unitfixture.h"
#include "widgets/doublespinbox.h"
#include "widgets/eqslider.h"
#include "widgets/knob.h"
#include "widgets/slider.h"

namespace {
// Starting values, none at a limit: channel 1 at -3 dB with 1 ms delay, the
// main volume at -10 dB, band 12 at 250 Hz, 0 dB, Q 5.8, the high-pass at 100 Hz.
constexpr int kChannel = 0;
constexpr int kBand = 11;
constexpr double kStartVolume = -3.0;
constexpr double kStartMain = -10.0;
constexpr double kStartDelayMs = 1.0;
constexpr double kStartHighPass = 100.0;
constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();

enum Field { ChannelVolume, MainVolume, DelayMs, DelayCm, DelayInch, BandFreq, BandGain, BandQ, CrossoverFreq };

// Key by key as a keyboard would send it, non-Latin characters included.
void typeText(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return);
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-4;
}
}

class TestValueFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void typedText_data();
    void typedText();
    void frequencyForms_data();
    void frequencyForms();
    void mainVolumeStepsInWholeDecibels();
    void focusOutReadsLikeReturn();
    void unchangedKiloTextKeepsItsValue();
    void rangeTooltips();
    void knobGestures_data();
    void knobGestures();

private:
    DoubleSpinBox *field(int kind) const;
    // The value the one packet for this field carries, or kNothing when the
    // unit received nothing; fails on any other packet.
    double sentValue(int kind);
    double shownValue(int kind) const;

    std::unique_ptr<UnitFixture> fx;
    std::unique_ptr<QWidget> window;
    AllCHSettingWidget *strips = nullptr;
    EqSettingWidget *crossovers = nullptr;
    EQConfigPanel *bands = nullptr;
};

void TestValueFields::initTestCase()
{
    fx = std::make_unique<UnitFixture>();
    DataManager &m = fx->model();
    m.selectChannel(m.channel(kChannel));
    m.setLinkedSet({m.channel(kChannel)});
    window = std::make_unique<QWidget>();
    strips = new AllCHSettingWidget(window.get());
    crossovers = new EqSettingWidget(window.get());
    bands = new EQConfigPanel(window.get());
    crossovers->move(0, 300);
    bands->move(250, 500);
    window->resize(1250, 750);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestValueFields::init()
{
    DataManager &m = fx->model();
    m.setEqType(DataManager::Parametric);
    for (delayUnitConver *converter : delayConverters())
        converter->setUnit(delayUnitConver::Milliseconds);
    m.setMainVolume(int(kStartMain), true);
    m.setChannelVolume(kChannel, kStartVolume, true);
    m.setChannelDelay(kChannel, kStartDelayMs);
    m.setBandFreq(kBand, 250);
    m.setBandGain(kBand, 0.0);
    m.setBandQ(kBand, 5.8);
    m.setBandFreq(DataManager::kHighPassBand, int(kStartHighPass));
    // Every panel shows the unit's values, as after a load.
    emit fx->session().dspParaLoaded();
    fx->clear();
}

void TestValueFields::cleanupTestCase()
{
    window.reset();
    fx.reset();
}

DoubleSpinBox *TestValueFields::field(int kind) const
{
    switch (kind) {
    case ChannelVolume:
        return strips->strip(kChannel)->volumeKnob()->spinBox();
    case MainVolume:
        return strips->mainVolumeKnob()->spinBox();
    case DelayMs:
    case DelayCm:
    case DelayInch:
        return strips->strip(kChannel)->delayEdit();
    case BandFreq:
        return bands->band(kBand)->frequencyBox();
    case BandGain:
        return bands->band(kBand)->gainBox();
    case BandQ:
        return bands->band(kBand)->qBox();
    default:
        return crossovers->highPassFrequency();
    }
}

double TestValueFields::sentValue(int kind)
{
    const QList<SentPackets::Sent> sent = fx->sent();
    if (sent.isEmpty())
        return kNothing;
    if (sent.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("%1 packets for one edit").arg(sent.size())), __FILE__, __LINE__);
        return kNothing;
    }
    const SentPackets::Sent &p = sent.first();
    const CmdCode wanted = kind == MainVolume ? CMD_SET_MAIN
        : kind == ChannelVolume || kind == DelayMs || kind == DelayCm || kind == DelayInch ? CMD_SET_OUTPUT
        : kind == CrossoverFreq ? CMD_SET_HIGH_PASS
                                : CMD_SET_EQ_BAND;
    if (p.cmd != wanted) {
        QTest::qFail(qPrintable(QStringLiteral("command 0x%1 sent").arg(p.cmd, 0, 16)), __FILE__, __LINE__);
        return kNothing;
    }
    switch (kind) {
    case MainVolume:
        return p.floatAt(4);
    case ChannelVolume:
        return p.intAt(0) == kChannel ? p.floatAt(4) : kNothing;
    case DelayMs:
    case DelayCm:
    case DelayInch:
        return p.intAt(0) == kChannel ? p.floatAt(8) : kNothing;
    case BandGain:
        return p.intAt(4) == kBand ? p.floatAt(24) : kNothing;
    case BandQ:
        return p.intAt(4) == kBand ? p.floatAt(28) : kNothing;
    default:
        return p.floatAt(20); // band or crossover frequency
    }
}

// The value the field shows, in the unit the packet carries (ms for a delay).
double TestValueFields::shownValue(int kind) const
{
    const double shown = field(kind)->value();
    if (kind == DelayCm)
        return shown / delayUnitConver::kCmPerMs;
    if (kind == DelayInch)
        return shown / delayUnitConver::kInchPerMs;
    return shown;
}

void TestValueFields::typedText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent"); // kNothing: refused, nothing sent

    const QStringList texts = {QStringLiteral("2k5"), QStringLiteral("2.5k"), QStringLiteral("-2,5"),
                               QStringLiteral("12"), QStringLiteral("-45"), QStringLiteral("1e9"),
                               QStringLiteral("nan"), QStringLiteral("inf"), QString(),
                               QStringLiteral("   "), QStringLiteral("--3"), QString(QChar(0x0663)),
                               QStringLiteral("200")};
    // Per field, what each text above sends, in order.
    const double cm = delayUnitConver::kCmPerMs;
    const double in = delayUnitConver::kInchPerMs;
    const double x = kNothing;
    const QList<std::pair<int, QList<double>>> fields = {
        {ChannelVolume, {x, x, -2.5, 6, -40, x, x, x, x, x, x, 3, 6}},
        // Whole dB: -2.5 is shown and sent as -3.
        {MainVolume, {x, x, -3, 6, -40, x, x, x, x, x, x, 3, 6}},
        {DelayMs, {x, x, 0, 10, 0, x, x, x, x, x, x, 3, 10}},
        {DelayCm, {x, x, 0, 12 / cm, 0, x, x, x, x, x, x, 3 / cm, 200 / cm}},
        {DelayInch, {x, x, 0, 12 / in, 0, x, x, x, x, x, x, 3 / in, 133.8 / in}},
        {BandFreq, {2500, 2500, 20, 20, 20, x, x, x, x, x, x, 20, 200}},
        {BandGain, {x, x, -2.5, 12, -18, x, x, x, x, x, x, 3, 12}},
        // The edit stops at 0, the model at 0.7.
        {BandQ, {x, x, 0.7, 9, 0.7, x, x, x, x, x, x, 3, 9}},
        {CrossoverFreq, {2500, 2500, 20, 20, 20, x, x, x, x, x, x, 20, 200}},
    };
    const QStringList names = {"channel volume", "main volume", "delay ms", "delay cm", "delay inch",
                               "band frequency", "band gain", "band Q", "crossover frequency"};
    for (const auto &[kind, sent] : fields) {
        for (int i = 0; i < texts.size(); ++i) {
            const QString label = texts.at(i).isEmpty() ? QStringLiteral("empty")
                : texts.at(i).trimmed().isEmpty()       ? QStringLiteral("spaces")
                : texts.at(i).at(0).unicode() > 127     ? QStringLiteral("arabic-indic 3")
                                                        : texts.at(i);
            QTest::newRow(qPrintable(names.at(kind) + QStringLiteral(": ") + label)) << kind << texts.at(i) << sent.at(i);
        }
    }
}

void TestValueFields::typedText()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(double, sent);

    if (kind == DelayCm || kind == DelayInch) {
        for (delayUnitConver *converter : delayConverters())
            converter->setUnit(kind == DelayCm ? delayUnitConver::Centimetres : delayUnitConver::Inches);
    }
    DoubleSpinBox *box = field(kind);
    const double before = shownValue(kind);
    const QString textBefore = box->text();

    typeText(box, typed);

    const double got = sentValue(kind);
    if (std::isnan(sent)) {
        QVERIFY2(std::isnan(got), qPrintable(QStringLiteral("sent %1").arg(got)));
        QCOMPARE(shownValue(kind), before);
        QCOMPARE(box->text(), textBefore);
    } else {
        QVERIFY2(near(got, sent), qPrintable(QStringLiteral("sent %1, wanted %2").arg(got).arg(sent)));
        QVERIFY2(near(shownValue(kind), got), qPrintable(QStringLiteral("shows %1").arg(box->text())));
    }
}

void TestValueFields::frequencyForms_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent");

    for (int kind : {int(BandFreq), int(CrossoverFreq)}) {
        const QString name = kind == BandFreq ? QStringLiteral("band: ") : QStringLiteral("crossover: ");
        const QList<std::pair<QString, double>> forms = {
            {QStringLiteral("2500"), 2500}, {QStringLiteral("2.5 kHz"), 2500}, {QStringLiteral("2,5kHz"), 2500},
            {QStringLiteral("2K5"), 2500},  {QStringLiteral("2500 Hz"), 2500}, {QStringLiteral("1k25"), 1250},
            {QStringLiteral("30k"), 20000}, {QStringLiteral("2k5k"), kNothing}, {QStringLiteral("2.5.1k"), kNothing},
            {QStringLiteral("1,000"), 20},  {QStringLiteral("1.5k5"), kNothing},
        };
        for (const auto &[typed, sent] : forms)
            QTest::newRow(qPrintable(name + typed)) << kind << typed << sent;
    }
}

void TestValueFields::frequencyForms()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(double, sent);

    typeText(field(kind), typed);
    const double got = sentValue(kind);
    if (std::isnan(sent))
        QVERIFY2(std::isnan(got), qPrintable(QStringLiteral("sent %1").arg(got)));
    else
        QCOMPARE(got, sent);
}

// The unit keeps the main volume in whole dB; the knob's edit steps, shows
// and takes whole dB, so every step it shows is one the unit makes.
void TestValueFields::mainVolumeStepsInWholeDecibels()
{
    Knob *knob = strips->mainVolumeKnob();
    DoubleSpinBox *box = knob->spinBox();
    QCOMPARE(box->text(), QStringLiteral("-10dB"));

    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), -9.0);
    QCOMPARE(sentValue(MainVolume), -9.0);

    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    QCOMPARE(box->value(), -10.0);
    QCOMPARE(sentValue(MainVolume), -10.0);

    typeText(box, QStringLiteral("-10.4"));
    QCOMPARE(box->value(), -10.0);
    QVERIFY(std::isnan(sentValue(MainVolume)));
    typeText(box, QStringLiteral("-10.5"));
    QCOMPARE(box->value(), -11.0);
    QCOMPARE(sentValue(MainVolume), -11.0);

    // A channel volume keeps its tenths.
    typeText(strips->strip(kChannel)->volumeKnob()->spinBox(), QStringLiteral("-10.5"));
    QCOMPARE(sentValue(ChannelVolume), -10.5);
}

// Leaving the field reads what was typed the same way Return does.
void TestValueFields::focusOutReadsLikeReturn()
{
    DoubleSpinBox *gain = field(BandGain);
    gain->setFocus();
    gain->selectAll();
    QTest::keyClicks(gain, QStringLiteral("13"));
    field(BandQ)->setFocus();
    QCOMPARE(sentValue(BandGain), 12.0);
    QCOMPARE(gain->value(), 12.0);

    gain->setFocus();
    gain->selectAll();
    QTest::keyClicks(gain, QStringLiteral("x"));
    field(BandQ)->setFocus();
    QVERIFY(std::isnan(sentValue(BandGain)));
    QCOMPARE(gain->text(), QStringLiteral("12.0"));
}

// A frequency shows in full (1099 Hz as "1099", not "1K"); pressing Return on
// that text keeps 1099 and sends nothing.
void TestValueFields::unchangedKiloTextKeepsItsValue()
{
    fx->model().setBandFreq(kBand, 1099);
    fx->clear();
    DoubleSpinBox *box = field(BandFreq);
    QCOMPARE(box->text(), QStringLiteral("1099"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), 1099.0);
    QVERIFY(std::isnan(sentValue(BandFreq)));
}

void TestValueFields::rangeTooltips()
{
    const QString minus(QChar(0x2212));
    const QString dots(QChar(0x2026));
    const auto range = [&](const QString &low, const QString &high, const QString &unit) {
        return low + QLatin1Char(' ') + dots + QLatin1Char(' ') + high + QLatin1Char(' ') + unit;
    };
    CHSettingWidget *strip = strips->strip(kChannel);
    // A knob's first line is its range; the next says how to turn it.
    QCOMPARE(strip->volumeKnob()->toolTip().section(QLatin1Char('\n'), 0, 0), range(minus + "40", "+6", "dB"));
    QCOMPARE(strip->volumeKnob()->spinBox()->toolTip(), range(minus + "40", "+6", "dB"));
    QCOMPARE(strips->mainVolumeKnob()->toolTip().section(QLatin1Char('\n'), 0, 0), range(minus + "40", "+6", "dB"));
    QCOMPARE(field(DelayMs)->toolTip(), range("0", "10", "ms"));
    for (delayUnitConver *converter : delayConverters())
        converter->setUnit(delayUnitConver::Inches);
    QCOMPARE(field(DelayInch)->toolTip(), range("0", "133.8", "inch"));
    QCOMPARE(field(BandFreq)->toolTip(), range("20", "20000", "Hz"));
    QCOMPARE(field(BandGain)->toolTip(), range(minus + "18", "+12", "dB"));
    QCOMPARE(bands->band(kBand)->slider()->toolTip(), range(minus + "18", "+12", "dB"));
    QCOMPARE(field(BandQ)->toolTip(), QStringLiteral("0 ") + dots + QStringLiteral(" 9"));
    QCOMPARE(field(CrossoverFreq)->toolTip(), range("20", "20000", "Hz"));
    AutoDelayPanel panel;
    QCOMPARE(panel.distanceEdits().first()->toolTip(), range("0", "340", "cm"));

    // Every value field says what it is.
    for (DoubleSpinBox *box : window->findChildren<DoubleSpinBox *>())
        QVERIFY2(!box->accessibleName().isEmpty() && !box->toolTip().isEmpty(), qPrintable(box->objectName()));
}

namespace {
enum Gesture { Drag, FineDrag, WheelNotch, DoubleClick };
}

void TestValueFields::knobGestures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<int>("amount"); // pixels up, or notches
    QTest::addColumn<double>("expected");

    // The knobs turn 46 dB over 230 pixels (0.2 dB a pixel, Shift a tenth of
    // it), from where they stand (-3 dB and -10 dB), wherever the press lands.
    QTest::newRow("volume: 25 px up") << int(ChannelVolume) << int(Drag) << 25 << 2.0;
    QTest::newRow("volume: 40 px down") << int(ChannelVolume) << int(Drag) << -40 << -11.0;
    QTest::newRow("volume: Shift, 25 px up") << int(ChannelVolume) << int(FineDrag) << 25 << -2.5;
    QTest::newRow("volume: a notch over the dial") << int(ChannelVolume) << int(WheelNotch) << 1 << -2.9;
    QTest::newRow("volume: double-click") << int(ChannelVolume) << int(DoubleClick) << 0 << 0.0;
    QTest::newRow("main: 12 px up sends whole dB") << int(MainVolume) << int(Drag) << 12 << -8.0;
    QTest::newRow("main: Shift, 60 px up") << int(MainVolume) << int(FineDrag) << 60 << -9.0;
    QTest::newRow("main: a notch down over the dial") << int(MainVolume) << int(WheelNotch) << -1 << -11.0;
    QTest::newRow("main: double-click") << int(MainVolume) << int(DoubleClick) << 0 << 0.0;
}

// What the unit receives for a gesture on a knob, and that the gesture is one
// step of the history which undo takes back whole.
void TestValueFields::knobGestures()
{
    QFETCH(int, kind);
    QFETCH(int, gesture);
    QFETCH(int, amount);
    QFETCH(double, expected);

    EditHistory history(&fx->model(), &fx->session());
    // No merging by time: only holding the gesture keeps a drag one step.
    history.setMergeWindow(-1);
    Knob *knob = kind == MainVolume ? strips->mainVolumeKnob() : strips->strip(kChannel)->volumeKnob();
    const double start = kind == MainVolume ? kStartMain : kStartVolume;
    const double grid = kind == MainVolume ? 1.0 : 0.1;
    const QPoint rim(10, knob->height() / 3);
    QVERIFY(knob->childAt(rim) == nullptr || !knob->childAt(rim)->isVisible());

    switch (gesture) {
    case Drag:
    case FineDrag: {
        const Qt::KeyboardModifiers mods = gesture == FineDrag ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(knob, Qt::LeftButton, mods, rim);
        // A pixel at a time, as a slow hand moves.
        for (int i = 1; i <= std::abs(amount); ++i) {
            const QPoint at = rim - QPoint(0, amount > 0 ? i : -i);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), knob->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, mods);
            QApplication::sendEvent(knob, &move);
        }
        QTest::mouseRelease(knob, Qt::LeftButton, mods, rim - QPoint(0, amount));
        break;
    }
    case WheelNotch: {
        QWheelEvent wheel(QPointF(rim), knob->mapToGlobal(QPointF(rim)), QPoint(), QPoint(0, 120 * amount),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob, &wheel);
        break;
    }
    default:
        QTest::mouseDClick(knob, Qt::LeftButton, Qt::NoModifier, rim);
    }

    const CmdCode wanted = kind == MainVolume ? CMD_SET_MAIN : CMD_SET_OUTPUT;
    const QList<SentPackets::Sent> sent = fx->sent();
    QVERIFY(!sent.isEmpty());
    double last = kNothing;
    for (const SentPackets::Sent &p : sent) {
        QCOMPARE(p.cmd, wanted);
        if (kind == ChannelVolume)
            QCOMPARE(p.intAt(0), kChannel);
        last = p.floatAt(4);
        // Only what the unit holds: on the knob's grid, between the two ends.
        QVERIFY2(near(std::round(last / grid) * grid, last), qPrintable(QString::number(last)));
        QVERIFY2(last >= std::min(start, expected) - 1e-4 && last <= std::max(start, expected) + 1e-4,
                 qPrintable(QString::number(last)));
    }
    QVERIFY2(near(last, expected), qPrintable(QString::number(last)));
    QVERIFY(near(knob->value(), expected));
    QCOMPARE(history.count(), 1);

    history.undo();
    const QList<SentPackets::Sent> undone = fx->sent();
    QVERIFY(!undone.isEmpty());
    QCOMPARE(undone.last().cmd, wanted);
    QVERIFY2(near(undone.last().floatAt(4), start), qPrintable(QString::number(undone.last().floatAt(4))));
}

QTEST_MAIN(TestValueFields)
#include "tst_valuefields.moc"
