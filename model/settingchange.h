#pragma once

// Changes of named settings (the names of model/settingnames.h) from values
// as JSON holds them: each checked against the limits the window keeps
// before any is made, then made through the parameter model. The remote
// control's `set` makes its changes so, all checked first, as one edit.

#include <QJsonValue>
#include <QString>
#include <QStringList>

class DataManager;
class DevManager;

namespace SettingNames {

// One checked change.
struct Change
{
    QStringList steps;
    QString name;
    int channel = -1;
    int band = -1;            // 0 … 30, 31 high-pass, 32 low-pass
    QString leaf;
    double number = 0.0;
    bool flag = false;
    int code = -1;            // source, speaker type, filter type
    QString text;
    quint32 bits = 0;         // routed inputs
};

// Checks `v` for the setting `name` on this unit: false, with the problem in
// words (limits as the window has them), when it cannot be set so.
// `listHint` is said after an unknown name.
bool checkChange(const DataManager &model, const DevManager &devices, const QString &name, const QJsonValue &v,
                 Change *c, QString *problem, const QString &listHint = QString());
// Makes a checked change. EQ values act on the channel alone (not on the
// window's linked set), and the window's selection stays as it was.
void applyChange(DataManager &model, const Change &c);

} // namespace SettingNames
