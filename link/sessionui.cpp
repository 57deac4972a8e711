/*
 * Holds the process-wide SessionUi pointer and the console fallback, which logs through qInfo and
 * answers no to everything.
 */
#include "link/sessionui.h"

#include <QtDebug>

namespace {
ConsoleSessionUi g_consoleUi;
SessionUi *g_sessionUi = nullptr;
}

SessionUi::~SessionUi() = default;

SessionUi *SessionUi::current()
{
    // An unset pointer falls back to the static console instance, so callers never see null.
    return g_sessionUi ? g_sessionUi : &g_consoleUi;
}

void SessionUi::setCurrent(SessionUi *ui)
{
    g_sessionUi = ui;
}

void ConsoleSessionUi::showNotice(const QString &text, const QString &title, bool, bool)
{
    if (title.isEmpty())
        qInfo("%s", qPrintable(text));
    else
        qInfo("%s: %s", qPrintable(title), qPrintable(text));
}

bool ConsoleSessionUi::askQuestion(const QString &text)
{
    qInfo("%s (no one to answer: declined)", qPrintable(text));
    return false;
}

QString ConsoleSessionUi::chooseOpenFile(const QString &caption)
{
    qInfo("%s (no one to choose: none)", qPrintable(caption));
    return QString();
}

// The default drops the button names and asks the plain question.
bool SessionUi::askChoice(const QString &text, const QString &, const QString &)
{
    return askQuestion(text);
}
