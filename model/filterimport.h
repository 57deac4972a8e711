#pragma once

// What a filter text read by FilterFile does to the unit's channels: which
// band records and volumes change, and a line for everything limited,
// skipped or fitted. Planned in full before anything is sent, so an import
// is applied whole or not at all (DataManager::applyFilterImport), and the
// window and dsplink make the same plan.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "model/filterfile.h"
#include "unitdata/dspconfig.h"

class DataManager;

namespace FilterImport {

constexpr int kAllChannels = -1;
// The unit's crossover types in the order of their Q: Linkwitz-Riley 0.5,
// Bessel 0.577, Butterworth 0.707. A file's Q further from the type taken
// than this is reported.
constexpr double kReportedQDifference = 0.05;

struct Options
{
    bool graphic = false;   // fit the gains of the bands as they are
    bool preamp = false;    // the file's preamp into the channel's volume
    // The file's HP/LP lines replace every crossover they name. Without it
    // they are taken only where the channel has no crossover on that side,
    // and never below a tweeter's protective high-pass.
    bool crossovers = false;
    // One crossover chosen (true) or kept (false) by crossoverKey(); it
    // decides over the rule above.
    QMap<int, bool> crossoverChoice;
    // "Channel:" names (upper case) onto channels (0-based; -1: not
    // imported), over the speaker-type rule. Names not mapped and not
    // numbers go where exactly one channel's speaker type fits.
    QMap<QString, int> map;
    // Into one channel: the blocks of this name (and what precedes every
    // block).
    QString block;
};

// The file's "Channel:" names with filters, in file order, each with where
// the rules put it (0-based, -1 nowhere) and the channels its speaker type
// fits.
struct BlockName
{
    QString name;           // as the file writes it
    int line = 0;           // its first "Channel:" line
    int channel = -1;
    QVector<int> candidates;
    QString why;            // why it goes nowhere
};
QVector<BlockName> blockNames(const FilterFile::Contents &file, const DataManager &model);

int crossoverKey(int channel, bool highPass);

// A crossover the file sets, against the one the channel has.
struct CrossoverChange
{
    int channel = 0;
    bool highPass = true;
    QString current;        // "LR24 3.5 kHz", "off"
    QString next;           // "BW12 55 Hz"
    bool taken = false;
    // "CH2 high-pass: LR24 3.5 kHz → BW12 55 Hz"
    QString text() const;
};

struct ChannelPlan
{
    int channel = 0;
    QVector<int> bands;             // band indices 0 … 32 whose record changes
    QVector<EqBand> values;         // their new records, same order
    std::optional<double> volume;   // dB
    int peaking = 0;                // peaking filters taken into bands
    bool fitted = false;
    double fitRms = 0.0;            // dB
    double fitMax = 0.0;            // dB
};

struct Plan
{
    bool ok = false;
    QString error;                  // one line when nothing can be imported
    QVector<ChannelPlan> channels;
    QStringList report;             // every limited, skipped or fitted item
    QStringList summary;            // what each channel takes, one line each
    QVector<CrossoverChange> crossovers;
};

// `channel` is 0-based or kAllChannels. Reads the bands the plan keeps
// (GEQ frequencies and Q, crossover kinds) from the model.
Plan plan(const FilterFile::Contents &file, const DataManager &model, int channel, const Options &options);

// The channel (0-based) an APO "Channel:" name stands for among the unit's
// outputs: a number 1 … 12, or L, R, C, SUB, RL, RR, SL, SR when exactly
// one channel's speaker type fits; -1 otherwise, with the reason.
int channelOfName(const QString &name, const DataManager &model, QString *why);

} // namespace FilterImport
