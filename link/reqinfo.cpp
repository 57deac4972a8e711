/*
 * Sets up an owned single-shot timer whose expiry calls reload.
 */
#include "link/reqinfo.h"

#include <QTimer>

ReqInfo::ReqInfo(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ReqInfo::reload);
}
