/*
 * Blocks the caller in a nested event loop until the timer quits it.
 */
#include "app/qeventwaiter.h"

#include <QTimer>

QEventWaiter::QEventWaiter(int milliseconds, QObject *parent)
    : QObject(parent)
{
    if (milliseconds < 0)
        return;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
