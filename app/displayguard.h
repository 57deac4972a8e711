#pragma once

#include <QtGlobal>

// Watches the toolkit while the application object connects to the display.
// When that fails (no X server behind DISPLAY, no permission to use it, an
// unknown platform plugin), the toolkit would print several lines about its
// plugins and abort; instead the program prints one line saying why and
// ends with kFailureStatus. The toolkit's messages of a start that succeeds
// are held back meanwhile and passed on unchanged when the guard ends.
// One guard at a time, on the main thread.
class DisplayGuard
{
public:
    static constexpr int kFailureStatus = 1;

    DisplayGuard();
    ~DisplayGuard();

    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

private:
    QtMessageHandler previous = nullptr;
};
