// The gain slider, the EQ band control built on it, and the label column
// beside the bands.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "widgets/doublespinbox.h"
#include "widgets/eqdbrule.h"
#include "widgets/eqslider.h"
#include "widgets/slider.h"
#include "unitdata/paramlimits.h"

namespace {
// A band's gain slider at design size: groove rows 3 … 111 (109 px) for
// -18 … 12 dB, so 30/109 dB per pixel.
const QSize kSliderSize(28, 115);
// This is the integer centre of the handle rectangle at value 0, QRect(7, 37, 14, 18) as checked
// in geometry(). Drag rows press here so that the press lands on the handle.
const QPoint kHandleCentreAtZero(13, 45);
// An EQ band takes the unit's limits, as the EQ panel hands them in.
const EqBandRange kUnitRange{ParamLimits::kGainMin, ParamLimits::kGainMax, ParamLimits::kFreqMin,
                             ParamLimits::kFreqMax, ParamLimits::kQMin, ParamLimits::kQMax};

// A parent that counts the key presses reaching it. keys() expects zero, so the slider must accept
// every key sent to it, even the ones it does not act on.
class KeyCatcher : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        event->accept();
    }
};

// Sends a move with the left button in the buttons mask straight to the widget, so the slider sees
// a drag in progress without a real cursor.
void moveWithButton(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Selecting all first makes the typed text replace the current value instead of adding to it.
// Return then commits the text, which is when the band reacts.
void typeInto(QDoubleSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Drag results such as -18 + 86 * 30 / 109 are not exact in binary, so they are compared within
// 1e-6 instead of with ==.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-6;
}
}

class TestSlider : public QObject
{
    Q_OBJECT

private slots:
    void geometry();
    void shortSliderKeepsGeometry();
    void drag_data();
    void drag();
    void keys_data();
    void keys();
    void setValueAndRange();
    void focusTurnsHandleRed();
    void disabledVeil();

    void bandLayout();
    void bandButtonEmitsNegation();
    void bandSliderDrag();
    void bandEdits_data();
    void bandEdits();
    void bandSettersStaySilent();
    void bandModes();
    void ruleLabels();
};

void TestSlider::geometry()
{
    Slider slider;
    slider.setRange(-18, 12);
    slider.resize(kSliderSize);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // The groove spans the full width and 109 rows from row 3; the track is the 9 px column inside
    // it.
    QCOMPARE(slider.grooveRectangle(), QRect(0, 3, 28, 109));
    QCOMPARE(slider.handleRectangle(), QRect(7, 37, 14, 18));
    QCOMPARE(slider.trackRectangle(), QRect(9, 3, 9, 109));
    slider.setValue(12);
    // The handle is 18 high and centred on the value's row. 12 dB puts its centre on row 3 and -18
    // dB on row 112. 0 dB is 18 of 30 dB up, about row 46.6, hence a top of 37.
    QCOMPARE(slider.handleRectangle().top(), 3 - 9);
    slider.setValue(-18);
    QCOMPARE(slider.handleRectangle().top(), 112 - 9);
}

void TestSlider::shortSliderKeepsGeometry()
{
    Slider slider;
    slider.setRange(-18, 12);
    slider.resize(kSliderSize);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    const QRect handle = slider.handleRectangle();
    // Shrinking the widget to 5 rows must not squeeze the groove or move the handle, so the
    // geometry follows the design size, not the current height.
    slider.resize(28, 5);
    QCoreApplication::processEvents();
    QCOMPARE(slider.handleRectangle(), handle);
    QCOMPARE(slider.grooveRectangle(), QRect(0, 3, 28, 109));
}

void TestSlider::drag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("cursorY");
    QTest::addColumn<double>("expected");

    // The handle centre starts near row 46. Moving 20 px up puts it at 26, which is 86 px above
    // row 112, so the value is -18 + 86 × 30/109 ≈ 5.67 dB. Moving 20 px down gives row 66, which
    // is 46 px up.
    QTest::newRow("up by 20 px") << kHandleCentreAtZero << 25 << -18.0 + 86 * 30.0 / 109;
    QTest::newRow("down by 20 px") << kHandleCentreAtZero << 65 << -18.0 + 46 * 30.0 / 109;
    // Pressing 5 px below the centre and moving to row 30 is still 20 px up, so the result matches
    // the first row: the grab offset is kept rather than snapping the centre to the cursor.
    QTest::newRow("the press offset is kept") << kHandleCentreAtZero + QPoint(0, 5) << 30 << -18.0 + 86 * 30.0 / 109;
    QTest::newRow("past the top clamps") << kHandleCentreAtZero << -50 << 12.0;
    QTest::newRow("past the bottom clamps") << kHandleCentreAtZero << 300 << -18.0;
    // Row 90 lies below the handle's rows 37 to 54, so this press starts no drag and the value
    // stays at 0.
    QTest::newRow("a press beside the handle drags nothing") << QPoint(13, 90) << 25 << 0.0;
}

void TestSlider::drag()
{
    QFETCH(QPoint, press);
    QFETCH(int, cursorY);
    QFETCH(double, expected);

    Slider slider;
    slider.setRange(-18, 12);
    slider.resize(kSliderSize);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy spy(&slider, &Slider::valueChanged);

    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, press);
    moveWithButton(&slider, QPoint(press.x(), cursorY));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(press.x(), cursorY));
    QVERIFY(!slider.isDragging());

    QVERIFY2(near(slider.value(), expected), qPrintable(QString::number(slider.value())));
    // Only the press-beside-the-handle row expects 0, and there no signal may be sent. Every real
    // drag must emit exactly one valueChanged, carrying the final value.
    if (expected == 0.0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QVERIFY(near(spy.first().at(0).toDouble(), expected));
    }
    // After the release further moves do nothing.
    moveWithButton(&slider, QPoint(press.x(), 60));
    QVERIFY(near(slider.value(), expected));
}

void TestSlider::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("expected");

    QTest::newRow("Up") << int(Qt::Key_Up) << 0.0 << 0.1;
    // In this table the page keys step by the same 0.1 as the arrows.
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0.0 << 0.1;
    QTest::newRow("+") << int(Qt::Key_Plus) << 0.0 << 0.1;
    QTest::newRow("=") << int(Qt::Key_Equal) << 0.0 << 0.1;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0.0 << -0.1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0.0 << -0.1;
    QTest::newRow("-") << int(Qt::Key_Minus) << 0.0 << -0.1;
    QTest::newRow("Left does nothing") << int(Qt::Key_Left) << 0.0 << 0.0;
    QTest::newRow("Right does nothing") << int(Qt::Key_Right) << 0.0 << 0.0;
    QTest::newRow("a letter does nothing") << int(Qt::Key_A) << 0.0 << 0.0;
    // Steps are clamped to the range, so a step past either end leaves the value where it is.
    QTest::newRow("Up at the top stays") << int(Qt::Key_Up) << 12.0 << 12.0;
    QTest::newRow("Down at the bottom stays") << int(Qt::Key_Down) << -18.0 << -18.0;
}

void TestSlider::keys()
{
    QFETCH(int, key);
    QFETCH(double, start);
    QFETCH(double, expected);

    KeyCatcher panel;
    auto *slider = new Slider(&panel);
    slider->setRange(-18, 12);
    slider->setSingleStep(0.1);
    slider->setValue(start);
    slider->setGeometry(QRect(QPoint(0, 0), kSliderSize));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key(key));
    QVERIFY(near(slider->value(), expected));
    // No key, whether handled or not, may reach the parent panel.
    QCOMPARE(panel.keys, 0);
}

void TestSlider::setValueAndRange()
{
    Slider slider;
    slider.setRange(-18, 12);
    QSignalSpy spy(&slider, &Slider::valueChanged);
    // 20 lies outside -18 to 12, so it is clamped to 12, and the signal carries the clamped value.
    slider.setValue(20);
    QCOMPARE(slider.value(), 12.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toDouble(), 12.0);
    slider.setValue(12);
    // Setting the value the slider already has sends nothing.
    QCOMPARE(spy.count(), 1);

    // A new range moves the value to its nearer end without a signal.
    slider.setRange(-6, 6);
    QCOMPARE(slider.value(), 6.0);
    slider.setValue(-10);
    QCOMPARE(slider.value(), -6.0);
    spy.clear();
    // The earlier setValue(-10) was clamped to -6. The new range 0 to 6 lifts it to 0, and the
    // cleared spy shows that this move sends no signal.
    slider.setRange(0, 6);
    QCOMPARE(slider.value(), 0.0);
    QCOMPARE(spy.count(), 0);
}

void TestSlider::focusTurnsHandleRed()
{
    QWidget panel;
    auto *slider = new Slider(&panel);
    slider->setRange(-18, 12);
    slider->setGeometry(QRect(QPoint(0, 0), kSliderSize));
    auto *other = new QPushButton(&panel);
    other->setGeometry(40, 0, 20, 20);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Focus starts on the button so that the first grab shows the unfocused handle.
    other->setFocus();
    const QRect handle = slider->handleRectangle();
    const QImage plain = slider->grab(handle).toImage();
    slider->setFocus();
    QVERIFY(slider->hasFocus());
    const QImage focused = slider->grab(handle).toImage();
    QVERIFY(plain != focused);
    // The red handle is redder than the black one.
    const QColor middle = focused.pixelColor(focused.rect().center());
    QVERIFY2(middle.red() > middle.green() + 40, qPrintable(middle.name()));
    other->setFocus();
    // Losing focus must restore the handle's image pixel for pixel.
    QCOMPARE(slider->grab(handle).toImage(), plain);
}

void TestSlider::disabledVeil()
{
    Slider slider;
    slider.setRange(-18, 12);
    slider.resize(kSliderSize);
    // The slider is grabbed without being shown. Pixel (1, 1) is in the groove, away from the
    // handle.
    const QColor open = slider.grab().toImage().pixelColor(1, 1);
    slider.setEnabled(false);
    const QColor veiled = slider.grab().toImage().pixelColor(1, 1);
    // Black at alpha 100 over the background.
    const auto dimmed = [](int c) { return c * 155 / 255; };
    // Each channel must land within 3 of c × 155 / 255, for example 200 becomes 121, which allows
    // for rounding in the blend.
    QVERIFY2(qAbs(veiled.red() - dimmed(open.red())) <= 3, qPrintable(veiled.name() + open.name()));
    QVERIFY(qAbs(veiled.green() - dimmed(open.green())) <= 3);
    QVERIFY(qAbs(veiled.blue() - dimmed(open.blue())) <= 3);
}

void TestSlider::bandLayout()
{
    EQSlider band(4, kUnitRange);
    band.resize(50, 200);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    // The band keeps a width of 28 px even though it was resized to 50.
    QCOMPARE(band.width(), 28);
    // Band indices count from 0 while the button counts from 1, so band 4 reads "5".
    QCOMPARE(band.button()->text(), QStringLiteral("5"));
    // The rows are 16 px high with 3 px gaps, so they stack at 0, 19, 38 and 57. The slider starts
    // at 84 with its 115 px design height and ends on row 198, inside the 200 px band.
    QCOMPARE(band.button()->geometry(), QRect(0, 0, 28, 16));
    QCOMPARE(band.frequencyBox()->geometry(), QRect(0, 19, 28, 16));
    QCOMPARE(band.qBox()->geometry(), QRect(0, 38, 28, 16));
    QCOMPARE(band.gainBox()->geometry(), QRect(0, 57, 28, 16));
    QCOMPARE(band.slider()->geometry(), QRect(0, 84, 28, 115));
}

void TestSlider::bandButtonEmitsNegation()
{
    EQSlider band(0, kUnitRange);
    band.resize(28, 200);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    QSignalSpy spy(&band, &EQSlider::enableChanged);
    QTest::mouseClick(band.button(), Qt::LeftButton);
    QVERIFY(band.button()->isChecked());
    QTest::mouseClick(band.button(), Qt::LeftButton);
    QVERIFY(!band.button()->isChecked());
    QCOMPARE(spy.count(), 2);
    // The signal carries the negation of the checked state: checking the button sends false and
    // unchecking it sends true.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestSlider::bandSliderDrag()
{
    EQSlider band(0, kUnitRange);
    band.resize(28, 200);
    band.setGain(0);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    QSignalSpy gain(&band, &EQSlider::gainValueChanged);
    Slider *slider = band.slider();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, kHandleCentreAtZero);
    moveWithButton(slider, QPoint(13, 25));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(13, 25));
    // This is the same 20 px upward drag as in drag(), about 5.67 dB.
    const double expected = -18.0 + 86 * 30.0 / 109;
    QCOMPARE(gain.count(), 1);
    QVERIFY(near(gain.first().at(0).toDouble(), expected));
    // The gain box shows the dragged value rounded to one decimal, 5.67 becoming 5.7.
    QCOMPARE(band.gainBox()->value(), 5.7);
}

void TestSlider::bandEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");

    QTest::newRow("gain") << QStringLiteral("gain") << QStringLiteral("3.5") << 3.5;
    // Typed gain is limited to the unit's range, so -30 becomes -18.
    QTest::newRow("below the range is limited") << QStringLiteral("gain") << QStringLiteral("-30") << -18.0;
    // Text that does not parse leaves the gain at its old value of 0, so no signal is expected.
    QTest::newRow("gain not a number") << QStringLiteral("gain") << QStringLiteral("x") << 0.0;
    // "1K5" is read as 1.5 kHz.
    QTest::newRow("frequency in kilo form") << QStringLiteral("frequency") << QStringLiteral("1K5") << 1500.0;
    QTest::newRow("frequency plain") << QStringLiteral("frequency") << QStringLiteral("440") << 440.0;
    // "K" alone does not parse, so the frequency stays at the 1000 set beforehand and nothing is
    // sent.
    QTest::newRow("frequency not a number") << QStringLiteral("frequency") << QStringLiteral("K") << 1000.0;
    QTest::newRow("Q") << QStringLiteral("q") << QStringLiteral("2.5") << 2.5;
}

void TestSlider::bandEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(double, expected);

    EQSlider band(0, kUnitRange);
    band.resize(28, 200);
    // These starting values are the ones the rows whose text does not parse expect to survive.
    band.setFrequency(1000);
    band.setQ(5.8);
    band.setGain(0);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    QSignalSpy gain(&band, &EQSlider::gainValueChanged);
    QSignalSpy frequency(&band, &EQSlider::frequencyChanged);
    QSignalSpy q(&band, &EQSlider::qValueChanged);

    if (edit == QLatin1String("gain")) {
        typeInto(band.gainBox(), typed);
        QVERIFY2(near(band.slider()->value(), expected), qPrintable(QString::number(band.slider()->value()) + band.gainBox()->text()));
        // A gain signal is expected only when the value actually moved away from 0.
        QCOMPARE(gain.count(), expected == 0.0 ? 0 : 1);
        if (!gain.isEmpty())
            QCOMPARE(gain.first().at(0).toDouble(), expected);
    } else if (edit == QLatin1String("frequency")) {
        typeInto(band.frequencyBox(), typed);
        QCOMPARE(band.frequencyBox()->value(), expected);
        QCOMPARE(frequency.count(), expected == 1000.0 ? 0 : 1);
        if (!frequency.isEmpty())
            QCOMPARE(frequency.first().at(0).toInt(), int(expected));
    } else {
        typeInto(band.qBox(), typed);
        QCOMPARE(q.count(), 1);
        QCOMPARE(q.first().at(0).toDouble(), expected);
    }
    // Sums the signals of the two fields that were not edited: typing into one box must emit
    // nothing for the others.
    const int others = (edit == QLatin1String("gain") ? 0 : gain.count())
        + (edit == QLatin1String("frequency") ? 0 : frequency.count()) + (edit == QLatin1String("q") ? 0 : q.count());
    QCOMPARE(others, 0);
}

void TestSlider::bandSettersStaySilent()
{
    EQSlider band(2, kUnitRange);
    QSignalSpy gain(&band, &EQSlider::gainValueChanged);
    QSignalSpy frequency(&band, &EQSlider::frequencyChanged);
    QSignalSpy q(&band, &EQSlider::qValueChanged);
    QSignalSpy enable(&band, &EQSlider::enableChanged);
    band.setFrequency(1000);
    band.setQ(2.2);
    band.setGain(-4.5);
    band.setBandEnabled(false);
    // The setters only update the displays, so none of the four signals may fire.
    QCOMPARE(gain.count() + frequency.count() + q.count() + enable.count(), 0);
    QCOMPARE(band.frequencyBox()->text(), QStringLiteral("1000"));
    QCOMPARE(band.qBox()->value(), 2.2);
    QCOMPARE(band.gainBox()->value(), -4.5);
    QCOMPARE(band.slider()->value(), -4.5);
    // setBandEnabled(false) shows as a checked button, which matches the inverse mapping that
    // bandButtonEmitsNegation sees from clicks.
    QVERIFY(band.button()->isChecked());
    // The frequency step follows the band: about 71.4 Hz at 1 kHz.
    QVERIFY(qAbs(band.frequencyBox()->singleStep() - 71.4) < 0.05);
    // A gain beyond the range is clamped to 12 in both the box and the slider.
    band.setGain(40);
    QCOMPARE(band.gainBox()->value(), 12.0);
    QCOMPARE(band.slider()->value(), 12.0);
}

void TestSlider::bandModes()
{
    EQSlider band(0, kUnitRange);
    band.setGraphicMode(true);
    // Graphic mode locks frequency and Q but leaves the gain editable.
    QVERIFY(!band.frequencyBox()->isEnabled());
    QVERIFY(!band.qBox()->isEnabled());
    QVERIFY(band.gainBox()->isEnabled());
    band.setGraphicMode(false);
    QVERIFY(band.frequencyBox()->isEnabled() && band.qBox()->isEnabled());
    band.setEditsEnabled(false);
    QVERIFY(!band.frequencyBox()->isEnabled() && !band.qBox()->isEnabled() && !band.gainBox()->isEnabled());
    // setEditsEnabled(false) disables all three boxes, but the slider stays usable.
    QVERIFY(band.slider()->isEnabled());
}

void TestSlider::ruleLabels()
{
    QWidget back;
    // A black background makes the label text stand out: any pixel with lightness above 200 counts
    // as text.
    back.setStyleSheet(QStringLiteral("background: black;"));
    back.resize(60, 200);
    auto *rule = new EQdBRule(&back);
    rule->setGeometry(0, 0, 60, 200);
    const QImage image = rule->grab().toImage();
    const auto whiteIn = [&image](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y).lightness() > 200)
                    return true;
        return false;
    };
    // The checked areas sit on the same rows as the band's button and boxes, 0, 19, 38 and 57, so
    // the labels line up with the bands beside them.
    QVERIFY(whiteIn(QRect(0, 0, 60, 16)));    // "band"
    QVERIFY(whiteIn(QRect(40, 19, 20, 16)));  // "Freq", right-aligned
    QVERIFY(whiteIn(QRect(45, 38, 15, 16)));  // "Q"
    QVERIFY(whiteIn(QRect(40, 57, 20, 16)));  // "dB"
    QVERIFY(!whiteIn(QRect(0, 38, 30, 16)));  // left of "Q" stays empty
}

QTEST_MAIN(TestSlider)
#include "tst_slider.moc"
