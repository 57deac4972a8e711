#pragma once

#include <memory>

// The seam below HidDevice: the default backend is hidapi (hidraw); the
// virtual unit installs itself here to stand in for the hardware.
class HidBackendHandle
{
public:
    virtual ~HidBackendHandle() = default;
    // Bytes read (> 0), 0 when nothing arrived within timeoutMs, -1 on error.
    virtual int read(unsigned char *buffer, int length, int timeoutMs) = 0;
    // Bytes written, -1 on error. data[0] is the report number.
    virtual int write(const unsigned char *data, int length) = 0;
    // Makes a read blocked on another thread return 0 soon, where the
    // backend can (hidapi cannot; its read ends with its time-out).
    virtual void cancelRead() {}
    // Releases the device (for hidapi also the library: hid_close, hid_exit).
    virtual void close() = 0;
};

class HidBackend
{
public:
    virtual ~HidBackend() = default;
    // An open handle, or null when no such device could be opened.
    virtual std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId) = 0;

    // The backend in force: the override when one is installed, else hidapi.
    static HidBackend *current();
    // Installs a process-wide stand-in (null restores hidapi). The caller
    // keeps ownership and must remove it before it goes away.
    static void setOverride(HidBackend *backend);
    static HidBackend *hidapiBackend();
};
