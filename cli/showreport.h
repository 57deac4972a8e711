#pragma once

#include <QString>

class DataManager;
class DevManager;

// The unit's settings as dsplink shows them, read through the parameter
// model: as aligned text, or as one JSON document with the same content.
namespace ShowReport {
QString text(const DataManager &model, const DevManager &devices);
QString json(const DataManager &model, const DevManager &devices);
}
