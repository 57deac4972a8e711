/*
 * Converts between widget pixels, plot coordinates, frequencies and dB for the response graph.
 * setWidgetSize must run first, because every other conversion reads the margin, plotted width,
 * height, 0 dB line and dB step that it stores.
 */
#include "panels/eqaxismapper.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPlotHeightShare = 0.8;
constexpr double kZeroLineShare = 0.42857142857142855; // 3/7: +15 dB above, -20 dB below
constexpr double kMarginShare = 0.04000002145767212;
constexpr double kDecadesOverWidth = 28.0 / 9.0;
constexpr int kDbSteps = 7;

float log10f32(double v) { return float(std::log10(v)); }
}

void AxisMapper::setWidgetSize(int w, int h)
{
    w = std::max(0, w);
    h = std::max(0, h);
    height = float(h * kPlotHeightShare);
    // The plotted area is centred vertically, and the 0 dB line sits 3/7 of its height below its
    // top. For example, h = 200 gives height 160 and zero = 20 + 68.57 ≈ 88.6.
    zero = float((h - double(height)) * 0.5 + double(height) * kZeroLineShare);
    margin = float(w * kMarginShare);
    width = float(w - 2.0 * double(margin));
    step = float(double(height) / kDbSteps);
}

float AxisMapper::frequencyToX(double frequency) const
{
    // NaN lands on the left end like anything too low.
    const double f = std::isnan(frequency) ? kMinHz : std::clamp(frequency, kMinHz, kMaxHz);
    const float span = std::max(0.0f, width - kOffset20Hz);
    // 20 Hz lands at kOffset20Hz, and each decade adds span × 9/28 pixels.
    return float(kOffset20Hz + double(log10f32(f) - log10f32(20.0)) * span / kDecadesOverWidth);
}

float AxisMapper::xToFrequency(double x) const
{
    const double span = double(width) - kOffset20Hz;
    if (!(span > 0.0) || !std::isfinite(x))
        return 20.0f;
    // This inverts frequencyToX. A degenerate width or a non-finite x returns 20 Hz.
    return float(std::pow(10.0, double(log10f32(20.0)) + (x - kOffset20Hz) * kDecadesOverWidth / span));
}

QPoint AxisMapper::toPlot(const QPointF &pos) const
{
    return {int(pos.x() - double(margin)), int(-(pos.y() - double(zero)))};
}
