#pragma once

#include <QEvent>

// Event types of the link; 1000 is QEvent::User. 1000 and 1001 carried
// packets and device changes to the old writer thread; the link thread
// takes both directly now, and the numbers stay unused.
constexpr QEvent::Type DSP_WRITE_QUEUE_EVENT = QEvent::Type(QEvent::User + 2);   // 1002, the session's write queue
