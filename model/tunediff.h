#pragma once

// What differs between two tunes, in the user's terms: one change per
// setting ("CH3 volume: -4.0 dB -> -2.5 dB"), named by the keys of
// `dsplink show --json`. The stored values are compared, not what a bypass
// shows, because a restore puts the stored values back. Bytes of the
// compared part that no named setting explains are counted in one last
// change, so that no difference goes unreported.

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class DspConfig;

namespace TuneDiff {

// A scene file carries only the channel part of a block; a block read from
// the unit (or a dump of one) also the main output, the source and the
// unit's own words.
enum class Scope { SceneData, WholeBlock };

struct Change
{
    QString key;        // "ch3.volume", "ch5.band12", "source"; "other" for the unexplained bytes
    QString label;      // "CH3 volume"
    QString from;       // "-4.0 dB"
    QString to;
    QJsonValue fromValue;   // as `show --json` gives the setting
    QJsonValue toValue;
    int bytes = 0;      // only for "other": how many bytes differ

    QString line() const;   // "CH3 volume: -4.0 dB -> -2.5 dB"
    QJsonValue json() const;
};

// The changes that turn `from` into `to`, for a unit with the given output
// and input counts: unit-wide settings first, then channel by channel, then
// the unexplained bytes. Empty when the compared parts are equal.
QList<Change> compare(const DspConfig &from, const DspConfig &to, int outputs, int inputs,
                      Scope scope = Scope::WholeBlock);

QStringList lines(const QList<Change> &changes);
QJsonArray json(const QList<Change> &changes);

// Names as the diff shows them: the source as the source selector does,
// the crossover types in full.
QString sourceName(int code);
QString crossoverTypeName(int type);

} // namespace TuneDiff
