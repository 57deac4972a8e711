#pragma once

#include <QMetaType>
#include <QString>

// How one request of the link ended. The link thread decides it; the
// request engine hands it on unchanged, so the session and dsplink can say
// why something failed (no answer, wrong answers, no unit) instead of only
// that it did.
enum class LinkOutcome : int {
    Completed,
    TimedOut,   // no answer to a packet after its tries
    BadReplies, // the unit answered, but wrongly, every time
    NoDevice,   // no unit, or it was detached or lost meanwhile
    Cancelled,  // given up by the program (cleared, cancelled, the program quits)
};

inline bool succeeded(LinkOutcome outcome)
{
    return outcome == LinkOutcome::Completed;
}

// A short English name for logs and dsplink's messages.
QString linkOutcomeName(LinkOutcome outcome);

Q_DECLARE_METATYPE(LinkOutcome)
