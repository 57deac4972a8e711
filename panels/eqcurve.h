#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QVector>
#include <array>

#include "model/response.h"

class AxisMapper;
class DataManager;

// What every curve evaluates at each plot column, built once per graph size:
// the column's frequency and the cos and sin of its angle at both of the
// unit's sample rates.
struct ResponseColumns
{
    // Columns beyond this are spread over the width instead of allocated.
    static constexpr int kMaxColumns = 8192;

    int count = 0;
    int generation = 0;        // changes with every build
    float columnStep = 1.0f;   // plot pixels per column
    float pixelsPerDb = 0.0f;
    QVector<float> frequency;
    QVector<float> cosLow, sinLow, cosHigh, sinHigh;

    void build(const AxisMapper &axis);
};

// One channel's curve on the response graph: the power gain of each of its
// 33 filter slots per column, their product in plot pixels, and the handles.
// A slot is recomputed only when its values changed or the columns did.
// The gains are multiplied and one logarithm taken per column, rather than
// one per slot and column.
class ChannelCurve
{
public:
    static constexpr int kSlotCount = Response::kSlotCount;
    static constexpr int kBandHandleSize = 13;
    static constexpr int kCrossoverHandleSize = 9;

    ChannelCurve(int channel, const QColor &color);

    int channel() const { return index; }
    QColor color() const { return colour; }

    bool current = false;
    bool visible = false;
    int selectedHandle = -1;

    // Reads the channel's slots from the model; with `force` every slot is
    // recomputed, otherwise only those whose values differ from the last read.
    // Returns the number of slots recomputed.
    int refresh(const DataManager &model, const ResponseColumns &columns, const AxisMapper &axis, bool force = false);
    // Takes one slot's values directly (used where the model is not wanted).
    void setFilter(int slot, const Response::Filter &filter, const ResponseColumns &columns, const AxisMapper &axis);
    void sum(const ResponseColumns &columns);

    const Response::Filter &filter(int slot) const { return filters[slot]; }
    // y of each column in plot pixels, truncated toward zero.
    const QVector<QPointF> &points() const { return curve; }
    QRectF handleRect(int slot) const;
    bool hasHandle(int slot) const;
    // The first active slot whose handle holds the plot point, or -1.
    int hitTest(const QPointF &plotPoint) const;

private:
    void recompute(int slot, const ResponseColumns &columns);
    void placeHandle(int slot, const AxisMapper &axis);
    // The column's level in pixels from each slot's own level in dB, for the
    // columns whose product of gains leaves double precision.
    float levelFromDb(int column, const ResponseColumns &columns) const;
    float slotDb(int slot, int column, const ResponseColumns &columns) const;

    int index;
    QColor colour;
    std::array<Response::Filter, kSlotCount> filters {};
    std::array<bool, kSlotCount> computed {};
    // A slot that leaves every column as it is (a band off or at 0 dB, a
    // crossover off) has no gains.
    std::array<bool, kSlotCount> flat {};
    std::array<Response::Biquad, kSlotCount> sections {};
    // The bands' gains stay within single precision; a steep crossover's
    // fall far from its corner needs double.
    std::array<QVector<float>, kSlotCount> bandPowers;
    std::array<QVector<double>, 2> crossoverPowers;
    QVector<double> product;
    std::array<QPointF, kSlotCount> handles;
    QVector<QPointF> curve;
    int columnsBuiltFor = -1;
};

// Splits a curve into the runs drawn as polylines: a point below `floorY`
// ends a run, and the curve resumes when it comes back above.
QVector<QVector<QPointF>> curveRuns(const QVector<QPointF> &points, double floorY);
