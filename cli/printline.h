#pragma once

#include <QString>

#include <cstdio>

// One line of dsplink's output, flushed at once so that a script reading
// the pipe sees each line as it happens.
inline void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", qPrintable(text));
    std::fflush(stream);
}

// A scene slot as people count it (the unit counts from 0).
inline QString slotText(int slot)
{
    return QString::number(slot + 1);
}
