/*
 * Pauses in a nested event loop until a single-shot timer quits it; an earlier end counts as cut
 * short.
 */
#include "link/qeventwaiter.h"

#include <QTimer>

#include "link/quitwatch.h"

QEventWaiter::QEventWaiter(int milliseconds, QObject *parent)
    : QObject(parent)
{
    if (milliseconds < 0)
        return;
    if (QuitWatch::isQuitting()) {
        m_completed = false;
        return;
    }
    bool elapsed = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [this, &elapsed] {
        elapsed = true;
        loop.quit();
    });
    timer.start(milliseconds);
    loop.exec();
    // Only the timer sets elapsed; any other exit of the loop was forced.
    if (!elapsed) {
        m_completed = false;
        QuitWatch::noteCutShort();
    }
}
