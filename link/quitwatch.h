#pragma once

// When the application is told to exit, Qt ends every nested event loop
// that runs, and until the main loop has returned every new one returns at
// once. A wait of the program (a pause, a request, a queued command) that
// ends that way did not get what it waited for: it reports being cut short
// to its caller and notes it here, so that a flow that would pause and try
// again gives up instead of retrying in zero time, and nothing new is sent
// while the program is on its way out.
//
// QCoreApplication::closingDown() is still false then, and aboutToQuit
// comes only after the main loop has returned, so neither can tell it.
namespace QuitWatch {

// A wait was cut short since the main loop last returned.
bool isQuitting();
// Called by a wait whose loop ended before what it waited for. The mark
// clears itself once the main loop has returned (aboutToQuit), when nested
// loops run normally again.
void noteCutShort();
// Clears the mark by hand (a process without a main loop).
void reset();

} // namespace QuitWatch
