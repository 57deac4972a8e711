#include "panels/measurementoverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/datamanager.h"
#include "panels/channelcolors.h"
#include "panels/eqaxismapper.h"

// Named outside the file-local namespace: the overlay's cache, a member
// type, holds them.
struct OverlayLine
{
    QVector<double> freq;
    QVector<double> value;      // dB, degrees or ms as the view shows
};

struct DrawnLine
{
    OverlayLine line;
    QPen pen;
};

namespace {
constexpr double kOverlayTopDb = 15.0;
constexpr double kSpanDb = 35.0;        // the graph's +15 … −20
constexpr double kLevelStep = 5.0;
constexpr double kMeasuredWidth = 1.0;
constexpr double kPredictedWidth = 3.0;
constexpr double kTargetWidth = 1.5;
constexpr double kSumWidth = 3.5;
constexpr int kMeasuredAlpha = 170;
const QColor kSumColour = ChannelColors::sumColor();
const QColor kAxisText(200, 200, 200);
constexpr double kMinGroupDelayRangeMs = 1.0;
constexpr quint64 kNever = ~quint64(0);

// Maps a view's value to the graph's dB scale: top at +15, 35 dB tall.
struct Scale
{
    double top = 0.0;
    double span = kSpanDb;
    double toDb(double v) const { return kOverlayTopDb - (top - v) * kSpanDb / span; }
};

// A solid opaque line is drawn as its segments, each with square ends that
// cover the joint to the next: the raster engine fills such segments
// directly, about ten times faster than it strokes the same polyline with
// joins (two wide lines follow every step of a drag), and at these widths
// the two look the same. A dashed line keeps one path, so that its dashes
// run on across the points, and so does a translucent one, whose segments
// would show darker where their ends overlap.
void drawLine(QPainter &p, const AxisMapper &axis, const Scale &scale, const OverlayLine &line, const QPen &pen)
{
    const bool solid = pen.style() == Qt::SolidLine && pen.color().alpha() == 255;
    QVector<QLineF> segments;
    QPainterPath path;
    bool open = false;
    QPointF last;
    const double floor = kOverlayTopDb - kSpanDb;
    for (int i = 0; i < line.freq.size(); ++i) {
        const double db = scale.toDb(line.value.at(i));
        if (!std::isfinite(db) || db < floor - 1.0 || db > kOverlayTopDb + 1.0) {
            open = false;
            continue;
        }
        const QPointF pt = axis.toWidget(QPointF(axis.frequencyToX(line.freq.at(i)), axis.dbToY(db)));
        if (solid) {
            if (open)
                segments.append(QLineF(last, pt));
        } else if (open) {
            path.lineTo(pt);
        } else {
            path.moveTo(pt);
        }
        last = pt;
        open = true;
    }
    if (!solid) {
        p.strokePath(path, pen);
        return;
    }
    QPen segmentPen = pen;
    segmentPen.setCapStyle(Qt::SquareCap);
    p.setPen(segmentPen);
    p.drawLines(segments.constData(), int(segments.size()));
}

// The display choices the lines are built for, as one number.
quint64 choicesOf(const MeasurementSet &set)
{
    return quint64(set.view) | quint64(set.smoothing) << 4 | quint64(set.showMeasured) << 8
        | quint64(set.showPredicted) << 9 | quint64(set.showTarget) << 10 | quint64(set.showSum) << 11;
}

MeasurementOverlay *g_overlay = nullptr;

} // namespace

// What the overlay drew last. Every line (per channel the measured,
// predicted and target curve, then the sum) is kept until what it was built
// from moves. The lines are drawn in two layers: the still one, a picture of
// every line that did not change lately and the right axis, and over it the
// lines that did (the dragged channel's prediction and the sum), stroked at
// every paint. The graph repaints for many reasons (a handle hovered, a
// channel without a measurement dragged, the analyser's bars); none of them
// rebuilds a line, and a drag strokes two lines, not every one.
struct MeasurementOverlay::Cache
{
    enum Kind { Measured = 0, Predicted = 1, Target = 2, Kinds = 3 };
    static constexpr int kSumEntry = MeasurementSet::kChannels * Kinds;
    static constexpr int kEntries = kSumEntry + 1;

    struct Entry
    {
        quint64 display = kNever;
        quint64 choices = kNever;
        quint64 revision = kNever;
        quint64 built = 0;      // which build the line is, for the layers
        bool shown = false;
        DrawnLine drawn;
    };
    std::array<Entry, kEntries> entries;
    quint64 builds = 0;

    // What the still layer was drawn for.
    struct StillKey
    {
        quint64 shown = 0;      // the entries drawn, one bit each
        QSize area;
        qreal dpr = 0.0;
        float margin = 0.0f, zero = 0.0f, width = 0.0f, step = 0.0f;
        QFont font;
        double top = 0.0, span = 0.0;
        int view = -1;
        quint64 display = kNever;
        bool operator==(const StillKey &o) const
        {
            return shown == o.shown && area == o.area && dpr == o.dpr && margin == o.margin && zero == o.zero
                && width == o.width && step == o.step && font == o.font && top == o.top && span == o.span
                && view == o.view && display == o.display;
        }
    };
    StillKey stillKey;
    bool stillValid = false;
    std::array<quint64, kEntries> stillBuilt {};
    quint64 moving = 0;         // entries left out of the still layer
    QPixmap still;

    // Takes a line when what it comes from has moved; true when it was built.
    bool keep(int index, quint64 display, quint64 choices, quint64 revision)
    {
        Entry &e = entries[size_t(index)];
        if (e.display == display && e.choices == choices && e.revision == revision)
            return false;
        e.display = display;
        e.choices = choices;
        e.revision = revision;
        e.built = ++builds;
        e.shown = false;
        e.drawn = DrawnLine();
        return true;
    }
};

MeasurementOverlay *MeasurementOverlay::instance()
{
    return g_overlay;
}

MeasurementOverlay::~MeasurementOverlay()
{
    if (g_overlay == this)
        g_overlay = nullptr;
}

MeasurementOverlay::MeasurementOverlay(QObject *parent)
    : QObject(parent)
    , measurements(DataManager::instance())
    , cache(new Cache)
{
    g_overlay = this;
    measurements.setFrequencies(Response::logFrequencies(20.0, 24000.0, kGridPoints));
    connect(&measurements, &MeasurementSet::changed, this, &MeasurementOverlay::changed);
    if (DataManager *m = DataManager::instance()) {
        auto any = [this] { measurements.settingsChanged(); };
        connect(m, &DataManager::eqParamChanged, this, any);
        connect(m, &DataManager::dspParamLoaded, this, any);
        connect(m, &DataManager::allEqReset, this, any);
        connect(m, &DataManager::outputVolumeChanged, this, any);
        connect(m, &DataManager::outputDelayChanged, this, any);
        connect(m, &DataManager::outputPhaseChanged, this, any);
        connect(m, &DataManager::eqByPassChanged, this, any);
    }
}

QString MeasurementOverlay::powerSumNote()
{
    if (!measurements.showSum || measurements.summedChannels().isEmpty() || !measurements.sum().powerSum)
        return QString();
    return tr("Sum in power: a measurement has no phase");
}

void MeasurementOverlay::refreshChannelLines(int ch)
{
    MeasurementSet &set = measurements;
    const quint64 display = set.displayRevision();
    const quint64 choices = choicesOf(set);
    const int first = ch * Cache::Kinds;
    const QVector<double> &grid = set.frequencies();
    const MeasurementSet::View view = set.view;
    auto smooth = [&](OverlayLine l) {
        if (view == MeasurementSet::View::Level)
            l.value = Prediction::smoothed(l.freq, l.value, set.smoothing);
        return l;
    };
    const QColor colour = ChannelColors::color(ch);
    const Measurement::Curve *m = set.measurement(ch);
    const bool withMeasurement = m && view != MeasurementSet::View::GroupDelay;
    if (cache->keep(first + Cache::Measured, display, choices, 0) && withMeasurement && set.showMeasured
        && (view == MeasurementSet::View::Level || m->hasPhase())) {
        OverlayLine l;
        for (double f : grid)
            if (m->covers(f)) {
                l.freq.append(f);
                l.value.append(view == MeasurementSet::View::Phase
                                   ? Prediction::wrappedDegrees(std::arg(m->valueAt(f)))
                                   : m->dbAt(f));
            }
        QColor c = colour;
        c.setAlpha(kMeasuredAlpha);
        Cache::Entry &e = cache->entries[size_t(first + Cache::Measured)];
        e.drawn = {smooth(l), QPen(c, kMeasuredWidth)};
        e.shown = true;
    }
    if (cache->keep(first + Cache::Predicted, display, choices, set.predictionRevision(ch)) && withMeasurement
        && set.showPredicted && (view == MeasurementSet::View::Level || m->hasPhase())) {
        const Prediction::Predicted &pr = set.predicted(ch);
        OverlayLine l;
        for (int i = pr.begin; i < pr.end; ++i) {
            l.freq.append(grid.at(i));
            l.value.append(view == MeasurementSet::View::Phase ? Prediction::wrappedDegrees(std::arg(pr.value.at(i)))
                                                               : Prediction::dbOf(pr.value.at(i)));
        }
        Cache::Entry &e = cache->entries[size_t(first + Cache::Predicted)];
        e.drawn = {smooth(l), QPen(colour, kPredictedWidth)};
        e.shown = true;
    }
    const Measurement::Curve *t = set.target(ch);
    // The level follows the channel's crossovers: the line is drawn anew when it moves.
    const double offset = t ? set.targetOffset(ch) : 0.0;
    quint64 offsetBits = 0;
    std::memcpy(&offsetBits, &offset, sizeof offsetBits);
    if (cache->keep(first + Cache::Target, display, choices, offsetBits) && t && set.showTarget
        && view == MeasurementSet::View::Level) {
        OverlayLine l;
        for (double f : grid)
            if (f >= 20.0 && f <= 20000.0) {
                l.freq.append(f);
                l.value.append(t->dbAt(f) + offset);
            }
        Cache::Entry &e = cache->entries[size_t(first + Cache::Target)];
        e.drawn = {l, QPen(colour, kTargetWidth, Qt::DashLine)};
        e.shown = true;
    }
}

void MeasurementOverlay::refreshSumLine()
{
    MeasurementSet &set = measurements;
    if (!cache->keep(Cache::kSumEntry, set.displayRevision(), choicesOf(set), set.sumRevision()))
        return;
    const MeasurementSet::View view = set.view;
    if (!set.showSum || set.summedChannels().isEmpty())
        return;
    const Prediction::Sum &s = set.sum();
    const QVector<double> part = set.frequencies().mid(s.begin, s.end - s.begin);
    OverlayLine sumLine;
    if (view == MeasurementSet::View::Level) {
        sumLine = {part, Prediction::smoothed(part, s.db, set.smoothing)};
    } else if (!s.powerSum) {
        sumLine.freq = part;
        if (view == MeasurementSet::View::Phase)
            for (double r : s.phase)
                sumLine.value.append(Prediction::wrappedDegrees(r));
        else
            sumLine.value = Prediction::groupDelayMs(part, s.phase);
    }
    Cache::Entry &e = cache->entries[Cache::kSumEntry];
    e.drawn = {sumLine, QPen(kSumColour, kSumWidth)};
    e.shown = !sumLine.freq.isEmpty();
}

void MeasurementOverlay::paint(QPainter &p, const QSize &area, const AxisMapper &axis,
                               const std::function<bool(int)> &drawn)
{
    MeasurementSet &set = measurements;
    bool anything = !set.restoreProblems().isEmpty() || set.hasMeasurements();
    for (int ch = 0; ch < MeasurementSet::kChannels && !anything; ++ch)
        anything = set.target(ch) != nullptr;
    if (!anything || area.isEmpty())
        return;

    quint64 shown = 0;
    for (int ch = 0; ch < MeasurementSet::kChannels; ++ch) {
        if (!drawn(ch))
            continue;
        refreshChannelLines(ch);
        for (int k = 0; k < Cache::Kinds; ++k)
            if (cache->entries[size_t(ch * Cache::Kinds + k)].shown)
                shown |= quint64(1) << (ch * Cache::Kinds + k);
    }
    refreshSumLine();
    if (cache->entries[Cache::kSumEntry].shown)
        shown |= quint64(1) << Cache::kSumEntry;

    // The right axis: levels follow the loudest curve; phase and delay are fixed.
    const MeasurementSet::View view = set.view;
    Scale scale;
    bool any = false;
    if (view == MeasurementSet::View::Level) {
        double top = -1e9;
        for (int e = 0; e < Cache::kEntries; ++e)
            if (shown & (quint64(1) << e))
                for (double v : cache->entries[size_t(e)].drawn.line.value)
                    top = std::max(top, v);
        any = top >= -1e8;
        scale.top = std::ceil(top / kLevelStep) * kLevelStep;
    } else if (view == MeasurementSet::View::Phase) {
        any = true;
        scale.top = 180.0;
        scale.span = 360.0;
    } else {
        any = true;
        double top = kMinGroupDelayRangeMs;
        for (int e = 0; e < Cache::kEntries; ++e)
            if (shown & (quint64(1) << e))
                for (double v : cache->entries[size_t(e)].drawn.line.value)
                    top = std::max(top, v);
        scale.top = std::ceil(std::min(top, 1000.0));
        scale.span = scale.top;
    }
    if (!set.hasMeasurements() && [&] {
            for (int ch = 0; ch < MeasurementSet::kChannels; ++ch)
                if (set.target(ch))
                    return false;
            return true;
        }())
        any = false;

    Cache::StillKey key;
    key.shown = any ? shown : 0;
    key.area = area;
    key.dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    key.margin = axis.leftMargin();
    key.zero = axis.zeroLine();
    key.width = axis.plotWidth();
    key.step = axis.dbStep();
    key.font = p.font();
    key.top = scale.top;
    key.span = scale.span;
    key.view = any ? int(view) : -1;
    key.display = set.displayRevision();
    quint64 changed = 0;
    for (int e = 0; e < Cache::kEntries; ++e)
        if (key.shown & (quint64(1) << e) && cache->entries[size_t(e)].built != cache->stillBuilt[size_t(e)])
            changed |= quint64(1) << e;
    const bool sameKey = cache->stillValid && key == cache->stillKey;
    if (!sameKey || (changed & ~cache->moving) != 0) {
        // Lines that moved since the last picture are likely to move again
        // (a drag): they stay out of the new one.
        cache->moving = sameKey ? changed | cache->moving : 0;
        cache->stillKey = key;
        cache->stillValid = true;
        for (int e = 0; e < Cache::kEntries; ++e)
            cache->stillBuilt[size_t(e)] = cache->entries[size_t(e)].built;
        cache->still = QPixmap(area * key.dpr);
        cache->still.setDevicePixelRatio(key.dpr);
        cache->still.fill(Qt::transparent);
        QPainter still(&cache->still);
        still.setFont(key.font);
        drawStill(still, axis, scale.top, scale.span, key.shown & ~cache->moving, any);
    }
    p.drawPixmap(0, 0, cache->still);
    if (any)
        drawMoving(p, axis, scale.top, scale.span, key.shown & cache->moving);
}

void MeasurementOverlay::drawStill(QPainter &p, const AxisMapper &axis, double top, double span, quint64 lines, bool any)
{
    const Scale scale {top, span};
    MeasurementSet &set = measurements;
    if (!set.restoreProblems().isEmpty()) {
        p.save();
        p.setPen(QColor(255, 120, 90));
        p.drawText(QRectF(axis.leftMargin() + 12.0, axis.toWidget(QPointF(0.0, axis.dbToY(kOverlayTopDb))).y() + 18.0, axis.plotWidth(), 16.0),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   tr("Not read again: %1").arg(set.restoreProblems().join(QStringLiteral("; "))));
        p.restore();
    }
    if (!any)
        return;
    const MeasurementSet::View view = set.view;
    const QString unit = view == MeasurementSet::View::Level ? QStringLiteral("dB")
                         : view == MeasurementSet::View::Phase ? QStringLiteral("°")
                                                               : QStringLiteral("ms");
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int e = 0; e < Cache::kEntries; ++e)
        if (lines & (quint64(1) << e))
            drawLine(p, axis, scale, cache->entries[size_t(e)].drawn.line, cache->entries[size_t(e)].drawn.pen);
    p.setPen(kAxisText);
    const double right = axis.leftMargin() + axis.plotWidth() + 3.0;
    for (int k = 0; k <= 7; ++k) {
        const double db = kOverlayTopDb - k * kSpanDb / 7.0;
        const double value = scale.top - k * scale.span / 7.0;
        const QPointF at = axis.toWidget(QPointF(0.0, axis.dbToY(db)));
        const QString label = QString::number(value, 'f', view == MeasurementSet::View::GroupDelay ? 1 : 0);
        p.drawText(QRectF(right, at.y() - 8.0, 60.0, 16.0), Qt::AlignLeft | Qt::AlignVCenter,
                   k == 0 ? label + QLatin1Char(' ') + unit : label);
    }
    p.restore();
}

void MeasurementOverlay::drawMoving(QPainter &p, const AxisMapper &axis, double top, double span, quint64 lines)
{
    const Scale scale {top, span};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int e = 0; e < Cache::kEntries; ++e)
        if (lines & (quint64(1) << e))
            drawLine(p, axis, scale, cache->entries[size_t(e)].drawn.line, cache->entries[size_t(e)].drawn.pen);
    const Cache::Entry &sum = cache->entries[Cache::kSumEntry];
    if (sum.shown) {
        const OverlayLine &sumLine = sum.drawn.line;
        const QPointF end = axis.toWidget(QPointF(axis.frequencyToX(sumLine.freq.last()),
                                                  axis.dbToY(std::clamp(scale.toDb(sumLine.value.last()), -20.0, 15.0))));
        p.setPen(kSumColour);
        p.drawText(QRectF(end.x() - 40.0, end.y() - 18.0, 36.0, 16.0), Qt::AlignRight | Qt::AlignVCenter, tr("Sum"));
        const QString note = powerSumNote();
        if (!note.isEmpty())
            p.drawText(QRectF(axis.leftMargin() + 12.0, axis.toWidget(QPointF(0.0, axis.dbToY(kOverlayTopDb))).y() + 2.0, axis.plotWidth(), 16.0),
                       Qt::AlignLeft | Qt::AlignVCenter, note);
    }
    p.restore();
}
