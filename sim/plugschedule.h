#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class VirtualUnit;

// Plugs a virtual unit in and pulls it out at set times after start, so
// that edits made while it is away and its return can be rehearsed. The
// times are waits of seconds in the program and so pass through WaitScale.
class PlugSchedule : public QObject
{
    Q_OBJECT
public:
    struct Event
    {
        int atMs = 0;
        bool plugIn = false;
        bool operator==(const Event &other) const { return atMs == other.atMs && plugIn == other.plugIn; }
    };

    // Both lists in ms since start; the events come out in time order.
    static QList<Event> events(const QList<int> &plugAtMs, const QList<int> &unplugAtMs);

    // Lives with the unit (its child) and starts counting at once.
    PlugSchedule(VirtualUnit &unit, const QList<Event> &events);

    const QList<Event> &schedule() const { return planned; }

signals:
    // After the unit was plugged in (true) or pulled out (false).
    void applied(bool plugIn);

private:
    void armNext();
    void fire();

    VirtualUnit &unit;
    QList<Event> planned;
    int next = 0;
    QElapsedTimer clock;
    QTimer timer;
};
