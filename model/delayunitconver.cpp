/*
 * Keeps one channel's delay in milliseconds, clamped to 0 … kMaxMs, and converts values typed or
 * shown in centimetres or inches to it and back with the per-millisecond constants;
 * delayConverters hands out one shared converter per output channel. Both setters ignore a NaN,
 * while an infinity is pulled to the nearer end.
 */
#include "model/delayunitconver.h"

#include <cmath>

#include "model/devmanager.h"

namespace {
constexpr int kFallbackOutputCount = 12;
}

delayUnitConver::delayUnitConver(QObject *parent)
    : QObject(parent)
{
}

void delayUnitConver::setMs(double ms)
{
    if (std::isnan(ms))
        return;
    delayMs = qBound(0.0, ms, kMaxMs);
}

void delayUnitConver::setFromUnit(double value)
{
    if (std::isnan(value))
        return;
    switch (unit) {
    case Centimetres:
        // Checked in centimetres before dividing; inside the range, for example, 170 cm gives 170
        // / 34 = 5 ms.
        if (value > kMaxCm)
            setMs(kMaxMs);
        else if (value < 0)
            setMs(0.0);
        else
            setMs(value / kCmPerMs);
        break;
    case Inches:
        // The input limit lies a little above 10 ms worth of inches so that the
        // shown maximum can be typed back; the result still stops at 10 ms.
        if (value > kMaxInchInput)
            setMs(kMaxMs);
        else if (value < 0)
            setMs(0.0);
        else
            setMs(value / kInchPerMs);
        break;
    default:
        // Milliseconds go straight to setMs and its clamp.
        setMs(value);
        break;
    }
}

double delayUnitConver::valueInUnit() const
{
    switch (unit) {
    case Centimetres:
        return delayMs * kCmPerMs;
    case Inches:
        return delayMs * kInchPerMs;
    default:
        return delayMs;
    }
}

double delayUnitConver::maxInUnit() const
{
    switch (unit) {
    case Centimetres:
        return kMaxCm;
    case Inches:
        return kMaxInchShown;
    default:
        return kMaxMs;
    }
}

void delayUnitConver::setUnit(int u)
{
    if (u < Milliseconds || u > Inches)
        return;
    unit = u;
    emit unitChanged(u);
}

QVector<delayUnitConver *> &delayConverters()
{
    // Never freed: panels may still hold converters while the program ends.
    static QVector<delayUnitConver *> *const converters = [] {
        // Without a registry, kFallbackOutputCount converters are made. The count stays as it was
        // at this first call, so callers compare a channel against size() before indexing.
        const DevManager *registry = DevManager::instance();
        const int count = registry ? registry->outputCount() : kFallbackOutputCount;
        auto *list = new QVector<delayUnitConver *>();
        list->reserve(count);
        for (int i = 0; i < count; ++i)
            list->append(new delayUnitConver());
        return list;
    }();
    return *converters;
}
