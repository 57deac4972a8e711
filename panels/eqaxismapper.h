#pragma once

#include <QPoint>
#include <QPointF>

// The response graph's axes: a log frequency axis spanning 28/9 decades from
// 20 Hz (9 pixels into the plotted area) and a dB axis of 5 dB per step, +15
// dB at the top and -20 dB at the bottom. Plot coordinates run from the
// plotted area's left edge (x) and upward from the 0 dB line (y). Values are
// single precision, as the graph has always computed them.
class AxisMapper
{
public:
    static constexpr float kOffset20Hz = 9.0f;
    static constexpr double kMinHz = 2.0;
    static constexpr double kMaxHz = 24000.0;

    // Takes the widget's size: the plotted area is 80 % of the height and
    // leaves 4 % of the width on either side.
    void setWidgetSize(int width, int height);

    float zeroLine() const { return zero; }
    float plotWidth() const { return width; }
    float plotHeight() const { return height; }
    float leftMargin() const { return margin; }
    float dbStep() const { return step; }
    // False while the area is too small to hold a frequency axis.
    bool isUsable() const { return width > kOffset20Hz + 1.0f && step > 0.0f; }

    float frequencyToX(double frequency) const;
    float xToFrequency(double x) const;
    float dbToY(double dB) const { return float(dB * step / 5.0); }
    float yToDb(double y) const { return step > 0.0f ? float(y * 5.0 / step) : 0.0f; }
    QPoint toPlot(const QPointF &widgetPos) const;
    QPointF toWidget(const QPointF &plotPos) const { return {plotPos.x() + margin, zero - plotPos.y()}; }

private:
    float zero = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float margin = 0.0f;
    float step = 0.0f;
};
