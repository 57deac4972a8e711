#pragma once

#include <QHash>
#include <QSharedPointer>

#include "link/cmdcode.h"
#include "link/uchar_buffer.h"

// One parameter write or scene-slot command waiting in the session's write
// queue. A job is listed in the process-wide table from its creation until it
// has been sent or has failed; callers that wait for it watch the table.
struct WriteJob
{
    UCharBuffer payload;
    CmdCode cmd = 0;
    int id = 0;
    bool result = false;

    // A new job with the next id (the first is 0), entered in the table.
    static QSharedPointer<WriteJob> create(CmdCode cmd, const void *data, int count);
    static bool isPending(int id);
    // Takes the job out of the table: it has been sent or has failed.
    static void finish(int id);

    // Set while the queue is being worked off: the wake-up of a write that
    // arrives during a send's wait leaves its job to the running worker.
    static bool busy;
};
