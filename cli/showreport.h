#pragma once

#include <QString>
#include <QStringList>

class DataManager;
class DevManager;

// The unit's settings as dsplink shows them, read through the parameter
// model: as aligned text, or as one JSON document with the same content.
namespace ShowReport {
QString text(const DataManager &model, const DevManager &devices);
QString json(const DataManager &model, const DevManager &devices);

// One channel (0-based): the same lines and keys, but of its EQ only the
// bands that shape the sound (on, with a gain other than 0).
QString channelText(const DataManager &model, const DevManager &devices, int ch);
QString channelJson(const DataManager &model, const DevManager &devices, int ch);

// The value a checked `get` path names (see cli/valuepath.h), as one line
// without its line end: numbers and words as they are, true or false,
// inputs as 1,2, a group as JSON on one line.
QString value(const DataManager &model, const DevManager &devices, const QStringList &steps);
}
