#pragma once

#include <QString>
#include <QStringList>

// Speaker type names as the unit's speaker-type table gives them, and the
// lookup dsplink uses for typed names: case does not matter, and "-" or "_"
// may stand for a space ("fl-tw" is "FL TW").
QStringList speakerTypeNames();
int speakerTypeCode(const QString &name);    // -1 for an unknown name
