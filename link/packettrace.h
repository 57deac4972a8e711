#pragma once

#include <QString>

// The process-wide protocol trace: when started with a file, every packet to
// and from the unit is appended as one line
//   <elapsed ms, 3 decimals> <'>' to the unit | '<' from the unit> <hex bytes>
// Lines are written from the transport threads under one mutex into a
// buffered file that is flushed when the trace stops or the process exits.
class PacketTrace
{
public:
    enum Direction : char { ToUnit = '>', FromUnit = '<' };

    // Opens (appends to) fileName; false when it cannot be opened.
    static bool start(const QString &fileName);
    static void stop();
    static bool isEnabled();
    static void record(Direction direction, const unsigned char *bytes, int length);
    static void flush();
};
