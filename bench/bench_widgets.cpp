// Drags a knob and a slider through their whole range with synthetic mouse
// events and times each value change (with the repaint it causes), then times
// one paint of each control at its design size. Run on the offscreen platform
// from a Release build (scripts/bench).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QToolButton>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <functional>

#include "widgets/combobox.h"
#include "widgets/doublespinbox.h"
#include "widgets/eqdbrule.h"
#include "widgets/eqslider.h"
#include "widgets/knob.h"
#include "panels/menu.h"
#include "widgets/slider.h"
#include "unitdata/paramlimits.h"

namespace {
// The machine is shared, so each figure is the fastest of several batches.
constexpr int kDragRounds = 10;
constexpr int kPaintBatches = 10;
constexpr int kPaintsPerBatch = 200;
// An EQ band takes the unit's limits, as the EQ panel hands them in.
const EqBandRange kUnitRange{ParamLimits::kGainMin, ParamLimits::kGainMax, ParamLimits::kFreqMin,
                             ParamLimits::kFreqMax, ParamLimits::kQMin, ParamLimits::kQMax};

// sendEvent delivers the event synchronously, so the widget has handled it when this returns.
void send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void moveTo(QWidget *widget, const QPoint &pos)
{
    // A move event has no button of its own but lists the left button as held, as a drag does.
    send(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
    // Let the repaint the change asked for happen, as it would between two
    // real mouse moves.
    QCoreApplication::processEvents();
}

struct DragResult
{
    qint64 nanoseconds = 0;
    int changes = 0;
    int moves = 0;
};

void report(const char *what, const DragResult &r)
{
    // The time is per value change, not per move, and it is 0 when nothing changed, which avoids
    // dividing by zero.
    std::printf("%-34s %6d changes %6d moves  %9.2f us per value change\n", what, r.changes, r.moves,
                r.changes ? r.nanoseconds / 1000.0 / r.changes : 0.0);
}

DragResult dragKnob(Knob &knob)
{
    DragResult result;
    double last = knob.value();
    QObject::connect(&knob, &Knob::valueChanged, &knob, [&](qreal v) {
        // Only real changes count, so a move that leaves the value unchanged does not add to the
        // figure.
        if (v != last) {
            ++result.changes;
            last = v;
        }
    });
    // Dial 0 is polar 225°, the lower left. Traced through, it lands at (44 − 21.2, 44 + 21.2),
    // rounded to (23, 65). Dial 270 is polar −45°, the lower right. y is subtracted because screen
    // y grows downward.
    const QPointF centre(44, 44);
    const double radius = 30;
    // Dial angle a is polar angle 225 - a; walk it in quarter degrees.
    auto pointAt = [&](double dial) {
        const double polar = qDegreesToRadians(225.0 - dial);
        return QPoint(qRound(centre.x() + radius * std::cos(polar)), qRound(centre.y() - radius * std::sin(polar)));
    };
    DragResult best;
    for (int round = 0; round < kDragRounds; ++round) {
        result = DragResult();
        QElapsedTimer timer;
        timer.start();
        send(&knob, QEvent::MouseButtonPress, pointAt(0), Qt::LeftButton, Qt::LeftButton);
        // Quarter-degree steps are exact in double, so each sweep makes 270 / 0.25 + 1 = 1081
        // moves, 2162 in a round.
        for (double a = 0; a <= 270.0; a += 0.25, ++result.moves)
            moveTo(&knob, pointAt(a));
        for (double a = 270.0; a >= 0.0; a -= 0.25, ++result.moves)
            moveTo(&knob, pointAt(a));
        send(&knob, QEvent::MouseButtonRelease, pointAt(0), Qt::LeftButton, Qt::NoButton);
        result.nanoseconds = timer.nsecsElapsed();
        // The fastest round is kept whole, including its change and move counts.
        if (round == 0 || result.nanoseconds < best.nanoseconds)
            best = result;
    }
    return best;
}

DragResult dragSlider(Slider &slider)
{
    DragResult result;
    // Unlike the knob, every emission is counted, whether or not the value changed.
    QObject::connect(&slider, &Slider::valueChanged, &slider, [&](qreal) { ++result.changes; });
    DragResult best;
    for (int round = 0; round < kDragRounds; ++round) {
        slider.setValue(0);
        // Lets the repaint from the reset happen before the clock starts.
        QCoreApplication::processEvents();
        result = DragResult();
        QElapsedTimer timer;
        timer.start();
        const QPoint grip = slider.handleRectangle().center();
        send(&slider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        // The drag goes from the grip up to 10 px above the top, then down to 10 px below the
        // bottom, so both ends of the range and the clamping past them are covered.
        for (int y = grip.y(); y >= -10; --y, ++result.moves)
            moveTo(&slider, QPoint(grip.x(), y));
        for (int y = -10; y <= slider.height() + 10; ++y, ++result.moves)
            moveTo(&slider, QPoint(grip.x(), y));
        send(&slider, QEvent::MouseButtonRelease, QPoint(grip.x(), slider.height()), Qt::LeftButton, Qt::NoButton);
        result.nanoseconds = timer.nsecsElapsed();
        if (round == 0 || result.nanoseconds < best.nanoseconds)
            best = result;
    }
    return best;
}

void timePaint(const char *what, QWidget *widget)
{
    // The first paint is kept out of the timing.
    widget->repaint(); // warm up: the first paint fills the picture caches
    qint64 best = 0;
    for (int batch = 0; batch < kPaintBatches; ++batch) {
        QElapsedTimer timer;
        timer.start();
        // repaint() paints at once, unlike update(), so each call in the batch is one full paint.
        for (int i = 0; i < kPaintsPerBatch; ++i)
            widget->repaint();
        const qint64 ns = timer.nsecsElapsed();
        if (batch == 0 || ns < best)
            best = ns;
    }
    // The figure is the fastest batch divided by 200, the average paint in that batch.
    std::printf("%-34s %4d x %-4d %9.2f us per paint\n", what, widget->width(), widget->height(),
                best / 1000.0 / kPaintsPerBatch);
}
}

int main(int argc, char *argv[])
{
    // Offscreen is the default only when no platform is set, so the environment can still choose
    // another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Knob knob;
    knob.resize(90, 90);
    knob.setRange(-40, 6);
    knob.setSingleStep(0.1);
    // Starting at the bottom of the range matches the drag, which presses at dial 0.
    knob.setValue(-40);
    knob.show();

    QWidget sliderHolder;
    sliderHolder.resize(40, 130);
    auto *slider = new Slider(&sliderHolder);
    slider->setRange(-18, 12);
    slider->setSingleStep(0.1);
    slider->setTrackPixmap(QPixmap(QStringLiteral(":/Resource/PNG/track.png")));
    slider->setGeometry(0, 0, 28, 115);
    sliderHolder.show();

    QWidget bandHolder;
    bandHolder.resize(80, 210);
    auto *band = new EQSlider(15, kUnitRange, &bandHolder);
    band->setGeometry(0, 0, 28, 200);
    band->setFrequency(1000);
    band->setQ(5.8);
    band->setGain(3);
    auto *rule = new EQdBRule(&bandHolder);
    rule->setGeometry(32, 0, 44, 200);
    bandHolder.show();

    QWidget choiceHolder;
    choiceHolder.resize(200, 60);
    auto *combo = new ComboBox(&choiceHolder);
    combo->addItem(QStringLiteral("FL TW"));
    combo->setGeometry(0, 0, 90, 22);
    choiceHolder.show();
    QToolButton slopeButton;
    Menu slopes(Menu::LowPassSlope, &slopeButton);
    slopes.show();
    // Lets the shown widgets lay out and paint once before any timing.
    QCoreApplication::processEvents();

    std::printf("Widget kit benchmark (%s platform)\n", qPrintable(QGuiApplication::platformName()));
    report("knob drag over 270 degrees", dragKnob(knob));
    report("slider drag over the groove", dragSlider(*slider));

    timePaint("Knob (with its value edit)", &knob);
    // Timed apart so the knob's own drawing can be told from its value edit's.
    timePaint("  its value edit alone", knob.spinBox());
    timePaint("Slider", slider);
    timePaint("EQSlider (band control)", band);
    timePaint("EQdBRule", rule);
    timePaint("ComboBox", combo);
    timePaint("Menu (slope list)", &slopes);
    return 0;
}
