/*
 * Maps typed speaker names to codes: the name is trimmed and upper-cased, "-" and "_" become
 * spaces, runs are collapsed, and its position among the table's names is the code.
 */
#include "cli/speakernames.h"

#include "model/speakertypes.h"

namespace {
QString normalised(const QString &name)
{
    QString n = name.trimmed().toUpper();
    n.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    return n.simplified();
}
}

QStringList speakerTypeNames()
{
    QStringList names;
    for (int code = 0; code < SpeakerTypes::kCount; ++code)
        names << QString::fromLatin1(SpeakerTypes::name(code));
    return names;
}

int speakerTypeCode(const QString &name)
{
    return speakerTypeNames().indexOf(normalised(name));
}
