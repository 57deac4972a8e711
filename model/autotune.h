#pragma once

// The automatic tune from measurements: three steps that can also run alone,
// worked out in full before anything is written (a plan with its numbers and
// curves, for a preview), then applied as one edit (DataManager::applyAutoTune).
//
// 1. Align: each channel's arrival at the microphone from its measurement
//    (the slope of the excess phase, the measured phase less the minimum
//    phase of its level, over the channel's passband); every driver is
//    delayed to arrive with the latest one.
// 2. Junctions: for each crossover pair of a side (sub–woofer, woofer–mid,
//    mid–tweeter, found from the speaker types and crossovers), the upper
//    channel's polarity and a fine delay (within ±1 ms of the aligned one)
//    that make the pair's complex sum flattest over the octave around the
//    crossover; the crossover may move within ±1/3 octave where that removes
//    a dip, never below a tweeter's protective default.
// 3. EQ to the target: per channel within its passband, then on the sum of
//    each side, a least-squares fit of the unit's own peaking sections to
//    the 1/6-octave smoothed error (the graphic EQ fit's bounded solver),
//    within the unit's limits. Boosts are capped, deep narrow dips are
//    reported rather than filled, and bands the fit does not need stay off.
//
// Refusals name their reason: a measurement that does not cover its
// channel's passband, a channel with no crossover towards its neighbour on
// a side, two channels of one speaker type, a target that does not cover
// 100 Hz to 10 kHz.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "model/measurement.h"
#include "model/prediction.h"

class DataManager;

namespace AutoTune {

enum Step { Align = 0x1, Junctions = 0x2, Eq = 0x4, AllSteps = 0x7 };

constexpr double kDefaultBoostMaxDb = 6.0;
// The range the numbers of a tune are taken over.
constexpr double kMetricFromHz = 100.0;
constexpr double kMetricToHz = 10000.0;
// The fine delay of a junction, around the aligned delay.
constexpr double kFineDelayMs = 1.0;
// How far a crossover may move, in octaves.
constexpr double kCrossoverMoveOctaves = 1.0 / 3.0;
// The unit's peaking sections.
constexpr int kMaxBands = 31;
constexpr double kGainMinDb = -18.0;
constexpr double kGainMaxDb = 12.0;
constexpr double kQMin = 0.7;
constexpr double kQMax = 9.0;

// What the tune starts from: per output channel its measurement (empty for
// none; taken with the unit's filters flat), its present settings and its
// speaker type, and the target whose shape the tune follows.
struct Input
{
    QVector<Measurement::Curve> measurements;
    QVector<Prediction::ChannelSettings> settings;
    QVector<int> speakerTypes;
    Measurement::Curve target;
    int steps = AllSteps;
    double boostMaxDb = kDefaultBoostMaxDb;
    // The EQ in graphic mode keeps its bands' frequencies and Q: the EQ step
    // is refused then.
    bool graphicEq = false;
};
// The settings and speaker types of the model's first `outputs` channels;
// measurements empty, the target the car's.
Input inputFrom(const DataManager &model, int outputs);
// Parses "align,junctions,eq" (any order, any subset); 0 for a word that is
// no step.
int stepsFromText(const QString &text, QString *problem = nullptr);
QString stepsText(int steps);

struct ChannelReport
{
    int channel = 0;
    QString type;                   // the speaker type's name
    bool hasPhase = false;
    double arrivalMs = 0.0;         // valid when hasPhase
    double delayBeforeMs = 0.0;
    double delayAfterMs = 0.0;
    double alignedDelayMs = 0.0;    // what the align step set (before a junction's fine delay)
    bool invertedBefore = false;
    bool invertedAfter = false;
    double volumeBeforeDb = 0.0;
    double volumeAfterDb = 0.0;
    int bandsBefore = 0;            // bands with a gain
    int bandsAfter = 0;
    double rmsBeforeDb = 0.0;       // to the target over its passband
    double rmsAfterDb = 0.0;
    QStringList notes;              // what was skipped, capped or left alone
    QVector<double> dbBefore;       // predicted on the plan's grid, 1/6 octave
    QVector<double> dbAfter;
    // "arrives 2.98 ms, delay set 6.69 ms"
    QString alignText() const;
};

struct JunctionReport
{
    QString side;                   // "FL"
    int low = 0;                    // the channel below the crossover
    int high = 0;                   // the channel above it (the one moved)
    double freqBeforeHz = 0.0;
    double freqAfterHz = 0.0;
    double dipBeforeDb = 0.0;       // worst dip over the octave around it
    double dipAfterDb = 0.0;
    bool flipped = false;           // the upper channel's polarity turned over
    double fineDelayMs = 0.0;       // added to the upper channel's aligned delay
};

struct SideReport
{
    QString name;                   // "FL"
    QList<int> channels;            // its own and the shared ones (the sub)
    double rmsBeforeDb = 0.0;       // of the predicted sum to the target, 100 Hz–10 kHz
    double rmsAfterDb = 0.0;
    QVector<double> dbBefore;       // the sum on the plan's grid, 1/6 octave
    QVector<double> dbAfter;
    QStringList notes;
};

struct Plan
{
    bool ok = false;
    QString error;                  // why the tune is refused
    int steps = 0;
    double boostMaxDb = kDefaultBoostMaxDb;
    QVector<double> grid;           // Hz
    QVector<double> targetDb;       // the target on the grid, at the tune's level
    QVector<Prediction::ChannelSettings> before;
    QVector<Prediction::ChannelSettings> after;
    QList<int> tuned;               // channels with a measurement
    QList<int> unmeasured;          // channels left alone
    QVector<ChannelReport> channels;
    QVector<JunctionReport> junctions;
    QVector<SideReport> sides;
    QStringList notes;              // steps or parts skipped, with the reason
    // The worst side's RMS error and the worst junction's dip.
    double rmsBeforeDb = 0.0;
    double rmsAfterDb = 0.0;
    double dipBeforeDb = 0.0;
    double dipAfterDb = 0.0;
    // The channels whose settings the plan changes.
    QList<int> changedChannels() const;
};

Plan plan(const Input &input);

// The numbers of any tune (settings per channel) on the same measurements,
// worked out as the plan reports its own: for comparing tunes.
struct Numbers
{
    QVector<SideReport> sides;
    QVector<JunctionReport> junctions;
    double worstRmsDb = 0.0;
    double worstDipDb = 0.0;
    QString error;
};
Numbers evaluate(const Input &input, const QVector<Prediction::ChannelSettings> &settings);

// A plain report of a plan, one line per item (dsplink prints it).
QStringList describe(const Plan &plan);

} // namespace AutoTune
