#include "panels/measurementoverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "model/datamanager.h"
#include "panels/channelcolors.h"
#include "panels/eqaxismapper.h"

namespace {
constexpr double kOverlayTopDb = 15.0;
constexpr double kSpanDb = 35.0;        // the graph's +15 … −20
constexpr double kLevelStep = 5.0;
constexpr double kMeasuredWidth = 1.0;
constexpr double kPredictedWidth = 3.0;
constexpr double kTargetWidth = 1.5;
constexpr double kSumWidth = 3.5;
constexpr int kMeasuredAlpha = 170;
const QColor kSumColour(255, 214, 64);
const QColor kAxisText(200, 200, 200);
constexpr double kMinGroupDelayRangeMs = 1.0;

struct Line
{
    QVector<double> freq;
    QVector<double> value;      // dB, degrees or ms as the view shows
};

// Maps a view's value to the graph's dB scale: top at +15, 35 dB tall.
struct Scale
{
    double top = 0.0;
    double span = kSpanDb;
    double toDb(double v) const { return kOverlayTopDb - (top - v) * kSpanDb / span; }
};

void drawLine(QPainter &p, const AxisMapper &axis, const Scale &scale, const Line &line, const QPen &pen)
{
    QPainterPath path;
    bool open = false;
    const double floor = kOverlayTopDb - kSpanDb;
    for (int i = 0; i < line.freq.size(); ++i) {
        const double db = scale.toDb(line.value.at(i));
        if (!std::isfinite(db) || db < floor - 1.0 || db > kOverlayTopDb + 1.0) {
            open = false;
            continue;
        }
        const QPointF pt = axis.toWidget(QPointF(axis.frequencyToX(line.freq.at(i)), axis.dbToY(db)));
        if (open)
            path.lineTo(pt);
        else
            path.moveTo(pt);
        open = true;
    }
    p.strokePath(path, pen);
}

MeasurementOverlay *g_overlay = nullptr;

} // namespace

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

void MeasurementOverlay::paint(QPainter &p, const AxisMapper &axis, const std::function<bool(int)> &drawn)
{
    if (!measurements.restoreProblems().isEmpty()) {
        p.save();
        p.setPen(QColor(255, 120, 90));
        p.drawText(QRectF(axis.leftMargin() + 12.0, axis.toWidget(QPointF(0.0, axis.dbToY(kOverlayTopDb))).y() + 18.0, axis.plotWidth(), 16.0),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   tr("Not read again: %1").arg(measurements.restoreProblems().join(QStringLiteral("; "))));
        p.restore();
    }
    if (!measurements.hasMeasurements() && [&] {
            for (int ch = 0; ch < MeasurementSet::kChannels; ++ch)
                if (measurements.target(ch))
                    return false;
            return true;
        }())
        return;
    MeasurementSet &set = measurements;
    const QVector<double> &grid = set.frequencies();
    const MeasurementSet::View view = set.view;
    auto smooth = [&](Line l) {
        if (view == MeasurementSet::View::Level)
            l.value = Prediction::smoothed(l.freq, l.value, set.smoothing);
        return l;
    };
    auto predictedLine = [&](const Prediction::Predicted &pr) {
        Line l;
        for (int i = pr.begin; i < pr.end; ++i) {
            l.freq.append(grid.at(i));
            l.value.append(view == MeasurementSet::View::Phase
                               ? Prediction::wrappedDegrees(std::arg(pr.value.at(i)))
                               : Prediction::dbOf(pr.value.at(i)));
        }
        return smooth(l);
    };

    struct Drawn
    {
        Line line;
        QPen pen;
    };
    QVector<Drawn> lines;
    for (int ch = 0; ch < MeasurementSet::kChannels; ++ch) {
        if (!drawn(ch))
            continue;
        const QColor colour = ChannelColors::color(ch);
        const Measurement::Curve *m = set.measurement(ch);
        if (m && view != MeasurementSet::View::GroupDelay) {
            if (set.showMeasured && (view == MeasurementSet::View::Level || m->hasPhase())) {
                Line l;
                for (double f : grid)
                    if (m->covers(f)) {
                        l.freq.append(f);
                        l.value.append(view == MeasurementSet::View::Phase
                                           ? Prediction::wrappedDegrees(std::arg(m->valueAt(f)))
                                           : m->dbAt(f));
                    }
                QColor c = colour;
                c.setAlpha(kMeasuredAlpha);
                lines.append({smooth(l), QPen(c, kMeasuredWidth)});
            }
            if (set.showPredicted && (view == MeasurementSet::View::Level || m->hasPhase()))
                lines.append({predictedLine(set.predicted(ch)), QPen(colour, kPredictedWidth, Qt::SolidLine, Qt::RoundCap)});
        }
        const Measurement::Curve *t = set.target(ch);
        if (t && set.showTarget && view == MeasurementSet::View::Level) {
            Line l;
            for (double f : grid)
                if (f >= 20.0 && f <= 20000.0) {
                    l.freq.append(f);
                    l.value.append(t->dbAt(f) + set.targetOffset(ch));
                }
            lines.append({l, QPen(colour, kTargetWidth, Qt::DashLine)});
        }
    }
    const QList<int> summed = set.summedChannels();
    Line sumLine;
    if (set.showSum && !summed.isEmpty()) {
        const Prediction::Sum &s = set.sum();
        const QVector<double> part = grid.mid(s.begin, s.end - s.begin);
        if (view == MeasurementSet::View::Level) {
            sumLine = smooth({part, s.db});
        } else if (!s.powerSum) {
            sumLine.freq = part;
            if (view == MeasurementSet::View::Phase)
                for (double r : s.phase)
                    sumLine.value.append(Prediction::wrappedDegrees(r));
            else
                sumLine.value = Prediction::groupDelayMs(part, s.phase);
        }
        if (!sumLine.freq.isEmpty())
            lines.append({sumLine, QPen(kSumColour, kSumWidth, Qt::SolidLine, Qt::RoundCap)});
    }

    // The right axis: levels follow the loudest curve; phase and delay are fixed.
    Scale scale;
    QString unit;
    if (view == MeasurementSet::View::Level) {
        double top = -1e9;
        for (const Drawn &d : lines)
            for (double v : d.line.value)
                top = std::max(top, v);
        if (top < -1e8)
            return;
        scale.top = std::ceil(top / kLevelStep) * kLevelStep;
        unit = QStringLiteral("dB");
    } else if (view == MeasurementSet::View::Phase) {
        scale.top = 180.0;
        scale.span = 360.0;
        unit = QStringLiteral("°");
    } else {
        double top = kMinGroupDelayRangeMs;
        for (const Drawn &d : lines)
            for (double v : d.line.value)
                top = std::max(top, v);
        scale.top = std::ceil(std::min(top, 1000.0));
        scale.span = scale.top;
        unit = QStringLiteral("ms");
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Drawn &d : lines)
        drawLine(p, axis, scale, d.line, d.pen);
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
    if (!sumLine.freq.isEmpty()) {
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
