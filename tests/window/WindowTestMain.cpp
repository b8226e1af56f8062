#include "VirtualDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The window tests open real windows: the X server and its window manager start before the
// framework first talks to X, and stop after it has shut down. Listing the tests needs neither.
int main (int argc, char** argv)
{
    std::string home = "/tmp/pallastra-window-home-XXXXXX";
    if (::mkdtemp (home.data()) == nullptr)
        return 2;
    ::setenv ("HOME", home.c_str(), 1);

    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string (argv[i]).rfind ("--gtest_list_tests", 0) == 0;
    if (! listing)
        pallastra::host::VirtualDisplay::start();

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    pallastra::host::VirtualDisplay::stop();
    juce::File (home).deleteRecursively();
    return result;
}
