/*
 * Keeps the two scale factors in atomics, each seeded once from its environment variable on first
 * use; the setters accept only (0, 1].
 */
#include "link/waitscale.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cmath>

namespace {

double fromEnvironment(const char *name)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    // Unset, unparsable, zero, negative or above-1 values fall back to 1.
    return ok && value > 0.0 && value <= 1.0 ? value : 1.0;
}

std::atomic<double> &current()
{
    static std::atomic<double> value(fromEnvironment("DSP_TEST_WAIT_SCALE"));
    return value;
}

std::atomic<double> &reply()
{
    static std::atomic<double> value(fromEnvironment("DSP_TEST_REPLY_SCALE"));
    return value;
}

int scaledBy(int milliseconds, double f)
{
    // Non-positive waits and a factor of 1 pass through unchanged.
    if (milliseconds <= 0 || f >= 1.0)
        return milliseconds;
    // For example, 200 ms × 0.001 rounds to 0 and is raised to 1, so a positive wait never becomes
    // none.
    return qMax(1, int(std::lround(milliseconds * f)));
}

} // namespace

double WaitScale::factor()
{
    return current().load();
}

void WaitScale::setFactor(double factor)
{
    if (factor > 0.0 && factor <= 1.0)
        current().store(factor);
}

int WaitScale::scaled(int milliseconds)
{
    return scaledBy(milliseconds, factor());
}

double WaitScale::replyFactor()
{
    return reply().load();
}

void WaitScale::setReplyFactor(double factor)
{
    if (factor > 0.0 && factor <= 1.0)
        reply().store(factor);
}

int WaitScale::scaledReply(int milliseconds)
{
    return scaledBy(milliseconds, replyFactor());
}
