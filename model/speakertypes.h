#pragma once

// The speaker types a channel can be given, and the crossover that choosing
// a type sets up. Codes are what the unit stores; names are shown translated.
struct SpeakerTypeRow
{
    int code;
    const char *name;
    int highPassFreq;
    bool highPassOn;
    int lowPassFreq;
    bool lowPassOn;
};

namespace SpeakerTypes {
constexpr int kCount = 19;
// A crossover that is "on" gets slope index 2, 12 dB per octave.
constexpr int kOnSlope = 2;
constexpr int kOffSlope = 0;

// The row of a code; any code outside the table gets the row of code 0.
const SpeakerTypeRow &row(int code);
// The untranslated name; "NOTUSED" for codes outside the table.
const char *name(int code);
// The same speaker on the other side of the car (FL TW <-> FR TW, RL WF <->
// RR WF); -1 for a type that has no side (centre, subwoofers, not used).
int mirror(int code);
}
