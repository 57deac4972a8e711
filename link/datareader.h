#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#include "link/hiddevice.h"
#include "link/uchar_buffer.h"

// The reader thread: blocks in HID reads and hands every input report to the
// GUI thread, marked bad when it is not 64 bytes or its checksum is wrong.
class DataReader : public QThread
{
    Q_OBJECT
public:
    static constexpr int kIdleWaitMs = 1000;
    // After a failed read (a vanished unit fails at once) the loop pauses
    // this long so it does not spin until the session detaches the device.
    static constexpr int kErrorPauseMs = 20;

    explicit DataReader(QObject *parent = nullptr);
    ~DataReader() override;

    void setDevice(const HidDeviceRef &device);
    bool isReading() const { return running.load(); }
    // How many reports the thread has handed on so far; read on any thread,
    // it lets the GUI thread spin for a reply without waiting for the event.
    quint64 reportsPosted() const { return posted.load(std::memory_order_acquire); }
    // Starts the thread (once).
    void startReading();
    // Clears the flag, wakes an idle loop and waits for the thread to end
    // (at most one HID read time-out).
    void stopReading();

signals:
    void dataRecieved(UCharBuffer dat, bool bError);
    void readError();

protected:
    void run() override;

private:
    QMutex mutex;
    QWaitCondition wake; // with mutex: a device arrived or the loop is to stop
    HidDeviceRef device; // guarded by mutex
    std::atomic<bool> running { false };
    std::atomic<quint64> posted { 0 };
};
