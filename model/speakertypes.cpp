/*
 * Holds a fixed table of speaker types indexed by code, with a lookup that falls back to the first
 * row for codes outside the table and a left/right pairing. Each row's code equals its index,
 * which row() relies on. The names are only marked for translation, so name() returns the
 * untranslated text.
 */
#include "model/speakertypes.h"

#include <QtGlobal>

namespace {
// The names are translated where the strips show them, in the strip's
// context; ChannelNames::defaultName() looks them up there for everyone else.
const SpeakerTypeRow kRows[SpeakerTypes::kCount] = {
    {0, QT_TRANSLATE_NOOP("CHSettingWidget", "NOTUSED"), 20, false, 20000, false},
    {1, QT_TRANSLATE_NOOP("CHSettingWidget", "FL FULL"), 20, false, 20000, false},
    {2, QT_TRANSLATE_NOOP("CHSettingWidget", "FR FULL"), 20, false, 20000, false},
    {3, QT_TRANSLATE_NOOP("CHSettingWidget", "FL TW"), 5000, true, 20000, false},
    {4, QT_TRANSLATE_NOOP("CHSettingWidget", "FR TW"), 5000, true, 20000, false},
    {5, QT_TRANSLATE_NOOP("CHSettingWidget", "FL MR"), 500, true, 6000, false},
    {6, QT_TRANSLATE_NOOP("CHSettingWidget", "FR MR"), 500, true, 6000, false},
    {7, QT_TRANSLATE_NOOP("CHSettingWidget", "FL WF"), 60, true, 800, true},
    {8, QT_TRANSLATE_NOOP("CHSettingWidget", "FR WF"), 60, true, 800, true},
    {9, QT_TRANSLATE_NOOP("CHSettingWidget", "F CENTER FULL"), 20, true, 20000, false},
    {10, QT_TRANSLATE_NOOP("CHSettingWidget", "F CENTER HIGH"), 2000, true, 20000, false},
    {11, QT_TRANSLATE_NOOP("CHSettingWidget", "RL TW"), 5000, true, 20000, false},
    {12, QT_TRANSLATE_NOOP("CHSettingWidget", "RR TW"), 5000, true, 20000, false},
    {13, QT_TRANSLATE_NOOP("CHSettingWidget", "RL MR"), 500, true, 6000, false},
    {14, QT_TRANSLATE_NOOP("CHSettingWidget", "RR MR"), 500, true, 6000, false},
    {15, QT_TRANSLATE_NOOP("CHSettingWidget", "RL WF"), 60, true, 800, true},
    {16, QT_TRANSLATE_NOOP("CHSettingWidget", "RR WF"), 60, true, 800, true},
    {17, QT_TRANSLATE_NOOP("CHSettingWidget", "SUB1"), 20, false, 150, true},
    {18, QT_TRANSLATE_NOOP("CHSettingWidget", "SUB2"), 20, false, 150, true},
};
}

const SpeakerTypeRow &SpeakerTypes::row(int code)
{
    // Codes below 0 or from kCount up get the first row, so its name "NOTUSED" also stands for any
    // unknown code.
    if (code < 0 || code >= kCount)
        return kRows[0];
    return kRows[code];
}

const char *SpeakerTypes::name(int code)
{
    return row(code).name;
}

int SpeakerTypes::mirror(int code)
{
    // Left and right types stand in pairs, left first: 1/2 ... 7/8 and 11/12 ... 15/16.
    const bool front = code >= 1 && code <= 8;
    const bool rear = code >= 11 && code <= 16;
    if (!front && !rear)
        return -1;
    // Odd codes get the next code and even ones the code before, so 3 gives 4 and 16 gives 15;
    // codes 0, 9, 10, 17 and 18 give -1.
    return code % 2 == 1 ? code + 1 : code - 1;
}
