#pragma once

#include <QEventLoop>
#include <QObject>

// A timed pause that keeps the event loop running: constructing one returns
// after the given time, while timers, device replies and user input go on
// being processed. A negative time returns at once. When the application is
// exiting, the pause returns early (see QuitWatch) and says so: a caller
// that pauses between tries must then give up.
class QEventWaiter : public QObject
{
    Q_OBJECT
public:
    explicit QEventWaiter(int milliseconds, QObject *parent = nullptr);

    // False when the pause ended before its time because the application is exiting.
    bool completed() const { return m_completed; }

private:
    QEventLoop loop;
    bool m_completed = true;
};
