#pragma once

#include <memory>

// Why a backend could not open the unit.
enum class HidOpenError {
    None,
    NoDevice,         // no unit with these ids is attached
    PermissionDenied, // attached, but its node is not accessible to this user
    InUse,            // attached, but another program holds its lock
    Failed,           // attached and accessible, yet the open failed
};

// The seam below HidDevice: the default backend is the unit's hidraw node
// (found through hidapi's enumeration; hidapi's own handle on other
// platforms); the virtual unit installs itself here to stand in for the
// hardware. A handle is used by one thread at a time (the link thread);
// only wake() may be called from any thread.
class HidBackendHandle
{
public:
    virtual ~HidBackendHandle() = default;
    // Bytes read (> 0), 0 when nothing arrived within timeoutMs or the
    // handle was woken, -1 on error (a unit that was pulled out).
    virtual int read(unsigned char *buffer, int length, int timeoutMs) = 0;
    // Bytes written, -1 on error. data[0] is the report number.
    virtual int write(const unsigned char *data, int length) = 0;
    // Makes a read blocked on another thread return 0 at once; a wake while
    // no read waits makes the next read return 0 at once (nothing is lost).
    virtual void wake() {}
    // Whether wake() works; without it a reader must wait in short slices.
    virtual bool canWake() const { return true; }
    // Releases the device and its lock.
    virtual void close() = 0;
};

class HidBackend
{
public:
    virtual ~HidBackend() = default;
    // An open handle, or null when the unit could not be opened (why in error).
    virtual std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId,
                                                   HidOpenError *error) = 0;
    // Whether a unit with these ids is attached now (cheap; no open).
    virtual bool isPresent(unsigned short vendorId, unsigned short productId) = 0;

    // The backend in force: the override when one is installed, else hidapi.
    static HidBackend *current();
    // Installs a process-wide stand-in (null restores hidapi). The caller
    // keeps ownership and must remove it before it goes away.
    static void setOverride(HidBackend *backend);
    static HidBackend *hidapiBackend();
};
