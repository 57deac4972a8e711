// The rotary knob and the numeric edit inside it: drag arithmetic, clamping,
// the signal it sends, the scale it draws, and the kilo form of the edit.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <cmath>

#include "widgets/doublespinbox.h"
#include "widgets/knob.h"

namespace {
constexpr int kKnobSide = 90; // the channel strip's knob at design size
const QPoint kCentre(44, 44);
constexpr int kInnerRadius = 39;
const QColor kActive(38, 188, 213);
const QColor kInactive(178, 178, 178);

void moveWithButton(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Where the thick scale dot k sits, taken just outside its centre so that a
// face picture reaching the rim does not hide it.
QPoint dotPoint(int k)
{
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
    void pageKeysStepOnce();
    void indexConstructorKeepsPlainForm();
};

void TestKnob::drag_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("moves");

    // Cursor points lie 30 px from the centre (44, 44): straight up is dial
    // angle 135, right 225, left 45, upper right 180, lower left 0.
    QTest::newRow("-20 dragged to the top reads -17.0") << -40.0 << 6.0 << 0.1 << -20.0 << QPoint(44, 14) << -17.0 << true;
    QTest::newRow("0 dragged right reads -1.7") << -40.0 << 6.0 << 0.1 << 0.0 << QPoint(74, 44) << -1.7 << true;
    QTest::newRow("left of the dial") << -40.0 << 6.0 << 0.1 << -30.0 << QPoint(14, 44) << -32.3 << true;
    QTest::newRow("jump across the dial is ignored") << -40.0 << 6.0 << 0.1 << -40.0 << QPoint(65, 23) << -40.0 << false;
    QTest::newRow("lower-left end") << -40.0 << 6.0 << 0.1 << -39.0 << QPoint(23, 65) << -40.0 << true;
    QTest::newRow("bottom left of centre sticks to the minimum") << -40.0 << 6.0 << 0.1 << -38.0 << QPoint(44, 74) << -40.0 << true;
    QTest::newRow("bottom right of centre sticks to the maximum") << -40.0 << 6.0 << 0.1 << 5.0 << QPoint(45, 74) << 6.0 << true;
    QTest::newRow("bottom does not carry the minimum to the maximum") << -40.0 << 6.0 << 0.1 << -40.0 << QPoint(45, 74) << -40.0 << false;
    QTest::newRow("bottom does not carry the maximum to the minimum") << -40.0 << 6.0 << 0.1 << 6.0 << QPoint(43, 74) << 6.0 << false;
    QTest::newRow("rounds to a coarse step") << -40.0 << 6.0 << 0.5 << -20.0 << QPoint(23, 23) << -24.5 << true;
    QTest::newRow("a half step rounds up") << -40.0 << -13.0 << 1.0 << -27.0 << QPoint(44, 14) << -26.0 << true;
}

void TestKnob::drag()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, start);
    QFETCH(QPoint, cursor);
    QFETCH(double, expected);
    QFETCH(bool, moves);

    Knob knob;
    knob.resize(kKnobSide, kKnobSide);
    knob.show();
    QVERIFY(QTest::qWaitForWindowExposed(&knob));
    knob.setRange(minimum, maximum);
    knob.setSingleStep(step);
    knob.setValue(start);
    QSignalSpy spy(&knob, &Knob::valueChanged);

    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, cursor);
    moveWithButton(&knob, cursor);
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, cursor);

    QCOMPARE(knob.value(), expected);
    if (moves) {
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toDouble(), expected);
    } else {
        QCOMPARE(spy.count(), 0);
    }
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
    QTest::mouseClick(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(74, 44));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(knob.value(), -20.0);
}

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
    const QImage image = knob.grab().toImage();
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
    QVERIFY(atMinimum != turned);
    knob.setValue(-40);
    QCOMPARE(knob.grab(faceTop).toImage(), atMinimum);
}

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

    QTest::newRow("1500") << 1500.0 << QStringLiteral("1K5");
    QTest::newRow("20000") << 20000.0 << QStringLiteral("20K");
    QTest::newRow("999 stays plain") << 999.0 << QStringLiteral("999");
    QTest::newRow("1099 drops the tens") << 1099.0 << QStringLiteral("1K");
    QTest::newRow("2300") << 2300.0 << QStringLiteral("2K3");
    QTest::newRow("12580") << 12580.0 << QStringLiteral("12K5");
    QTest::newRow("-1500") << -1500.0 << QStringLiteral("-1K5");
}

void TestKnob::kiloText()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(-20000, 20000);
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

void TestKnob::kiloTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("expected");

    QTest::newRow("2K3") << QStringLiteral("2K3") << QStringLiteral("2K3") << 2300.0;
    // Text is never cut while it is typed; what is no number is dropped whole.
    QTest::newRow("a second K is no number") << QStringLiteral("2K3K") << QStringLiteral("500") << 500.0;
    QTest::newRow("lower-case k") << QStringLiteral("2k") << QStringLiteral("2K") << 2000.0;
    QTest::newRow("lower-case k as the decimal mark") << QStringLiteral("2k5") << QStringLiteral("2K5") << 2500.0;
    QTest::newRow("lower-case k above the range is limited") << QStringLiteral("25k") << QStringLiteral("20K") << 20000.0;
    QTest::newRow("not a number") << QStringLiteral("xyz") << QStringLiteral("500") << 500.0;
    QTest::newRow("letters after the K are no number") << QStringLiteral("2Kx3") << QStringLiteral("500") << 500.0;
    QTest::newRow("K alone keeps the value") << QStringLiteral("K") << QStringLiteral("500") << 500.0;
    QTest::newRow("above the range is clamped") << QStringLiteral("30K") << QStringLiteral("20K") << 20000.0;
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
    box.selectAll();
    QSignalSpy spy(&box, &QDoubleSpinBox::valueChanged);
    QTest::keyClicks(&box, typed);
    QCOMPARE(spy.count(), 0); // nothing while typing
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), expected);
    QCOMPARE(box.text(), shown);
    QCOMPARE(spy.count(), expected == 500.0 ? 0 : 1);
}

void TestKnob::kiloFormSwitch()
{
    DoubleSpinBox box;
    box.setDecimals(0);
    box.setRange(20, 20000);
    box.setValue(1500);
    QSignalSpy spy(&box, &QDoubleSpinBox::valueChanged);
    box.setKiloFormat(false);
    QCOMPARE(box.text(), QStringLiteral("1500"));
    QCOMPARE(box.valueFromText(QStringLiteral("1K5")), 1500.0); // unreadable: keeps the value
    box.setKiloFormat(true);
    QCOMPARE(box.text(), QStringLiteral("1K5"));
    QCOMPARE(spy.count(), 0);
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
