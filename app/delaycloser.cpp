/*
 * Waits 100 ms after construction, then shows a modal warning that the program is already open and
 * quits the application.
 */
#include "app/delaycloser.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int kWarningDelayMs = 100;
}

DelayCloser::DelayCloser()
{
    QTimer::singleShot(kWarningDelayMs, this, &DelayCloser::check);
}

void DelayCloser::check()
{
    QMessageBox::warning(nullptr, tr("Warning!!!"), tr("The program has been opened, please check!"),
                         QMessageBox::Ok);
    QApplication::quit();
}
