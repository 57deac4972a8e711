#pragma once

// The program as its start-up builds it, for the window's tests: settings in
// a folder of the test's own, a virtual unit in place of the hardware (so a
// real unit on the test machine changes nothing) and the application
// manager, which builds the start panel and the main window around them.

#include <QTemporaryDir>

class MainWindow;
class SysManager;
class VirtualUnit;

class WindowRig
{
public:
    enum class Unit { PulledOut, PluggedIn };

    WindowRig() = default;
    ~WindowRig();
    WindowRig(const WindowRig &) = delete;
    WindowRig &operator=(const WindowRig &) = delete;

    // False when the settings folder could not be made.
    bool start(Unit unit);
    // Takes the program down: the manager first, then the unit it used.
    void stop();

    // A file in the folder that holds the settings, for the test's own files.
    QString filePath(const QString &name) const { return settingsDir.filePath(name); }
    VirtualUnit *unit() const { return m_unit; }
    SysManager *manager() const { return m_manager; }

private:
    QTemporaryDir settingsDir;
    VirtualUnit *m_unit = nullptr;
    SysManager *m_manager = nullptr;
};

// The program's main window; nullptr while there is no manager.
MainWindow *mainWindow();
// Closes the message box the program shares, if it is up.
void closeSharedBox();
