/*
 * Starts and stops the program around a virtual unit for window tests. start() must come first,
 * and the destructor calls stop().
 */
#include "support/window/windowrig.h"

#include <QApplication>
#include <QSettings>

#include "app/sysmanager.h"
#include "panels/mainpanel.h"
#include "sim/virtualunit.h"
#include "widgets/dialog.h"
#include "widgets/msgbox.h"

WindowRig::~WindowRig()
{
    stop();
}

bool WindowRig::start(Unit unit)
{
    if (!settingsDir.isValid())
        return false;
    // The settings path is redirected before the manager exists, so the manager reads and writes
    // settings in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    m_unit = new VirtualUnit();
    m_unit->attach();
    // The unit is attached and then pulled out, so it starts out absent.
    if (unit == Unit::PulledOut)
        m_unit->pullOut();
    m_manager = new SysManager(qApp);
    return true;
}

void WindowRig::stop()
{
    delete m_manager;
    // The pointers are reset, so a later stop() (such as the one in the destructor) deletes
    // nothing twice.
    m_manager = nullptr;
    delete m_unit;
    m_unit = nullptr;
}

MainWindow *mainWindow()
{
    return MainPanel::instance() ? MainPanel::instance()->mainWindow : nullptr;
}

void closeSharedBox()
{
    if (MsgBox *box = MsgBox::shared())
        delete box->dialogWidget();
}
