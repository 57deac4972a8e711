/*
 * Draws the response graph: a grid of 5 dB levels and frequency lines, with one ChannelCurve per
 * output channel, up to ChannelColors::kCount. Model signals only mark curves stale; drawOver
 * recomputes the stale ones that are drawn, at paint time. Each paint draws, in order, a cached
 * grid pixmap, an optional underlay callback, a cached pixmap of the other drawn curves, the
 * selected curve with its handles, the measurement overlay and a readout box. The curve flagged
 * current is the only one that can be edited. Dragging one of its handles writes frequency and
 * gain through setBandFromGraph; the wheel then steps that slot's Q, or its slope for a crossover
 * slot.
 */
#include "panels/eqwin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "widgets/typednumber.h"
#include "panels/channelcolors.h"
#include "panels/filterselmanager.h"
#include "panels/measurementoverlay.h"

#include <QTimer>

namespace {
// Design size of the graph; resizeContents scales it through SysManager.
constexpr int kEqDesignWidth = 970;
constexpr int kEqDesignHeight = 200;
constexpr int kEqFontPixels = 11;
// Qt reports one wheel notch as 120 units of angleDelta.
constexpr int kWheelNotch = 120;
constexpr int kHandleAlpha = 166;
constexpr int kOutlineGrowth = 3;
constexpr int kDisabledVeilAlpha = 100;
// The scale runs from 15 dB down to -20 dB in 8 levels 5 dB apart: 15, 10, 5, 0, -5, -10, -15,
// -20.
constexpr double kEqFloorDb = -20.0;
constexpr double kEqTopDb = 15.0;
constexpr int kDbLevels = 8;
// The grid is grey, not white, so that CH1's white curve stands out from it;
// every curve also has a dark edge for where it runs along a grid line.
const QColor kGridColour(150, 150, 150);
const QColor kCurveEdge(0, 0, 0, 170);
constexpr double kCurveWidth = 2.0;
constexpr double kEdgeWidth = 4.0;

// Frequencies that get a dotted vertical line; kFrequencyLabels is the subset that also gets a
// label.
const double kGridFrequencies[] = {20,   30,   40,   50,   60,   70,   80,   90,   100,  200,
                                   300,  400,  500,  600,  700,  800,  900,  1000, 2000, 3000,
                                   4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000, 24000};
const double kFrequencyLabels[] = {20, 100, 1000, 10000, 20000, 24000};

// A frequency with its unit, exact, in the form the band edits show.
QString frequencyWithUnit(double hz)
{
    // A text ending in 'k' is a value in kilohertz, so the 'k' is replaced by " kHz".
    QString text = TypedNumber::frequencyText(hz);
    if (text.endsWith(QLatin1Char('k'))) {
        text.chop(1);
        return text + QStringLiteral(" kHz");
    }
    return text + QStringLiteral(" Hz");
}

// May return null; every caller checks the result before using it.
DataManager *model() { return DataManager::instance(); }

// The run without the points that lie on the straight line between their
// neighbours: the curve's levels are whole pixels, so most columns sit
// inside a flat or evenly rising stretch. The drawn line is the same, and
// the stroker, which works per point, has a fraction of the points.
QVector<QPointF> withoutInnerPoints(const QVector<QPointF> &run)
{
    // With fewer than three points there is no inner point to drop.
    if (run.size() < 3)
        return run;
    QVector<QPointF> out;
    out.reserve(run.size());
    out.append(run.first());
    for (int i = 1; i + 1 < run.size(); ++i) {
        // The test is against the last kept point, not the previous raw point, so a long straight
        // stretch collapses to its two ends.
        const QPointF &a = out.last();
        const QPointF &b = run.at(i);
        const QPointF &c = run.at(i + 1);
        const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        const double dot = (b.x() - a.x()) * (c.x() - b.x()) + (b.y() - a.y()) * (c.y() - b.y());
        // b is dropped only if it is collinear with a and c (cross is 0) and the path keeps going
        // forward (dot > 0). For a=(0,5), b=(1,5), c=(2,5): cross=0 and dot=1, so b is dropped.
        // With c=(2,6), cross=1, so b is kept. A reversal, or a b equal to a, gives dot ≤ 0 and is
        // kept.
        if (cross != 0.0 || dot <= 0.0)
            out.append(b);
    }
    out.append(run.last());
    return out;
}
}

eqwin::eqwin(QWidget *parent)
    : QWidget(parent)
{
    // Mouse tracking lets mouseMoveEvent switch the cursor over handles while no button is held.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Response graph"));
    const DevManager *registry = DevManager::instance();
    // Uses the device's output count when the registry exists, but never more channels than there
    // are colours.
    const int count = std::min(registry ? registry->outputCount() : int(ChannelColors::kCount),
                               int(ChannelColors::kCount));
    for (int ch = 0; ch < count; ++ch)
        curves.append(new ChannelCurve(ch, ChannelColors::color(ch)));
    // Every curve starts stale, so the first paint computes each curve that is drawn.
    stale.fill(true, count);

    if (DataManager *m = model()) {
        connect(m, &DataManager::selectedChannelChanged, this, &eqwin::doSelectedChannelChanged);
        connect(m, &DataManager::eqParamChanged, this, &eqwin::doEqParamChanged);
        connect(m, &DataManager::eqChannelChanged, this, &eqwin::doEqChannelChanged);
        connect(m, &DataManager::allEqReset, this, &eqwin::doAllEQReset);
        connect(m, &DataManager::dspParamLoaded, this, &eqwin::syncDisplay);
    }
    connect(FilterSelManager::instance(), &FilterSelManager::selectIdChanged, this, &eqwin::doFilterSelChanged);
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &eqwin::resizeContents);
    resizeContents();

    overlay = new MeasurementOverlay(this);
    connect(overlay, &MeasurementOverlay::changed, this, [this] {
        // What a drag step changes waits for the release: the description
        // would be worded, and announced, at every step.
        descriptionStale = true;
        if (!inDragStep)
            refreshDescription();
        update();
    });
    // The files of the last session come back once the window runs; those
    // that are gone are named on the graph (not in the message box, which the
    // unit's load takes over at start) until the measurements change.
    QTimer::singleShot(0, this, [this] { overlay->set().restore(); });
}

eqwin::~eqwin()
{
    // The widget owns the curves it created in the constructor.
    qDeleteAll(curves);
}

const ChannelCurve *eqwin::curve(int channel) const
{
    return channel >= 0 && channel < curves.size() ? curves.at(channel) : nullptr;
}

ChannelCurve *eqwin::currentCurve() const
{
    // Returns null unless selectedIndex is in range and that curve is flagged current.
    return selectedIndex >= 0 && selectedIndex < curves.size() && curves.at(selectedIndex)->current
        ? curves.at(selectedIndex) : nullptr;
}

bool eqwin::isChnVisible(int channel) const
{
    return channel >= 0 && channel < curves.size() && curves.at(channel)->visible;
}

bool eqwin::isCurveDrawn(int channel) const
{
    if (channel < 0 || channel >= curves.size())
        return false;
    // A curve is drawn if it is the selected one, is marked visible, or belongs to the model's
    // linked set.
    if (channel == selectedIndex || curves.at(channel)->visible)
        return true;
    const DataManager *m = model();
    return m && m->linkedSet().contains(m->channel(channel));
}

QPoint eqwin::handlePosition(int slot) const
{
    const ChannelCurve *c = currentCurve();
    if (!c || slot < 0 || slot >= ChannelCurve::kSlotCount)
        return {};
    // Returns the handle's centre in widget coordinates, or a null QPoint when there is no current
    // curve or the slot is out of range.
    return mapper.toWidget(c->handleRect(slot).center()).toPoint();
}

void eqwin::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kEqDesignWidth), SysManager::scaledHeight(kEqDesignHeight));
    QFont f = SysManager::baseFont();
    f.setPixelSize(std::max(1, SysManager::scaledFont(kEqFontPixels)));
    setFont(f);
}

void eqwin::rebuildGeometry()
{
    // The mapper must take the new size before the columns are built from it. Curve points are in
    // pixels, so every curve and both cached layers must be redone afterwards.
    mapper.setWidgetSize(width(), height());
    columns.build(mapper);
    background = QPixmap();
    othersStale = true;
    stale.fill(true);
}

void eqwin::recomputeAll()
{
    if (!model())
        return;
    for (ChannelCurve *c : std::as_const(curves))
        refreshCurve(*c, true);
}

int eqwin::refreshCurve(ChannelCurve &c, bool force)
{
    // With no model nothing is computed, but the stale flag is still cleared below.
    int changed = 0;
    if (DataManager *m = model())
        changed = c.refresh(*m, columns, mapper, force);
    stale[c.channel()] = false;
    // A changed curve that is not current sits in the others pixmap, so that layer must be
    // redrawn.
    if (changed > 0 && !c.current)
        othersStale = true;
    return changed;
}

void eqwin::markStale(const QList<int> &channels)
{
    // Channels out of range are ignored; the actual recompute waits for the next paint.
    for (int ch : channels) {
        if (ch >= 0 && ch < stale.size())
            stale[ch] = true;
    }
    update();
}

void eqwin::markLinkedStale()
{
    // Reading a curve's slots is cheap and only changed slots are recomputed,
    // so every curve is looked at again: a speaker type chosen on a channel
    // outside the linked set changes its crossover too.
    stale.fill(true);
    update();
}

// ---------------------------------------------------------------- model signals

void eqwin::doSelectedChannelChanged(OutputChannel *channel)
{
    if (!channel)
        return;
    // Keeps doChnSelected from passing the selection back to the model it came from.
    selectionFromModel = true;
    doChnSelected(channel->index());
}

void eqwin::doChnSelected(int ci)
{
    if (ci < 0 || ci >= curves.size()) {
        // The flag is cleared on this early return too, so a later click is not taken for a model
        // selection.
        selectionFromModel = false;
        return;
    }
    if (!selectionFromModel) {
        if (DataManager *m = model())
            m->selectChannel(m->channel(ci));
    }
    // Only the chosen curve is flagged current; every handle selection and any drag slot are
    // dropped.
    for (ChannelCurve *c : std::as_const(curves)) {
        c->current = c->channel() == ci;
        c->selectedHandle = -1;
    }
    dragSlot = -1;
    selectedIndex = ci;
    // The previously selected curve now belongs to the others layer, so that layer is redrawn.
    othersStale = true;
    refreshCurve(*curves.at(ci));
    selectionFromModel = false;
    update();
}

void eqwin::setChnVisable(int channel, bool on)
{
    if (channel < 0 || channel >= curves.size())
        return;
    curves.at(channel)->visible = on;
    update();
}

// All three model changes mark every curve stale through markLinkedStale.
void eqwin::doEqParamChanged() { markLinkedStale(); }
void eqwin::syncDisplay() { markLinkedStale(); }
void eqwin::doAllEQReset() { markLinkedStale(); }

void eqwin::doEqChannelChanged()
{
    // Visibility is reset to exactly the model's linked set; curves outside it are hidden.
    for (ChannelCurve *c : std::as_const(curves))
        c->visible = false;
    if (const DataManager *m = model()) {
        for (const OutputChannel *ch : m->linkedSet()) {
            if (ch->index() >= 0 && ch->index() < curves.size())
                curves.at(ch->index())->visible = true;
        }
    }
    update();
}

void eqwin::doFilterSelChanged(int slot)
{
    // The slot picked elsewhere becomes the selected handle; with no current curve the call does
    // nothing.
    if (ChannelCurve *c = currentCurve()) {
        c->selectedHandle = slot;
        update();
    }
}

// ---------------------------------------------------------------- input

void eqwin::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Flushes any accessible description left pending by an earlier drag.
    refreshDescription();
    ChannelCurve *c = currentCurve();
    // hitTest gives -1 on a miss. dragSlot then stays the wheel's target after release, until a
    // move with no button held clears it.
    const int hit = c ? c->hitTest(mapper.toPlot(event->position())) : -1;
    dragSlot = hit;
    dragging = hit >= 0;
    // Clearing the remainder stops partial notches from an earlier target counting toward this
    // one.
    wheelRemainder = 0;
    if (c)
        c->selectedHandle = hit;
    update();
}

void eqwin::mouseReleaseEvent(QMouseEvent *event)
{
    // The slot stays the wheel's target; only the readout goes.
    if (event->button() != Qt::LeftButton)
        return;
    // Description changes deferred during the drag steps are worded now, once.
    refreshDescription();
    if (dragging) {
        dragging = false;
        update();
    }
}

void eqwin::refreshDescription()
{
    if (!descriptionStale)
        return;
    descriptionStale = false;
    setAccessibleDescription(overlay->set().describe());
}

void eqwin::mouseMoveEvent(QMouseEvent *event)
{
    ChannelCurve *c = currentCurve();
    const QPoint plot = mapper.toPlot(event->position());
    const Qt::CursorShape shape = c && c->hitTest(plot) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
    // Only the left button held alone drags. Any other button state ends the drag and drops the
    // wheel target.
    if (event->buttons() == Qt::LeftButton) {
        if (dragSlot >= 0)
            dragTo(dragSlot, plot);
    } else {
        dragSlot = -1;
        if (dragging) {
            dragging = false;
            refreshDescription();
            update();
        }
    }
}

QString eqwin::readoutText(int slot) const
{
    const ChannelCurve *c = currentCurve();
    const DataManager *m = model();
    // Returns an empty text, and so no readout, for a missing curve or model, an out-of-range
    // slot, or a band whose enable value is near zero or not finite.
    if (!c || !m || slot < 0 || slot >= ChannelCurve::kSlotCount)
        return QString();
    const int ch = c->channel();
    // What the model holds now, which the curve takes on at its next paint.
    const double enable = m->bandEnable(ch, slot);
    if (!std::isfinite(enable) || std::fabs(enable) < 0.001)
        return QString();
    const QString freq = frequencyWithUnit(m->bandFreq(ch, slot));
    // Crossover slots show filter type and slope; crossoverDisplayType picks an index into the
    // three names, translated in the "Menu" context. crossoverOrder 3 gives 6 × 3 = 18 dB/oct.
    if (slot >= Response::kHighPassSlot) {
        static const char *const kTypes[] = {"BUTTER_W", "BESSEL", "LINKWITZ"};
        const int type = Response::crossoverDisplayType(m->bandQ(ch, slot));
        const int slope = 6 * Response::crossoverOrder(m->bandEnable(ch, slot));
        const QString name = slot == Response::kHighPassSlot ? tr("High-pass") : tr("Low-pass");
        return tr("%1: %2, %3, %4 dB/oct")
            .arg(name, freq, QCoreApplication::translate("Menu", kTypes[type]))
            .arg(slope);
    }
    const double gain = m->bandGain(ch, slot);
    // Gain has one decimal and a plus sign when positive, so 3 gives "+3.0" and -2.5 gives "-2.5".
    // The band number is 1-based.
    const QString gainText = (gain > 0.0 ? QStringLiteral("+") : QString()) + QString::number(gain, 'f', 1);
    return tr("Band %1: %2, %3 dB, Q %4").arg(slot + 1).arg(freq, gainText, QString::number(m->bandQ(ch, slot), 'f', 1));
}

bool eqwin::event(QEvent *event)
{
    // The tooltip describes the handle under the pointer, or the whole graph's range off a handle.
    // Returning true consumes the event.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const ChannelCurve *c = currentCurve();
        const int slot = c ? c->hitTest(mapper.toPlot(help->pos())) : -1;
        QString tip;
        if (slot >= Response::kHighPassSlot)
            tip = readoutText(slot) + QLatin1Char('\n') + tr("Drag: frequency 20 … 20000 Hz; wheel: slope 6 … 24 dB/oct");
        else if (slot >= 0)
            tip = readoutText(slot) + QLatin1Char('\n')
                + tr("Drag: frequency 20 … 20000 Hz, gain −18 … +12 dB; wheel: Q 0.7 … 9");
        else
            tip = tr("20 Hz … 24 kHz, +15 … −20 dB; drag a handle to move its filter");
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void eqwin::dragTo(int slot, const QPoint &plot)
{
    ChannelCurve *c = currentCurve();
    DataManager *m = model();
    if (!c || !m || !mapper.isUsable())
        return;
    c->selectedHandle = slot;
    // Frequency is truncated to whole hertz, then clamped to the model's range: a pointer at
    // 1234.7 Hz sets 1234. Gain is clamped to the truncated gain limits.
    const double freq = std::clamp(std::trunc(double(mapper.xToFrequency(plot.x()))), m->freqMinimum(), m->freqMaximum());
    const double gain = std::clamp(double(mapper.yToDb(plot.y())), std::trunc(m->gainMinimum()), std::trunc(m->gainMaximum()));
    const double storedQ = m->bandQ(c->channel(), slot);
    // The band keeps its stored Q, held to 0…9, or qMinimum when the stored value is not finite.
    const double q = std::isfinite(storedQ) ? std::clamp(storedQ, 0.0, 9.0) : m->qMinimum();
    // inDragStep makes the overlay's change handler defer its description until release.
    inDragStep = true;
    m->setBandFromGraph(c->channel(), slot, int(freq), gain, q);
    inDragStep = false;
    // The curve is recomputed at once so the handle follows the pointer.
    refreshCurve(*c);
    update();
}

void eqwin::wheelEvent(QWheelEvent *event)
{
    // Always accepted, so the wheel never reaches a parent even when there is no target.
    event->accept();
    if (dragSlot < 0)
        return;
    // Fine-grained wheels send parts of a notch; only whole notches count,
    // and turning back starts counting afresh.
    const int delta = event->angleDelta().y();
    // A reversal discards the leftover. With a remainder of 90, +60 gives 150: one step, 30 left.
    // Then -40 resets to 0 and gives -40: no step, because integer division truncates toward zero.
    if ((delta > 0 && wheelRemainder < 0) || (delta < 0 && wheelRemainder > 0))
        wheelRemainder = 0;
    wheelRemainder += delta;
    const int steps = wheelRemainder / kWheelNotch;
    wheelRemainder -= steps * kWheelNotch;
    if (steps != 0)
        wheelSteps(steps);
}

void eqwin::wheelSteps(int steps)
{
    ChannelCurve *c = currentCurve();
    DataManager *m = model();
    if (!c || !m)
        return;
    const int slot = dragSlot;
    // Only the sign of x matters for crossover slots; peaking bands add x to Q.
    const float x = float(steps * kQStepPerNotch);
    if (slot >= Response::kHighPassSlot) {
        const double stored = m->bandEnable(c->channel(), slot);
        int v = std::isfinite(stored) ? int(std::lround(std::clamp(stored, -100.0, 100.0))) : kWheelSlopeMin;
        // Each event moves the slope value by exactly one, whatever the number of notches. A
        // positive turn lowers the value, a negative turn raises it; the result is clamped to the
        // wheel's slope range.
        v = x >= 0.0f ? v - 1 : v + 1;
        m->setBandEnable(slot, std::clamp(v, kWheelSlopeMin, kWheelSlopeMax));
    } else {
        const double stored = m->bandQ(c->channel(), slot);
        // A non-finite stored Q restarts from qMinimum before the step and the clamp to
        // kWheelQMin…kWheelQMax.
        const double q = std::isfinite(stored) ? stored : m->qMinimum();
        m->setBandQ(slot, std::clamp(q + double(x), kWheelQMin, kWheelQMax));
    }
    refreshCurve(*c);
    update();
}

// ---------------------------------------------------------------- drawing

void eqwin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Curve pixels and cached layers depend on the size, so everything is rebuilt.
    rebuildGeometry();
    update();
}

void eqwin::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Grid labels are drawn with the widget's font, so a font or style change discards the cached
    // grid.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        background = QPixmap();
    // An enable change repaints so the disabled veil appears or goes.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

// The painter's origin is at the left margin on the 0 dB line, with y growing downward. One dbStep
// is 5 dB: k=0 gives 15 dB at y=-3·step, k=3 gives 0 dB at y=0, and k=7 gives -20 dB at y=4·step.
void eqwin::drawBackground(QPainter &p)
{
    const float step = mapper.dbStep();
    const float width = mapper.plotWidth();
    p.setPen(QPen(kGridColour, 1.0, Qt::SolidLine));
    p.drawLine(QPointF(0, 0), QPointF(width, 0));
    const QPen dotted(kGridColour, 1.0, Qt::DotLine);
    const QPen solid(Qt::white, 1.0, Qt::SolidLine);
    for (int k = 0; k < kDbLevels; ++k) {
        const int level = int(kEqTopDb) - 5 * k;
        const double y = double(step) * (k - 3);
        p.setPen(dotted);
        p.drawLine(QPointF(0, y), QPointF(width, y));
        p.setPen(solid);
        p.drawLine(QPointF(-3, y), QPointF(-13, y));
        // Four minor ticks divide the gap to the next lower level; the -20 dB floor has no level
        // below it, so it gets none.
        if (level > int(kEqFloorDb)) {
            for (int j = 1; j <= 4; ++j) {
                const double minor = y + j * double(step) / 5.0;
                p.drawLine(QPointF(-3, minor), QPointF(-7, minor));
            }
        }
        // The label box is centred on the level's y and right-aligned just left of the tick marks.
        const QRect label(-40, int(y - step / 5.0), 25, int(2.0 * step / 5.0));
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
    }
    // Vertical lines span from the 15 dB level down to the -20 dB floor.
    const int top = int(-3.0 * step);
    const int bottom = int(4.0 * step);
    p.setPen(dotted);
    for (double f : kGridFrequencies) {
        const double x = mapper.frequencyToX(f);
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
    p.setPen(solid);
    // A label that would run into the one before it (24K beside 20K on a
    // narrow graph) is left out.
    const QFontMetrics metrics(p.font());
    int lastRight = std::numeric_limits<int>::min();
    for (double frequency : kFrequencyLabels) {
        const double x = mapper.frequencyToX(frequency);
        const QString text = TypedNumber::frequencyText(frequency);
        const int half = (metrics.horizontalAdvance(text) + 1) / 2;
        // A label is skipped if its left edge comes within one average character width of the last
        // drawn label's right edge.
        if (int(x) - half < lastRight + metrics.averageCharWidth())
            continue;
        lastRight = int(x) + half;
        // Frequency labels sit just below the floor line.
        p.drawText(QRect(int(x - 60), int(4.0 * step + 2), 120, 12), Qt::AlignCenter, text);
    }
}

void eqwin::drawCurve(QPainter &p, ChannelCurve &c)
{
    p.setBrush(Qt::NoBrush);
    // Callers have flipped the painter vertically. The points are split into runs by curveRuns,
    // using the floor's y.
    const double floorY = mapper.dbToY(kEqFloorDb);
    QVector<QVector<QPointF>> runs = curveRuns(c.points(), floorY);
    for (QVector<QPointF> &run : runs)
        run = withoutInnerPoints(run);
    const QPen edge(kCurveEdge, kEdgeWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen line(c.color(), kCurveWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    if (c.current && dragging) {
        // While a handle is dragged the curve is drawn as square-ended
        // segments, which the raster engine fills several times faster than
        // it strokes a polyline with joins; the release draws it joined
        // again. (The edge is a little darker where two segments overlap.)
        QVector<QLineF> segments;
        for (const QVector<QPointF> &run : runs)
            for (int i = 1; i < run.size(); ++i)
                segments.append(QLineF(run.at(i - 1), run.at(i)));
        p.setPen(edge);
        p.drawLines(segments.constData(), int(segments.size()));
        p.setPen(line);
        p.drawLines(segments.constData(), int(segments.size()));
    } else {
        // The dark, wider edge is stroked under the coloured line, so the line always shows a dark
        // border.
        p.setPen(edge);
        for (const QVector<QPointF> &run : runs)
            p.drawPolyline(run.constData(), int(run.size()));
        p.setPen(line);
        for (const QVector<QPointF> &run : runs)
            p.drawPolyline(run.constData(), int(run.size()));
    }
    if (!c.current)
        return;
    QColor fill = c.color();
    fill.setAlpha(kHandleAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Only the current curve gets handles: squares for crossover slots, circles for bands.
    for (int slot = 0; slot < ChannelCurve::kSlotCount; ++slot) {
        if (!c.hasHandle(slot))
            continue;
        if (slot >= Response::kHighPassSlot)
            p.drawRect(c.handleRect(slot));
        else
            p.drawEllipse(c.handleRect(slot));
    }
    if (c.hasHandle(c.selectedHandle)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.color(), 1.0));
        const QRectF r = c.handleRect(c.selectedHandle);
        // The selected handle gets an outline ring 3 pixels larger on each side.
        p.drawEllipse(r.adjusted(-kOutlineGrowth, -kOutlineGrowth, kOutlineGrowth, kOutlineGrowth));
    }
}

void eqwin::paintEvent(QPaintEvent *event)
{
    ++paints;
    if (!mapper.isUsable() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    // The grid is redrawn only when the cache is missing or its device size no longer matches, as
    // after a device pixel ratio change.
    if (background.isNull() || background.size() != size() * dpr) {
        background = QPixmap(size() * dpr);
        background.setDevicePixelRatio(dpr);
        background.fill(Qt::transparent);
        QPainter bg(&background);
        bg.setFont(font());
        bg.translate(double(mapper.leftMargin()), double(mapper.zeroLine()));
        drawBackground(bg);
    }
    p.drawPixmap(0, 0, background);
    if (underlay)
        underlay(p, mapper);

    // Without a live underlay everything above the grid is drawn directly on each paint.
    if (!underlayLive) {
        drawOver(p);
    } else {
        // Only the underlay's area asked for: nothing over it changed, as
        // every other change repaints the whole graph.
        const bool underlayOnly = overValid && over.size() == size() * dpr
            && underlayArea().contains(event->region().boundingRect());
        if (!underlayOnly) {
            if (over.size() != size() * dpr) {
                over = QPixmap(size() * dpr);
                over.setDevicePixelRatio(dpr);
            }
            over.fill(Qt::transparent);
            QPainter layer(&over);
            layer.setFont(font());
            drawOver(layer);
            overValid = true;
        }
        p.drawPixmap(0, 0, over);
    }
    // The veil is painted last, over every layer.
    if (!isEnabled())
        p.fillRect(rect(), QColor(0, 0, 0, kDisabledVeilAlpha));
}

void eqwin::drawOver(QPainter &p)
{
    const qreal dpr = devicePixelRatioF();
    // Bring every drawn curve up to date; a change among the others means
    // their layer is drawn again.
    quint32 drawn = 0;
    for (ChannelCurve *c : std::as_const(curves)) {
        if (!isCurveDrawn(c->channel()))
            continue;
        if (stale[c->channel()])
            refreshCurve(*c);
        if (!c->current)
            drawn |= 1u << c->channel();
    }
    // A curve appearing in or leaving that set means the others pixmap must be redrawn.
    if (drawn != othersDrawn) {
        othersDrawn = drawn;
        othersStale = true;
    }
    // The others layer is also redrawn when its size no longer matches the widget.
    if (othersStale || (othersDrawn != 0 && others.size() != size() * dpr))
        paintOthers(size(), dpr);

    // The others first, the selected channel's curve over them: the curve
    // being edited is never hidden by another.
    if (othersDrawn != 0)
        p.drawPixmap(0, 0, others);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    p.translate(double(mapper.leftMargin()), double(mapper.zeroLine()));
    // Flips y so curve points count upward from the 0 dB line, as in paintOthers.
    p.scale(1.0, -1.0);
    if (ChannelCurve *c = currentCurve())
        drawCurve(p, *c);
    p.restore();
    overlay->paint(p, size(), mapper, [this](int ch) { return isCurveDrawn(ch); });
    drawReadout(p);
}

void eqwin::setUnderlay(Underlay painter)
{
    // A new underlay needs a full repaint.
    underlay = std::move(painter);
    update();
}

void eqwin::setUnderlayLive(bool live)
{
    underlayLive = live;
    // Forces over to be rebuilt on the next paint; leaving live mode frees that pixmap.
    overValid = false;
    if (!live)
        over = QPixmap();
    update();
}

void eqwin::updateUnderlay()
{
    // In live mode only the underlay's area is repainted; otherwise the whole graph is.
    if (underlayLive)
        update(underlayArea());
    else
        update();
}

QRect eqwin::underlayArea() const
{
    // The plotted area and the underlay's scale at its right, with a line
    // of text above and below for the scale's top and bottom labels.
    const int line = QFontMetrics(font()).height();
    // The dB levels are measured from the zero line to get widget rows; floor and ceil round
    // outward so no edge pixel is lost.
    const int top = int(std::floor(mapper.zeroLine() - mapper.dbToY(kEqTopDb))) - line;
    const int bottom = int(std::ceil(mapper.zeroLine() - mapper.dbToY(kEqFloorDb))) + line;
    const int left = int(std::floor(mapper.leftMargin()));
    return QRect(QPoint(left, top), QPoint(width() - 1, bottom)).intersected(rect());
}

void eqwin::paintOthers(const QSize &size, qreal dpr)
{
    // Cleared first, so the layer counts as current even when it ends up empty.
    othersStale = false;
    // With no other curves the pixmap is freed, and drawOver skips drawing it.
    if (othersDrawn == 0) {
        others = QPixmap();
        return;
    }
    // The pixmap is only reallocated when its device size changes; otherwise it is cleared and
    // reused.
    if (others.size() != size * dpr) {
        others = QPixmap(size * dpr);
        others.setDevicePixelRatio(dpr);
    }
    others.fill(Qt::transparent);
    QPainter p(&others);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(double(mapper.leftMargin()), double(mapper.zeroLine()));
    p.scale(1.0, -1.0);
    for (ChannelCurve *c : std::as_const(curves)) {
        if (othersDrawn & (1u << c->channel()))
            drawCurve(p, *c);
    }
}

void eqwin::drawReadout(QPainter &p)
{
    // The slot comes from readoutSlot; an empty readout text means no box is drawn.
    const int slot = readoutSlot();
    const QString text = readoutText(slot);
    if (text.isEmpty())
        return;
    // Above and right of the handle, turned to the other side where the
    // graph's edge would cut it.
    const QFontMetrics metrics(font());
    const QPoint handle = handlePosition(slot);
    const int pad = std::max(2, metrics.height() / 4);
    QRect box(0, 0, metrics.horizontalAdvance(text) + 2 * pad, metrics.height() + pad);
    const int gap = ChannelCurve::kBandHandleSize;
    // The box's bottom-left corner goes one handle size right of and above the handle. It flips
    // left past the right edge and below the handle past the top, and is then clamped inside the
    // widget.
    box.moveBottomLeft(handle + QPoint(gap, -gap));
    if (box.right() >= width())
        box.moveRight(handle.x() - gap);
    if (box.top() < 0)
        box.moveTop(handle.y() + gap);
    box.moveLeft(std::clamp(box.left(), 0, std::max(0, width() - box.width())));
    box.moveTop(std::clamp(box.top(), 0, std::max(0, height() - box.height())));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The border takes the current curve's colour, or white when there is no current curve.
    p.setPen(QPen(currentCurve() ? currentCurve()->color() : QColor(Qt::white), 1.0));
    p.setBrush(QColor(0, 0, 0, 200));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}
