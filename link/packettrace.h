#pragma once

#include <QString>
#include <QStringList>

// The process-wide protocol trace: when started with a file, every packet to
// and from the unit is appended as one line
//   <elapsed ms, 3 decimals> <'>' to the unit | '<' from the unit> <hex bytes>
// Lines are written from the link thread under one mutex, each with one
// unbuffered write, so every line is in the file once recorded (a crash
// loses none).
class PacketTrace
{
public:
    enum Direction : char { ToUnit = '>', FromUnit = '<' };

    // Opens (appends to) fileName; false when it cannot be opened.
    static bool start(const QString &fileName);
    // Starts the trace when the arguments hold "--trace FILE" or
    // "--trace=FILE"; a file that cannot be opened is reported on stderr.
    // fileName receives the file named (empty when there is none).
    static bool startFromArguments(const QStringList &arguments, QString *fileName = nullptr);
    static void stop();
    static bool isEnabled();
    static void record(Direction direction, const unsigned char *bytes, int length);
    static void flush();
};
