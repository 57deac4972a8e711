#pragma once

// The names of the unit's settings as every outside face of the program
// spells them: the keys of `dsplink show --json`, the dotted names of
// `dsplink get` ("ch5.band12.gain") and the remote control's API. One source
// for all of them, read through the parameter model.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class DataManager;
class DevManager;

namespace SettingNames {

constexpr int kMaxChannels = 12;
constexpr int kMaxInputs = 8;
constexpr int kBandCount = 31;
constexpr int kSlopeStep = 6;      // dB per octave per slope index
constexpr int kSlopeIndexMax = 8;

// "high", "low", "bt", "spdif", "coax" (the source codes 0 … 4).
QStringList sourceNames();
// "butterworth", "bessel", "linkwitz" (the crossover types 0 … 2).
QStringList filterTypeNames();
// The speaker types as the unit's table names them ("FL TW").
QString speakerName(int code);

// A crossover filter as the EQ panel shows it: slope in dB per octave
// (0 = off) and the type's name.
struct Crossover
{
    int frequency;
    int slope;
    QString type;
};
Crossover crossover(const DataManager &model, int ch, int band);

// The 1-based inputs routed to channel ch on the current source.
QList<int> routedInputs(const DataManager &model, const DevManager &devices, int ch);
// Whether a band shapes the sound (on, with a gain other than 0).
bool shapesSound(const DataManager &model, int ch, int band);

// The documents: the whole unit, one channel (onlyShaping: of its EQ only
// the bands that shape the sound), one band (0-based).
QJsonObject unitObject(const DataManager &model, const DevManager &devices);
QJsonObject channelObject(const DataManager &model, const DevManager &devices, int ch, bool onlyShaping);
QJsonObject bandObject(const DataManager &model, int ch, int band);

// Reads a dotted name into its steps as they are spelt in the JSON ("ch5",
// "band12", "frequency"); channels and bands are checked against the
// largest unit, keys case-insensitively. False with a one-line problem;
// `listHint` is said after an unknown name (where the names are listed).
bool readPath(const QString &text, QStringList *steps, QString *problem, const QString &listHint = QString());
// The channel (0-based) a path names, -1 for a unit-wide value.
int pathChannel(const QStringList &steps);
// The value a checked path names, as the JSON holds it.
QJsonValue value(const DataManager &model, const DevManager &devices, const QStringList &steps);
// The path joined by dots, as read ("ch5.band12.gain").
inline QString pathName(const QStringList &steps) { return steps.join(QLatin1Char('.')); }

} // namespace SettingNames
