#pragma once

// The waits of seconds in the session's flows (the unit's settle times, the
// load delay, notices that close themselves, the upgrade waits and watchdog)
// all pass through scaled(). The program runs them at full length; tests
// shorten them with a factor so that a flow of several seconds runs in
// milliseconds, without changing what is sent or in which order. A child
// process (dsplink under test) takes the factor from the environment
// variable DSP_TEST_WAIT_SCALE.
namespace WaitScale {

double factor();
// Factors outside (0, 1] are ignored: nothing may wait longer than designed.
void setFactor(double factor);
// milliseconds × factor, rounded, at least 1 when milliseconds > 0.
int scaled(int milliseconds);

} // namespace WaitScale
