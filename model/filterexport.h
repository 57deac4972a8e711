#pragma once

// Writes a unit's channels as filter texts that Equalizer APO and Room EQ
// Wizard read: a channel's bands up to the last one that shapes the sound
// (so that an import keeps band numbers), and its crossover
// filters as the exact cascade of sections the response graph draws, so the
// other program plays what the graph shows.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class DataManager;

namespace FilterExport {

enum class Format { Apo, Rew };

// One "Channel: N" block per channel (0-based), under a comment header
// naming the program, the unit's model and the date. A first-order section
// (odd crossover orders) is written as APO's "IIR Order 1 Coefficients"
// filter for 48 kHz.
QByteArray apoText(const DataManager &model, const QList<int> &channels, const QString &modelName,
                   const QDateTime &when);
// One channel as REW's filter-settings text ("Equaliser: Generic"); REW's
// own HPQ/LPQ and HP1/LP1 types carry the crossover sections.
QByteArray rewText(const DataManager &model, int channel, const QString &modelName, const QDateTime &when);

// Written whole or not at all, as scene files are; "-" is standard output.
bool writeText(const QString &path, const QByteArray &text, QString *error);

} // namespace FilterExport
