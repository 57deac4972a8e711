#include "link/writejob.h"

#include <climits>
#include <cstring>

bool WriteJob::busy = false;

namespace {
int g_nextJobId = 0;
QHash<int, QWeakPointer<WriteJob>> g_jobTable;
}

QSharedPointer<WriteJob> WriteJob::create(CmdCode cmd, const void *data, int count)
{
    auto job = QSharedPointer<WriteJob>::create();
    job->cmd = cmd;
    job->id = g_nextJobId;
    g_nextJobId = g_nextJobId == INT_MAX ? 0 : g_nextJobId + 1;
    if (data && count > 0) {
        job->payload.resize(count);
        std::memcpy(job->payload.data(), data, size_t(count));
    }
    g_jobTable.insert(job->id, job);
    return job;
}

bool WriteJob::isPending(int id)
{
    return g_jobTable.contains(id);
}

void WriteJob::finish(int id)
{
    g_jobTable.remove(id);
}
