#pragma once

#include "link/hiddevice.h"
#include "unitdata/uchar_buffer.h"

// Reads one input report from the device and checks it: a report that is
// not 64 bytes or whose checksum is wrong is marked bad. Runs on the link
// thread, the only one that touches the handle.
class DataReader
{
public:
    // Large enough that an over-long report shows as such instead of
    // being cut to 64 bytes and trusted.
    static constexpr int kReadBufferSize = 256;

    struct Report
    {
        int result = 0;    // bytes read, 0 time-out or wake, -1 error
        UCharBuffer bytes; // the report when result > 0
        bool bad = false;
    };

    static Report read(HidDevice &device, int timeoutMs);
    // Whether a report of these bytes is bad (length or checksum).
    static bool isBad(const UCharBuffer &bytes);
};
