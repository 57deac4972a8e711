/*
 * Turns the transport's record of why the last open failed into two one-time notices. watch()
 * stores the session test, creates the one-second timer once and checks at once; check() emits
 * accessDenied or unitInUse, each at most once, and stops the timer after both have been told.
 */
#include "app/unitaccess.h"

#include <QCoreApplication>
#include <QTimer>

#include "link/hiddevice.h"

namespace {
constexpr int kRecheckIntervalMs = 1000;
}

UnitAccess::UnitAccess(std::function<bool()> permissionDenied, QObject *parent)
    : QObject(parent)
    , denied(std::move(permissionDenied))
{
    // An empty function means no test was passed, so the transport's own diagnosis is used.
    if (!denied)
        denied = [] { return HidDevice::lastOpenProblem() == HidDevice::PermissionDenied; };
    held = [] { return HidDevice::lastOpenProblem() == HidDevice::InUse; };
}

void UnitAccess::watch(std::function<bool()> sessionHasUnit)
{
    hasUnit = std::move(sessionHasUnit);
    if (!timer) {
        timer = new QTimer(this);
        timer->setInterval(kRecheckIntervalMs);
        connect(timer, &QTimer::timeout, this, &UnitAccess::check);
    }
    check();
    if (!told || !toldInUse)
        timer->start();
}

void UnitAccess::check()
{
    if ((told && toldInUse) || (hasUnit && hasUnit()))
        return;
    // At most one signal per check: a denial goes first, and the in-use notice waits for a later
    // tick.
    if (!told && denied()) {
        told = true;
        emit accessDenied();
    } else if (!toldInUse && held && held()) {
        toldInUse = true;
        emit unitInUse();
    }
    if (told && toldInUse)
        timer->stop();
}

QString UnitAccess::noticeText()
{
    return HidDevice::permissionAdvice();
}

QString UnitAccess::inUseText()
{
    return QCoreApplication::translate("UnitAccess", "The unit is in use by another program. Close it there, "
                                                     "and this program will take the unit over.");
}
