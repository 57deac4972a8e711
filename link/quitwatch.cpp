#include "link/quitwatch.h"

#include <QCoreApplication>

namespace {
// Only the GUI thread waits in nested loops; no other thread touches this.
bool g_quitting = false;
}

bool QuitWatch::isQuitting()
{
    return g_quitting;
}

void QuitWatch::noteCutShort()
{
    if (g_quitting)
        return;
    g_quitting = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &QuitWatch::reset, Qt::SingleShotConnection);
}

void QuitWatch::reset()
{
    g_quitting = false;
}
