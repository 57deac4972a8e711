#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QTimer;

// Finds units that are on the bus but that this user may not open, which on
// Linux means the udev rule that grants access is not installed. The device
// session only sees that opening failed; this tells the user why, once.
class UnitAccess : public QObject
{
    Q_OBJECT
public:
    UnitAccess(int vendorId, int productId, QObject *parent = nullptr);

    // The device nodes of attached units that cannot be opened for reading
    // and writing by this process; empty when there are none (or off Linux).
    QStringList blockedNodes() const;

    // Looks now and, while no notice has been given, again every few seconds
    // (a unit may be plugged in later). `isOpen` says whether the session
    // holds a unit, in which case nothing is blocked worth telling.
    void watch(std::function<bool()> isOpen);

    static QString noticeText(const QStringList &nodes);

signals:
    void accessDenied(const QStringList &nodes);

private slots:
    void check();

private:
    int vendorId;
    int productId;
    std::function<bool()> sessionHasUnit;
    QTimer *timer = nullptr;
    bool told = false;
};
