#pragma once

#include <QObject>

#include <functional>

class QTimer;

// Tells the user, once, when a unit is on the bus but this user may not open
// it, which on Linux means the udev rule that grants access is missing; and,
// once, when another program holds the unit. The device session only sees
// that opening failed; the transport records why.
class UnitAccess : public QObject
{
    Q_OBJECT
public:
    // `permissionDenied` tells whether the last attempt to open a unit failed
    // for lack of permission; by default the transport's own diagnosis.
    explicit UnitAccess(std::function<bool()> permissionDenied = {}, QObject *parent = nullptr);

    // Looks now and, until it has spoken, again every second (a unit may be
    // plugged in later). `sessionHasUnit` says whether the session holds a
    // unit, in which case nothing is worth telling.
    void watch(std::function<bool()> sessionHasUnit);

    // By default the transport's diagnosis that another program holds the unit.
    void setInUseCheck(std::function<bool()> inUse) { held = std::move(inUse); }

    static QString noticeText();
    static QString inUseText();

signals:
    void accessDenied();
    void unitInUse();

private slots:
    void check();

private:
    std::function<bool()> denied;
    std::function<bool()> held;
    std::function<bool()> hasUnit;
    QTimer *timer = nullptr;
    bool told = false;
    bool toldInUse = false;
};
