/*
 * Launches a private X server and a window manager as child processes, and holds one shared pair
 * for the test program. The constructor must work in order: find both programs, try display
 * numbers until a server holds its socket, set DISPLAY, then launch the window manager, which
 * needs that variable. A missing program or a failed start leaves a reason text and running stays
 * false. The process helpers take an id of zero or below as no child, and set it to -1 once the
 * child is reaped, so ending it again does nothing.
 */
#include "VirtualDisplay.h"

#include <chrono>
#include <memory>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pallastra::host
{
namespace
{
    bool exists (const std::string& path)
    {
        struct stat s {};
        return ::stat (path.c_str(), &s) == 0;
    }

    // Walks PATH as a shell does: an empty entry means the current directory, so "a::b" tries a,
    // then ".", then b. An empty result means not found.
    std::string findProgram (const char* name)
    {
        const char* path = std::getenv ("PATH");
        std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size())
        {
            const auto end = dirs.find (':', start);
            const auto dir = dirs.substr (start, end == std::string::npos ? std::string::npos : end - start);
            const auto candidate = (dir.empty() ? std::string (".") : dir) + "/" + name;
            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return {};
    }

    // The child ends with this process, even when a test crashes.
    pid_t spawn (const std::string& program, std::vector<std::string> args)
    {
        // The pointers refer into args, so program has to be inserted before they are taken. The
        // list is built before the fork because the child of a threaded process should not
        // allocate memory before exec.
        std::vector<char*> argv;
        args.insert (args.begin(), program);
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        const auto parent = ::getpid();
        const auto pid = ::fork();
        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            // Had the parent died before prctl took effect, no signal would ever come; a changed
            // parent id shows that case.
            if (::getppid() != parent)
                ::_exit (1);
            const auto devNull = ::open ("/dev/null", O_WRONLY);
            ::dup2 (devNull, STDOUT_FILENO);
            ::dup2 (devNull, STDERR_FILENO);
            ::execv (program.c_str(), argv.data());
            ::_exit (127);
        }
        return pid;
    }

    void endProcess (pid_t& pid)
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        // Gives the child 100 x 20 ms, two seconds, to end by itself before it is killed.
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }

    // Reaps a child that has ended, forgetting its id.
    bool hasExited (pid_t& pid)
    {
        if (pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }
}  // namespace

VirtualDisplay::VirtualDisplay()
{
    const auto xvfb = findProgram ("Xvfb");
    const auto openbox = findProgram ("openbox");
    if (xvfb.empty() || openbox.empty())
    {
        why = "Xvfb and openbox are needed for the window tests (scripts/deps.sh installs them)";
        return;
    }

    // A display number nobody holds; :99 is left to whoever else uses it by convention.
    for (int candidate = 140 + static_cast<int> (::getpid() % 400); candidate < 1000; ++candidate)
    {
        // The process id spreads parallel runs over starting numbers 140 to 539: id 1234 begins at
        // 140 + 34 = 174.
        const auto n = std::to_string (candidate);
        if (exists ("/tmp/.X" + n + "-lock") || exists ("/tmp/.X11-unix/X" + n))
            continue;

        server = spawn (xvfb, { ":" + n, "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset" });
        if (server <= 0)
            continue;

        // The socket file shows that the server has come up. The wait ends after 250 x 20 ms, five
        // seconds, or as soon as the child dies.
        const auto socket = "/tmp/.X11-unix/X" + n;
        for (int i = 0; i < 250 && ! exists (socket) && ! hasExited (server); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // Another server may have taken the number meanwhile: ours must still be running.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (exists (socket) && ! hasExited (server))
        {
            number = candidate;
            break;
        }
        endProcess (server);  // lost a race for this number, or failed: try the next
    }

    if (number < 0)
    {
        why = "Xvfb did not start";
        return;
    }

    ::setenv ("DISPLAY", (":" + std::to_string (number)).c_str(), 1);
    // The child inherits this process's environment through execv, so DISPLAY has to be set before
    // this call.
    windowManager = spawn (openbox, { "--sm-disable" });
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    if (windowManager <= 0 || hasExited (windowManager))
    {
        windowManager = -1;
        why = "openbox did not start";
        endProcess (server);
        return;
    }
    running = true;
}

VirtualDisplay::~VirtualDisplay()
{
    // The window manager is a client of the server, so it goes first, while its connection still
    // stands.
    endProcess (windowManager);
    endProcess (server);
}

namespace
{
    std::unique_ptr<VirtualDisplay>& theDisplay()
    {
        static std::unique_ptr<VirtualDisplay> display;
        return display;
    }
}  // namespace

void VirtualDisplay::start()
{
    // A second call does nothing, even when the first display failed to run: shared() then gives
    // an object whose isRunning() is false.
    if (theDisplay() == nullptr)
        theDisplay() = std::make_unique<VirtualDisplay>();
}

void VirtualDisplay::stop() { theDisplay().reset(); }

VirtualDisplay* VirtualDisplay::shared() { return theDisplay().get(); }
}  // namespace pallastra::host
