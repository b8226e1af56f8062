#pragma once

#include <string>
#include <sys/types.h>

namespace pallastra::host
{
// A private X server (Xvfb) with a window manager (openbox) for the tests that open real
// windows, on a free display number of its own (never :99). Both processes are ended by their
// ids when this object goes; DISPLAY points at the server while it lives.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    bool isRunning() const noexcept { return running; }
    // Why there is no display, for a skipped test.
    const std::string& problem() const noexcept { return why; }

    // One display per process: started before the framework touches X, stopped after it is
    // shut down. shared() is null when none was started.
    static void start();
    static void stop();
    static VirtualDisplay* shared();

private:
    bool running = false;
    std::string why;
    pid_t server = -1;
    pid_t windowManager = -1;
    int number = -1;
};
}  // namespace pallastra::host
