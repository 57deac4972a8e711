#include "link/waitscale.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cmath>

namespace {

double fromEnvironment()
{
    bool ok = false;
    const double value = qEnvironmentVariable("DSP_TEST_WAIT_SCALE").toDouble(&ok);
    return ok && value > 0.0 && value <= 1.0 ? value : 1.0;
}

std::atomic<double> &current()
{
    static std::atomic<double> value(fromEnvironment());
    return value;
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
    if (milliseconds <= 0)
        return milliseconds;
    const double f = factor();
    if (f >= 1.0)
        return milliseconds;
    return qMax(1, int(std::lround(milliseconds * f)));
}
