#include "Renderer.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc > 1 && std::string (argv[1]) == "render")
    {
        juce::StringArray args;
        for (int i = 2; i < argc; ++i)
            args.add (argv[i]);
        return pallastra::host::runRenderer (args);
    }

    // The plug-in keeps its user presets under the home folder: the tests bring their own.
    std::string home = "/tmp/pallastra-host-home-XXXXXX";
    if (::mkdtemp (home.data()) == nullptr)
        return 2;
    ::setenv ("HOME", home.c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    juce::File (home).deleteRecursively();
    return result;
}
