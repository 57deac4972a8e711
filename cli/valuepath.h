#pragma once

// The names `dsplink get` takes: the keys of `show --json` joined by dots,
// with chN for channel N and bandN for EQ band N ("ch5.band12.gain").

#include <QString>
#include <QStringList>

namespace Cli {

// Reads a name into its steps as they are spelt in the JSON ("ch5",
// "band12", "frequency"); channels and bands are checked against the
// largest unit, keys case-insensitively. False with a one-line problem.
bool readValuePath(const QString &text, QStringList *steps, QString *problem);

// The channel (0-based) a path names, -1 for a unit-wide value.
int valuePathChannel(const QStringList &steps);

} // namespace Cli
