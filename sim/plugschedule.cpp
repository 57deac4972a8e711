#include "sim/plugschedule.h"

#include <algorithm>

#include "link/waitscale.h"
#include "sim/virtualunit.h"

QList<PlugSchedule::Event> PlugSchedule::events(const QList<int> &plugAtMs, const QList<int> &unplugAtMs)
{
    QList<Event> all;
    for (int ms : plugAtMs)
        all.append({ ms, true });
    for (int ms : unplugAtMs)
        all.append({ ms, false });
    std::stable_sort(all.begin(), all.end(), [](const Event &a, const Event &b) { return a.atMs < b.atMs; });
    return all;
}

PlugSchedule::PlugSchedule(VirtualUnit &unit, const QList<Event> &events)
    : QObject(&unit)
    , unit(unit)
    , planned(events)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &PlugSchedule::fire);
    clock.start();
    armNext();
}

void PlugSchedule::armNext()
{
    // Each event is timed from the start, not from the one before, and they
    // go one after another, so neither a slow event loop nor two times that
    // scale to the same millisecond change their order.
    if (next >= planned.size())
        return;
    const qint64 due = WaitScale::scaled(planned.at(next).atMs);
    timer.start(int(qMax<qint64>(0, due - clock.elapsed())));
}

void PlugSchedule::fire()
{
    const Event event = planned.at(next++);
    if (event.plugIn)
        unit.plugIn();
    else
        unit.pullOut();
    emit applied(event.plugIn);
    armNext();
}
