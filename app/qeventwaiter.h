#pragma once

#include <QEventLoop>
#include <QObject>

// A timed pause that keeps the event loop running: constructing one returns
// after the given time, while timers, device replies and user input go on
// being processed. A negative time returns at once.
class QEventWaiter : public QObject
{
    Q_OBJECT
public:
    explicit QEventWaiter(int milliseconds, QObject *parent = nullptr);

private:
    QEventLoop loop;
};
