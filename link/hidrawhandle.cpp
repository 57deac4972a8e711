/*
 * Implements the hidraw backend handle. open() opens the node non-blocking, takes an exclusive
 * flock on it and creates an eventfd. On any failure it returns null and the reason. read() polls
 * both descriptors, so wake() can end a wait by writing to the eventfd. write() retries
 * interrupted writes, and close() releases both descriptors and with them the lock. On other
 * platforms open fails and the other calls return -1 or do nothing.
 */
#include "link/hidrawhandle.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

HidOpenError HidrawHandle::lockExclusive(int fd)
{
    int result;
    // Retried while a signal interrupts it; LOCK_NB keeps it from blocking, so EWOULDBLOCK means
    // another open file description already holds the lock.
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return HidOpenError::None;
    return errno == EWOULDBLOCK ? HidOpenError::InUse : HidOpenError::Failed;
}

std::unique_ptr<HidrawHandle> HidrawHandle::open(const QByteArray &path, HidOpenError *error)
{
    auto fail = [error](HidOpenError why) {
        if (error)
            *error = why;
        return std::unique_ptr<HidrawHandle>();
    };
    // O_NONBLOCK lets read() below return EAGAIN, which becomes 0, instead of blocking when poll()
    // reported data that is no longer there.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // EACCES and EPERM give PermissionDenied; ENOENT, ENODEV and ENXIO give NoDevice; any
        // other errno gives Failed.
        if (errno == EACCES || errno == EPERM)
            return fail(HidOpenError::PermissionDenied);
        return fail(errno == ENOENT || errno == ENODEV || errno == ENXIO ? HidOpenError::NoDevice
                                                                         : HidOpenError::Failed);
    }
    const HidOpenError locked = lockExclusive(fd);
    // The node is closed before returning, so a refused open leaves no descriptor behind; a lock
    // held elsewhere yields InUse.
    if (locked != HidOpenError::None) {
        ::close(fd);
        return fail(locked);
    }
    // Non-blocking, so the drain loop in read() stops once the counter is empty instead of
    // blocking.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(fd);
        return fail(HidOpenError::Failed);
    }
    if (error)
        *error = HidOpenError::None;
    return std::unique_ptr<HidrawHandle>(new HidrawHandle(fd, wakeFd));
}

HidrawHandle::~HidrawHandle()
{
    close();
}

int HidrawHandle::read(unsigned char *buffer, int length, int timeoutMs)
{
    if (fd < 0)
        return -1;
    pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    // A negative time-out waits without limit; EINTR counts as a time-out (0), so the caller just
    // loops.
    const int ready = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    // The counter is drained so each wake() ends one wait. A report ready in the same poll is
    // still read below.
    if (fds[1].revents & POLLIN) {
        quint64 count = 0;
        while (::read(wakeFd, &count, sizeof count) > 0) {
        }
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
        return -1;
    if (!(fds[0].revents & POLLIN))
        return 0;
    const ssize_t got = ::read(fd, buffer, size_t(length));
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    // A zero-length read on a character device means it went away.
    return got == 0 ? -1 : int(got);
}

int HidrawHandle::write(const unsigned char *data, int length)
{
    if (fd < 0)
        return -1;
    ssize_t written;
    do {
        written = ::write(fd, data, size_t(length));
    } while (written < 0 && errno == EINTR);
    return written < 0 ? -1 : int(written);
}

void HidrawHandle::wake()
{
    if (wakeFd < 0)
        return;
    const quint64 one = 1;
    const ssize_t ignored = ::write(wakeFd, &one, sizeof one);
    Q_UNUSED(ignored);
}

void HidrawHandle::close()
{
    // Closing the node's descriptor releases its flock, so a later open of the node is no longer
    // refused with InUse.
    if (fd >= 0)
        ::close(fd); // releases the lock
    if (wakeFd >= 0)
        ::close(wakeFd);
    // Reset to -1 so a second close(), as from the destructor, does nothing and read() and write()
    // return -1.
    fd = -1;
    wakeFd = -1;
}

#else

// Stubs without hidraw: open always fails with Failed, and the handle never exists to be used.
HidOpenError HidrawHandle::lockExclusive(int)
{
    return HidOpenError::None;
}

std::unique_ptr<HidrawHandle> HidrawHandle::open(const QByteArray &, HidOpenError *error)
{
    if (error)
        *error = HidOpenError::Failed;
    return nullptr;
}

HidrawHandle::~HidrawHandle() = default;
int HidrawHandle::read(unsigned char *, int, int) { return -1; }
int HidrawHandle::write(const unsigned char *, int) { return -1; }
void HidrawHandle::wake() {}
void HidrawHandle::close() {}

#endif
