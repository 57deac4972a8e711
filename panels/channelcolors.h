#pragma once

#include <QColor>

// The colour of each output channel's response curve and of its button in the
// colour selector.
namespace ChannelColors {
constexpr int kCount = 12;
inline QColor color(int channel)
{
    static const QColor table[kCount] = {
        {255, 255, 255}, {153, 255, 255}, {255, 255, 0}, {255, 102, 0}, {0, 255, 0},  {255, 0, 0},
        {255, 0, 255},   {153, 0, 204},   {172, 206, 34}, {228, 0, 130}, {254, 225, 54}, {98, 189, 234},
    };
    return channel >= 0 && channel < kCount ? table[channel] : QColor(255, 255, 255);
}
// The measured sum's colour: a sea green that no channel's curve wears.
inline QColor sumColor()
{
    return QColor(0, 190, 160);
}
}
