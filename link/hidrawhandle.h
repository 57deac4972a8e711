#pragma once

#include <QByteArray>
#include <memory>

#include "link/hidbackend.h"

// The unit's hidraw node used directly (Linux): reads wait in poll() on the
// node together with an eventfd that wake() signals, so the link thread
// sleeps until a report, a new request or a close. The node is locked with
// flock(LOCK_EX | LOCK_NB) while open, so a second program gets InUse
// instead of the two answering each other's requests.
class HidrawHandle : public HidBackendHandle
{
public:
    // Null (and why in error) when the node cannot be opened or is locked.
    static std::unique_ptr<HidrawHandle> open(const QByteArray &path, HidOpenError *error);
    ~HidrawHandle() override;

    int read(unsigned char *buffer, int length, int timeoutMs) override;
    int write(const unsigned char *data, int length) override;
    void wake() override;
    void close() override;

    // Takes the advisory lock on an open file: InUse when another open file
    // description holds it.
    static HidOpenError lockExclusive(int fd);

private:
    HidrawHandle(int fd, int wakeFd) : fd(fd), wakeFd(wakeFd) {}

    int fd = -1;
    int wakeFd = -1;
};
