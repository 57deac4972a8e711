#pragma once

#include <QObject>

#include "link/cmdcode.h"

class DataTransfer;
class DSPDevice;
class QTimer;
class WriteQueue;
enum class UpgradeOutcome : int;
enum class UpgradeTarget : int;

// The firmware upgrade of a session's unit (or of its remote module): choose
// a package, check its name, restart the unit into its loader, send the
// image, compare checksums, finish. The sequence waits in nested event
// loops; meanwhile the session keeps quiet about the unit leaving and coming
// back (isUpgrading), and a watchdog ends it when the loader stops answering.
// Its texts belong to the session (translation context "DSPDevice").
class FirmwareUpgrade : public QObject
{
    Q_OBJECT
public:
    FirmwareUpgrade(DSPDevice *session, DataTransfer *transfer, WriteQueue *writes);

    // Blocks, with events still processed, until the sequence has ended.
    UpgradeOutcome run(UpgradeTarget target);

    bool isUpgrading() const { return upgrading; }
    void setUpgrading(bool on) { upgrading = on; }
    bool timedOut() const { return m_timedOut; }
    void setTimedOut(bool on) { m_timedOut = on; }
    QTimer *watchdog() const { return watchdogTimer; }

private:
    UpgradeOutcome runSequence(UpgradeTarget target);
    void onProgress(CmdCode cmd, int cur, int total);
    void onWatchdog();

    DSPDevice *session;
    DataTransfer *transfer;
    WriteQueue *writes;
    QTimer *watchdogTimer = nullptr;
    bool upgrading = false;
    bool m_timedOut = false;
    bool running = false; // from the file choice to the end
};
