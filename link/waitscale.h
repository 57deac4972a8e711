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

// The unit's reply deadlines (a packet's time-out) have a factor of their
// own, 1 unless a test sets it: shortening them turns a slow reply into a
// late one, which only a test of late replies or of lost ones wants (the
// fault soak; dsplink under test, through DSP_TEST_REPLY_SCALE, where each
// lost reply would otherwise cost the full deadline).
double replyFactor();
void setReplyFactor(double factor);
int scaledReply(int milliseconds);

} // namespace WaitScale
