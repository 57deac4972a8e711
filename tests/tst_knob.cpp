// The rotary knob and the numeric edit inside it: relative drag, fine mode,
// wheel and reset, clamping, the signal it sends, the scale it draws, and the
// kilo form the edit reads.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtMath>
#include <cmath>

#include "widgets/doublespinbox.h"
#include "widgets/knob.h"

namespace {
constexpr int kKnobSide = 90; // the channel strip's knob at design size
// The middle pixel of the 90 px knob, and the centre the scale dots are measured from.
const QPoint kCentre(44, 44);
// The radius the dots are drawn at; dotPoint samples one pixel further out.
constexpr int kInnerRadius = 39;
// The colours of lit and unlit dots, compared with a tolerance of 40 summed over the three
// channels.
const QColor kActive(38, 188, 213);
const QColor kInactive(178, 178, 178);

// Sends a move event whose held buttons include the left button, so the knob treats it as a drag
// with the given modifiers.
void moveWithButton(QWidget *widget, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::LeftButton, mods);
    QApplication::sendEvent(widget, &move);
}

// Sums the absolute red, green and blue differences, giving 0 to 765; alpha is ignored.
int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Where the thick scale dot k sits, taken just outside its centre so that a
// face picture reaching the rim does not hide it.
QPoint dotPoint(int k)
{
    // Dot k sits at -45 + 10.8·k degrees, measured back from the centre. Dot 0 comes out at (16,
    // 72) on the lower left, and dot 25 at 225 degrees on the lower right, so the 26 dots span 270
    // degrees over the top.
    const double theta = qDegreesToRadians(-45.0 + 10.8 * k);
    const double r = kInnerRadius + 1.0;
    return kCentre + QPoint(qRound(-r * std::cos(theta)), qRound(-r * std::sin(theta)));
}
}

class TestKnob : public QObject
{
    Q_OBJECT

private slots:
    void drag_data();
    void drag();
    void shiftMidwayDoesNotJump();
    void wheel_data();
    void wheel();
    void doubleClickResets();
    void pressAloneChangesNothing();
    void setValueClamps_data();
    void setValueClamps();
    void setRange_data();
    void setRange();
    void scaleDots_data();
    void scaleDots();
    void faceTurnsWithValue();
    void emptyRangeDrawsNothing();

    void kiloText_data();
    void kiloText();
    void kiloRead_data();
    void kiloRead();
    void kiloTyping_data();
    void kiloTyping();
    void kiloFormSwitch();
    void longTextShrinksInsteadOfBeingCut();
    void pageKeysStepOnce();
    void indexConstructorKeepsPlainForm();
};

void TestKnob::drag_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<double>("expected");

    // 46 dB over 230 pixels: 0.2 dB per pixel up, a tenth of it with Shift.
    // Where the press lands does not matter, only how far the pointer went.
    const QPoint top(44, 14), right(80, 44), lowerLeft(20, 70), left(8, 44);
    // -20 + 46 × 0.2 gives -10.8 from either press point.
    QTest::newRow("46 px up from the top") << -40.0 << 6.0 << 0.1 << -20.0 << top << top - QPoint(0, 46) << false << -10.8;
    QTest::newRow("46 px up from the lower left") << -40.0 << 6.0 << 0.1 << -20.0 << lowerLeft << lowerLeft - QPoint(0, 46) << false << -10.8;
    // From (80, 44) to (44, 14) is 30 px up, giving +6 and -14; the sideways 36 px count for
    // nothing.
    QTest::newRow("press right, move to the top of the dial") << -40.0 << 6.0 << 0.1 << -20.0 << right << top << false << -14.0;
    QTest::newRow("down from 0") << -40.0 << 6.0 << 0.1 << 0.0 << top << top + QPoint(0, 30) << false << -6.0;
    QTest::newRow("sideways does nothing") << -40.0 << 6.0 << 0.1 << -20.0 << left << right << false << -20.0;
    QTest::newRow("far past the top stops at the maximum") << -40.0 << 6.0 << 0.1 << 0.0 << lowerLeft << QPoint(20, -400) << false << 6.0;
    QTest::newRow("far past the bottom stops at the minimum") << -40.0 << 6.0 << 0.1 << -30.0 << top << QPoint(44, 500) << false << -40.0;
    // With Shift, 46 × 0.02 = 0.92, so -19.08 rounds to the 0.1 step at -19.1; 2 px gives 0.04,
    // which rounds back to -20.
    QTest::newRow("Shift: 46 px up is a tenth") << -40.0 << 6.0 << 0.1 << -20.0 << lowerLeft << lowerLeft - QPoint(0, 46) << true << -19.1;
    QTest::newRow("Shift: 2 px is no step yet") << -40.0 << 6.0 << 0.1 << -20.0 << top << top - QPoint(0, 2) << true << -20.0;
    // 12 px gives 2.4, and -7.6 rounds to the whole step at -8. With Shift, 20 px gives only 0.4,
    // which rounds back to -10.
    QTest::newRow("whole steps round to the nearest") << -40.0 << 6.0 << 1.0 << -10.0 << right << right - QPoint(0, 12) << false << -8.0;
    QTest::newRow("Shift with whole steps") << -40.0 << 6.0 << 1.0 << -10.0 << right << right - QPoint(0, 20) << true << -10.0;
}

void TestKnob::drag()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, start);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, fine);
    QFETCH(double, expected);

    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(minimum, maximum);
    knob.setSingleStep(step);
    knob.setDecimals(step < 1.0 ? 1 : 0);
    knob.setValue(start);
    // The spy starts after the setup, so it counts only the signals caused by the drag.
    QSignalSpy spy(&knob, &Knob::valueChanged);

    const Qt::KeyboardModifiers mods = fine ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mousePress(&knob, Qt::LeftButton, mods, press);
    QCOMPARE(spy.count(), 0); // the press alone never moves the value
    // In small moves, as a pointer goes; the value never passes through the
    // pointer's place on the dial.
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i)
        moveWithButton(&knob, press + (release - press) * i / kMoves, mods);
    QTest::mouseRelease(&knob, Qt::LeftButton, mods, release);

    QCOMPARE(knob.value(), expected);
    if (expected != start) {
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toDouble(), expected);
        // Every value it passed lay between where it started and where it ended.
        for (const QList<QVariant> &emitted : spy) {
            const double v = emitted.at(0).toDouble();
            QVERIFY2(v >= std::min(start, expected) - 1e-9 && v <= std::max(start, expected) + 1e-9,
                     qPrintable(QString::number(v)));
        }
    } else {
        QCOMPARE(spy.count(), 0);
    }
}

// Pressing or releasing Shift during a drag rebases at the pointer's current place. From (20, 70),
// 10 px up gives -18; 20 px more with Shift adds 0.4 for -17.6; 5 px more without it adds 1 for
// -16.6.
void TestKnob::shiftMidwayDoesNotJump()
{
    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(-40, 6);
    knob.setSingleStep(0.1);
    knob.setValue(-20);
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(20, 70));
    moveWithButton(&knob, QPoint(20, 60), Qt::NoModifier);
    QCOMPARE(knob.value(), -18.0);
    // Shift pressed on the way: the value stays, then moves a tenth as fast.
    moveWithButton(&knob, QPoint(20, 60), Qt::ShiftModifier);
    QCOMPARE(knob.value(), -18.0);
    moveWithButton(&knob, QPoint(20, 40), Qt::ShiftModifier);
    QCOMPARE(knob.value(), -17.6);
    // And released: full speed from there.
    moveWithButton(&knob, QPoint(20, 40), Qt::NoModifier);
    moveWithButton(&knob, QPoint(20, 35), Qt::NoModifier);
    QCOMPARE(knob.value(), -16.6);
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(20, 35));
}

// A delta of 120 is one notch, which is one single step, and smaller deltas add up until they
// reach a notch. 60 + 30 = 90 does not yet make a step, while 60 + 60 does. Ctrl multiplies by
// ten, so -120 with a 1 dB step lands on -30. 40 notches up from -20 stop at 6.
void TestKnob::wheel_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<double>("expected");

    QTest::newRow("a notch up is a step") << 0.1 << QList<int> {120} << Qt::KeyboardModifiers() << -19.9;
    QTest::newRow("two notches down") << 0.1 << QList<int> {-120, -120} << Qt::KeyboardModifiers() << -20.2;
    QTest::newRow("whole dB knob: a notch is 1 dB") << 1.0 << QList<int> {120} << Qt::KeyboardModifiers() << -19.0;
    QTest::newRow("half notches add up") << 1.0 << QList<int> {60, 30} << Qt::KeyboardModifiers() << -20.0;
    QTest::newRow("half notches make a whole") << 1.0 << QList<int> {60, 60} << Qt::KeyboardModifiers() << -19.0;
    QTest::newRow("Ctrl: ten steps") << 1.0 << QList<int> {-120} << Qt::KeyboardModifiers(Qt::ControlModifier) << -30.0;
    QTest::newRow("stops at the maximum") << 1.0 << QList<int> {120 * 40} << Qt::KeyboardModifiers() << 6.0;
}

void TestKnob::wheel()
{
    QFETCH(double, step);
    QFETCH(QList<int>, deltas);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(double, expected);

    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(-40, 6);
    knob.setSingleStep(step);
    knob.setDecimals(step < 1.0 ? 1 : 0);
    knob.setValue(-20);
    // On the rim, away from the number box in the middle.
    const QPoint rim(10, 30);
    // The wheel event must reach the knob itself, not the number edit inside it, so the point must
    // hit no child.
    QCOMPARE(knob.childAt(rim), nullptr);
    for (int delta : deltas) {
        QWheelEvent event(QPointF(rim), knob.mapToGlobal(QPointF(rim)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&knob, &event);
    }
    QCOMPARE(knob.value(), expected);
}

void TestKnob::doubleClickResets()
{
    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(-40, 6);
    knob.setSingleStep(0.1);
    // The default appears in the tooltip as "-6.0".
    knob.setDefaultValue(-6.0);
    knob.setValue(-20);
    QVERIFY(knob.toolTip().contains(QStringLiteral("-6.0")));
    QSignalSpy spy(&knob, &Knob::valueChanged);
    QTest::mouseDClick(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(20, 70));
    QCOMPARE(knob.value(), -6.0);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toDouble(), -6.0);
    // At the default already: nothing more to send.
    spy.clear();
    // A double-click while already at the default emits nothing.
    QTest::mouseDClick(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(20, 70));
    QCOMPARE(spy.count(), 0);
}

void TestKnob::pressAloneChangesNothing()
{
    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(-40, 6);
    knob.setValue(-20);
    QSignalSpy spy(&knob, &Knob::valueChanged);
    // A click on the right side of the dial does not move the value to the pointer's place and
    // emits nothing.
    QTest::mouseClick(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(74, 44));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(knob.value(), -20.0);
}

// Values are limited to -40..6 and rounded to what the edit shows, so -17.04 becomes -17.0.
// Setting the value it already holds still emits a signal.
void TestKnob::setValueClamps_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");

    QTest::newRow("above the range") << 7.0 << 6.0;
    QTest::newRow("below the range") << -41.0 << -40.0;
    QTest::newRow("inside") << -12.5 << -12.5;
    QTest::newRow("finer than the edit shows") << -17.04 << -17.0;
    QTest::newRow("unchanged still signals") << 0.0 << 0.0;
}

void TestKnob::setValueClamps()
{
    QFETCH(double, input);
    QFETCH(double, expected);

    Knob knob;
    knob.setRange(-40, 6);
    knob.setSingleStep(0.1);
    knob.setValue(0);
    QSignalSpy spy(&knob, &Knob::valueChanged);
    knob.setValue(input);
    QCOMPARE(knob.value(), expected);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toDouble(), expected);
    // The first signal carries the value clamped to the range before the
    // edit rounds it.
    QCOMPARE(spy.first().at(0).toDouble(), qBound(-40.0, input, 6.0));
}

// A signal is emitted only when the new range moves the value. A maximum below the minimum
// collapses the range onto the minimum, so -10 becomes -20.
void TestKnob::setRange_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("signalled");

    QTest::newRow("value inside, same maximum") << -10.0 << -30.0 << 6.0 << -10.0 << false;
    QTest::newRow("value below the new minimum") << -35.0 << -30.0 << 6.0 << -30.0 << true;
    QTest::newRow("value above the new maximum") << 5.0 << -40.0 << 0.0 << 0.0 << true;
    QTest::newRow("maximum below minimum collapses") << -10.0 << -20.0 << -30.0 << -20.0 << true;
}

void TestKnob::setRange()
{
    QFETCH(double, start);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, expected);
    QFETCH(bool, signalled);

    Knob knob;
    knob.setRange(-40, 6);
    knob.setValue(start);
    QSignalSpy spy(&knob, &Knob::valueChanged);
    knob.setRange(minimum, maximum);
    QVERIFY(knob.maximumValue() >= knob.minimumValue());
    QCOMPARE(spy.isEmpty(), !signalled);
    if (signalled)
        QCOMPARE(spy.last().at(0).toDouble(), expected);
}

// At -17 the value is (−17 + 40) / 46, half of the range: the dial sits at 135 of 270 degrees, and
// 13 of the 26 dots are lit.
void TestKnob::scaleDots_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("litDots");

    QTest::newRow("minimum: none lit") << -40.0 << 0;
    QTest::newRow("-17: dial at 135, thirteen lit") << -17.0 << 13;
    QTest::newRow("maximum: all lit") << 6.0 << 26;
    QTest::newRow("set above the maximum: all lit") << 7.0 << 26;
}

void TestKnob::scaleDots()
{
    QFETCH(double, value);
    QFETCH(int, litDots);

    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.setRange(-40, 6);
    knob.setSingleStep(0.1);
    knob.setValue(value);
    // The knob is grabbed without being shown; the grab paints it offscreen.
    const QImage image = knob.grab().toImage();
    // Only the odd dots are sampled; dot k must be lit exactly when k is below litDots.
    for (int k = 1; k < Knob::dotCount; k += 2) {
        const QColor seen = image.pixelColor(dotPoint(k));
        const QColor wanted = k < litDots ? kActive : kInactive;
        QVERIFY2(colourDistance(seen, wanted) < 40,
                 qPrintable(QStringLiteral("dot %1 is %2").arg(k).arg(seen.name())));
    }
}

void TestKnob::faceTurnsWithValue()
{
    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.setRange(-40, 6);
    // Inside the scale and above the value edit: the face alone.
    const QRect faceTop(30, 12, 28, 20);
    knob.setValue(-40);
    const QImage atMinimum = knob.grab(faceTop).toImage();
    knob.setValue(-17);
    const QImage turned = knob.grab(faceTop).toImage();
    // Returning to -40 reproduces the first picture pixel for pixel, so the face drawing depends
    // only on the value.
    QVERIFY(atMinimum != turned);
    knob.setValue(-40);
    QCOMPARE(knob.grab(faceTop).toImage(), atMinimum);
}

// A zero-width range still gives a finite dial angle. A drag only ever reports -5, and no dot is
// drawn: each dot point matches the background pixel at (1, 1).
void TestKnob::emptyRangeDrawsNothing()
{
    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.setRange(-5, -5);
    knob.setSingleStep(0);
    knob.setValue(3);
    QCOMPARE(knob.value(), -5.0);
    QVERIFY(std::isfinite(knob.dialAngle()));

    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    QSignalSpy spy(&knob, &Knob::valueChanged);
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(44, 14));
    moveWithButton(&knob, QPoint(44, 14));
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(44, 14));
    for (const QList<QVariant> &emitted : spy)
        QCOMPARE(emitted.at(0).toDouble(), -5.0);

    const QImage image = knob.grab().toImage();
    const QColor background = image.pixelColor(1, 1);
    for (int k = 0; k < Knob::dotCount; ++k)
        QCOMPARE(image.pixelColor(dotPoint(k)), background);
}

void TestKnob::kiloText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Exact: whole Hz below 10 kHz, kHz with the decimals it takes above.
    // The short kilo form ("1K9" for 1988) hid the tens and units.
    QTest::newRow("1500") << 1500.0 << QStringLiteral("1500");
    QTest::newRow("999") << 999.0 << QStringLiteral("999");
    QTest::newRow("1099 keeps its tens") << 1099.0 << QStringLiteral("1099");
    QTest::newRow("1988 is not 1K9") << 1988.0 << QStringLiteral("1988");
    QTest::newRow("3150 is not 3K1") << 3150.0 << QStringLiteral("3150");
    QTest::newRow("9999") << 9999.0 << QStringLiteral("9999");
    // From 10000 up, the value is shown in kHz with a lower-case k and as many decimals as it
    // needs, for example 19999 as "19.999k".
    QTest::newRow("10000") << 10000.0 << QStringLiteral("10k");
    QTest::newRow("12500") << 12500.0 << QStringLiteral("12.5k");
    QTest::newRow("12580 keeps its tens") << 12580.0 << QStringLiteral("12.58k");
    QTest::newRow("19999") << 19999.0 << QStringLiteral("19.999k");
    QTest::newRow("20000") << 20000.0 << QStringLiteral("20k");
    QTest::newRow("-1500") << -1500.0 << QStringLiteral("-1500");
}

void TestKnob::kiloText()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(-20000, 20000);
    // textFromValue and the text shown after setValue must agree.
    QCOMPARE(box.textFromValue(value), text);
    box.setValue(value);
    QCOMPARE(box.text(), text);
}

void TestKnob::kiloRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // The box holds 777 before each reading; unreadable text keeps it.
    QTest::newRow("1K5") << QStringLiteral("1K5") << 1500.0;
    QTest::newRow("2K3") << QStringLiteral("2K3") << 2300.0;
    QTest::newRow("2K") << QStringLiteral("2K") << 2000.0;
    QTest::newRow("1.5K") << QStringLiteral("1.5K") << 1500.0;
    // A K with no digits before it still reads as a number, but the K alone, a second K, or
    // letters around it do not.
    QTest::newRow("K5 reads as five thousand") << QStringLiteral("K5") << 5000.0;
    QTest::newRow("20K") << QStringLiteral("20K") << 20000.0;
    QTest::newRow("plain number") << QStringLiteral("999") << 999.0;
    QTest::newRow("-1K5") << QStringLiteral("-1K5") << -1500.0;
    QTest::newRow("three pieces keep the value") << QStringLiteral("1K5K2") << 777.0;
    QTest::newRow("K alone keeps the value") << QStringLiteral("K") << 777.0;
    QTest::newRow("letters before K keep the value") << QStringLiteral("abK") << 777.0;
    QTest::newRow("a number and letters keep the value") << QStringLiteral("2Kx") << 777.0;
    QTest::newRow("letters keep the value") << QStringLiteral("abc") << 777.0;
}

// When text cannot be read, valueFromText returns the box's current value (777) rather than 0.
void TestKnob::kiloRead()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(-20000, 20000);
    box.setValue(777);
    QCOMPARE(box.valueFromText(text), expected);
}

// Typed into a frequency edit with a range of 20..20000 that holds 500, followed by Return. Text
// that cannot be read leaves 500 showing. Readable text above the range is limited to 20000 and
// shown as "20k".
void TestKnob::kiloTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("expected");

    QTest::newRow("2K3") << QStringLiteral("2K3") << QStringLiteral("2300") << 2300.0;
    // Text is never cut while it is typed; what is no number is dropped whole.
    QTest::newRow("a second K is no number") << QStringLiteral("2K3K") << QStringLiteral("500") << 500.0;
    QTest::newRow("lower-case k") << QStringLiteral("2k") << QStringLiteral("2000") << 2000.0;
    QTest::newRow("lower-case k as the decimal mark") << QStringLiteral("2k5") << QStringLiteral("2500") << 2500.0;
    QTest::newRow("lower-case k above the range is limited") << QStringLiteral("25k") << QStringLiteral("20k") << 20000.0;
    QTest::newRow("not a number") << QStringLiteral("xyz") << QStringLiteral("500") << 500.0;
    QTest::newRow("letters after the K are no number") << QStringLiteral("2Kx3") << QStringLiteral("500") << 500.0;
    QTest::newRow("K alone keeps the value") << QStringLiteral("K") << QStringLiteral("500") << 500.0;
    QTest::newRow("above the range is clamped") << QStringLiteral("30K") << QStringLiteral("20k") << 20000.0;
}

void TestKnob::kiloTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, expected);

    // A band's frequency edit.
    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(20, 20000);
    box.setValue(500);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // Selecting all first makes the typed text replace "500" instead of adding to it.
    box.selectAll();
    QSignalSpy spy(&box, &QDoubleSpinBox::valueChanged);
    QTest::keyClicks(&box, typed);
    QCOMPARE(spy.count(), 0); // nothing while typing
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), expected);
    QCOMPARE(box.text(), shown);
    // Return emits exactly one signal, and only when the value actually changed.
    QCOMPARE(spy.count(), expected == 500.0 ? 0 : 1);
}

// Switching the kilo form off makes "1K7" unreadable, so the value stays 1500; switching it back
// on reads 1700. Neither switch changes the shown text or emits a signal.
void TestKnob::kiloFormSwitch()
{
    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(20, 20000);
    box.setValue(1500);
    QSignalSpy spy(&box, &QDoubleSpinBox::valueChanged);
    box.setKiloFormat(false);
    QCOMPARE(box.text(), QStringLiteral("1500"));
    QCOMPARE(box.valueFromText(QStringLiteral("1K7")), 1500.0); // unreadable: keeps the value
    box.setKiloFormat(true);
    QCOMPARE(box.text(), QStringLiteral("1500"));
    QCOMPARE(box.valueFromText(QStringLiteral("1K7")), 1700.0);
    QCOMPARE(spy.count(), 0);
}

void TestKnob::longTextShrinksInsteadOfBeingCut()
{
    // A narrow edit: room for three digits at 12 pixels, not for five.
    QWidget window;
    window.resize(100, 40);
    DoubleSpinBox box(&window);
    box.setDecimals(0);
    box.setRange(20, 20000);
    box.setGeometry(0, 0, 40, 16);
    QFont font;
    font.setPixelSize(12);
    box.setEditFont(font);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *edit = box.findChild<QLineEdit *>();
    QVERIFY(edit);
    // As drawn.
    box.setValue(250);
    box.grab();
    QCOMPARE(edit->font().pixelSize(), 12);
    // 12580 shows as "12.58k", which is too wide at 12 px. The inner edit's font must shrink until
    // the text fits within the content width minus 4, or stop at kSmallestFitPixels.
    box.setValue(12580);
    box.grab();
    const QFontMetrics shrunk(edit->font());
    QVERIFY2(edit->font().pixelSize() < 12, qPrintable(QStringLiteral("edit %1 px wide, text %2 px")
                                                           .arg(edit->contentsRect().width())
                                                           .arg(shrunk.horizontalAdvance(box.text()))));
    QVERIFY2(shrunk.horizontalAdvance(box.text()) <= edit->contentsRect().width() - 4
                 || edit->font().pixelSize() == DoubleSpinBox::kSmallestFitPixels,
             qPrintable(QString::number(edit->font().pixelSize())));
    // A short text again takes the chosen size back.
    box.setValue(250);
    box.grab();
    QCOMPARE(edit->font().pixelSize(), 12);
    // Only the inner line edit's font changes; the box's own font stays at the chosen 12 px.
    QCOMPARE(box.font().pixelSize(), 12);
}

void TestKnob::pageKeysStepOnce()
{
    // Page Up and Page Down take one large step (ten single steps), within the range.
    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(20, 20000);
    box.setSingleStep(10);
    box.setValue(100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // With a single step of 10, Page Up goes from 100 to 200. Two Page Downs would reach 0 but
    // stop at 20, and Up then adds one single step to reach 30.
    QTest::keyClick(&box, Qt::Key_PageUp);
    QCOMPARE(box.value(), 200.0);
    QTest::keyClick(&box, Qt::Key_PageDown);
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(box.value(), 20.0);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), 30.0);
}

void TestKnob::indexConstructorKeepsPlainForm()
{
    // The index constructor gives a plain-form box with arrows and one shown decimal ("250.0").
    // The default constructor gives the kilo form with no buttons and one decimal. Neither tracks
    // the keyboard.
    DoubleSpinBox box(3);
    QCOMPARE(box.index(), 3);
    QVERIFY(!box.isKiloFormat());
    QCOMPARE(box.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    QVERIFY(!box.keyboardTracking());
    box.setRange(0, 340);
    box.setValue(250);
    QCOMPARE(box.text(), QStringLiteral("250.0"));

    DoubleSpinBox kilo;
    QVERIFY(kilo.isKiloFormat());
    QCOMPARE(kilo.buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(!kilo.keyboardTracking());
    QCOMPARE(kilo.decimals(), 1);
}

QTEST_MAIN(TestKnob)
#include "tst_knob.moc"
