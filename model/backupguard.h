#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include "link/stepguard.h"
#include "model/backupstore.h"

class DSPDevice;

// The one rule for every step that replaces settings, in the window and in
// dsplink alike: before it, what the unit holds now is kept as a backup
// (read from the unit first, with progress, where it is not in memory).
// A backup that cannot be kept stops the step, unless the person chooses
// to go on without one.
class BackupGuard : public StepGuard
{
    Q_DECLARE_TR_FUNCTIONS(BackupGuard)
public:
    // Not owned; installs itself as the session's guard and stays until
    // destroyed. `root` empty: the user's backup folder.
    explicit BackupGuard(DSPDevice *device, const QString &root = QString());
    ~BackupGuard() override;

    bool beforeReplacing(const ReplacedData &what) override;

    // Whether the person is asked to go on when a backup fails (the window);
    // otherwise the step stops (dsplink, unless told to go on without one).
    void setAskToGoOn(bool ask) { askToGoOn = ask; }
    void setGoOnWithoutBackup(bool on) { goOnWithout = on; }

    const BackupStore &store() const { return m_store; }
    // The last backup kept (or found identical); a null id before any.
    const BackupEntry &lastBackup() const { return last; }

    static QString reasonKey(ReplacingStep step);

private:
    bool collect(const ReplacedData &what, BackupContent &content, QString *error);
    bool failed(const QString &why);

    // The session may go first when both belong to the application manager.
    QPointer<DSPDevice> device;
    BackupStore m_store;
    BackupEntry last;
    bool askToGoOn = true;
    bool goOnWithout = false;
};
