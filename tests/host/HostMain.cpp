/*
 * Runs either the renderer or the GoogleTest suite, chosen by the first argument. A test run first
 * gets a temporary home folder and, if window tests may run, a virtual display; only then do the
 * framework and the tests start. Teardown goes the other way: framework, display, home folder.
 */
#include "Renderer.h"
#include "VirtualDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
// The window tests need their X server before the framework first talks to X.
bool runsWindowTests (int argc, char** argv)
{
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "render" || arg.rfind ("--gtest_list_tests", 0) == 0)
            return false;
        if (arg.rfind ("--gtest_filter=", 0) == 0)
        {
            filtered = true;
            if (arg.find ("HostedEditor") != std::string::npos || arg.find ('*') != std::string::npos)
                return true;
        }
    }
    // With no filter the whole suite runs, window tests included; a filter with neither
    // HostedEditor nor a * in it is taken to leave them out.
    return ! filtered;
}
}  // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && (std::string (argv[1]) == "--help" || std::string (argv[1]) == "-h"))
    {
        std::cout << pallastra::host::rendererUsage;
        return 0;
    }

    const auto rendering = argc > 1 && std::string (argv[1]) == "render";

    // The plug-in keeps its user presets under the home folder, and the window manager its
    // settings: the tests bring their own.
    std::string home;
    if (! rendering)
    {
        home = "/tmp/pallastra-host-home-XXXXXX";
        // mkdtemp writes the real folder name over the X's in place, so home is right for setenv
        // and for the deletion at the end.
        if (::mkdtemp (home.data()) == nullptr)
            return 2;
        ::setenv ("HOME", home.c_str(), 1);

        if (runsWindowTests (argc, argv))
            pallastra::host::VirtualDisplay::start();
    }

    // The inner scope ends the framework's life before the display is stopped.
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInit;

        if (rendering)
        {
            juce::StringArray args;
            for (int i = 2; i < argc; ++i)
                args.add (argv[i]);
            return pallastra::host::runRenderer (args);
        }

        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    pallastra::host::VirtualDisplay::stop();
    juce::File (home).deleteRecursively();
    return result;
}
