#include "link/datareader.h"

#include <QMutexLocker>

#include "link/commandpacket.h"

DataReader::DataReader(QObject *parent)
    : QThread(parent)
{
}

DataReader::~DataReader()
{
    stopReading();
}

void DataReader::setDevice(const HidDeviceRef &newDevice)
{
    QMutexLocker locker(&mutex);
    device = newDevice;
    wake.wakeAll();
}

void DataReader::startReading()
{
    if (running.exchange(true))
        return;
    start();
}

void DataReader::stopReading()
{
    HidDevicePtr current;
    {
        QMutexLocker locker(&mutex);
        running = false;
        wake.wakeAll();
        current = device.toStrongRef();
    }
    if (current)
        current->cancelRead();
    current.reset();
    wait();
}

void DataReader::run()
{
    while (running.load()) {
        HidDevicePtr current;
        {
            QMutexLocker locker(&mutex);
            current = device.toStrongRef();
            if (!current) {
                if (running.load())
                    wake.wait(&mutex, kIdleWaitMs);
                continue;
            }
        }
        UCharBuffer buffer(PACKET_SIZE, 0);
        const int result = current->read(buffer.data(), int(buffer.size()));
        if (result > 0) {
            if (result < buffer.size())
                buffer.resize(result);
            const bool bad = result != PACKET_SIZE || !checkPacket(buffer);
            emit dataRecieved(buffer, bad);
            // Counted once queued, so a receiver spinning on the count finds
            // the report waiting when it stops spinning.
            posted.fetch_add(1, std::memory_order_release);
        } else if (result < 0) {
            emit readError();
            current.reset();
            QMutexLocker locker(&mutex);
            if (running.load())
                wake.wait(&mutex, kErrorPauseMs);
        }
        // Dropping the reference here may close the device on this thread.
    }
}
