#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "model/measurementset.h"

class AxisMapper;
class QPainter;

// What the response graph draws over the filter curves from the loaded
// measurements: per channel the measured curve (thin), the predicted curve
// (bold, the channel's colour) and the target (dashed), and the "Sum" of the
// chosen channels. Levels are absolute (dB SPL as measured) on a second
// axis at the right, whose top follows the loudest curve in 5 dB steps; the
// phase view shows degrees wrapped to ±180, the group delay view the sum's
// group delay in ms. The predictions follow every change of the model,
// drags included.
class MeasurementOverlay : public QObject
{
    Q_OBJECT
public:
    // Points of the graph's log grid, 20 Hz … 24 kHz (about 48 per octave).
    static constexpr int kGridPoints = 480;

    explicit MeasurementOverlay(QObject *parent = nullptr);
    ~MeasurementOverlay() override;
    // The graph's overlay, for the "Measurements…" dialog; null without a graph.
    static MeasurementOverlay *instance();

    MeasurementSet &set() { return measurements; }
    // Draws onto the graph's widget coordinates (`area`: the graph's size);
    // `drawn` says whether a channel's curves are shown. What was drawn is
    // kept and drawn again as it was until something it shows changes.
    void paint(QPainter &painter, const QSize &area, const AxisMapper &axis, const std::function<bool(int)> &drawn);
    // The note shown under the sum when a part is summed in power; empty
    // otherwise.
    QString powerSumNote();

signals:
    void changed();

private:
    struct Cache;
    void refreshChannelLines(int ch);
    void refreshSumLine();
    void drawStill(QPainter &painter, const AxisMapper &axis, double top, double span, quint64 lines, bool any);
    void drawMoving(QPainter &painter, const AxisMapper &axis, double top, double span, quint64 lines);

    MeasurementSet measurements;
    std::unique_ptr<Cache> cache;
};
