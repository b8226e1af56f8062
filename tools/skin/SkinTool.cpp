// Draws every image of the plug-in's skin into a resources folder:
//   pallastra_skin <resources folder> [font file]
// The font (built by tools/font/make_font.py) is read from the folder unless given; the
// captions are set in it, so the skin and the displays share one typeface.

#include "SkinImages.h"
#include "SkinPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <resources folder> [font file]\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto fontFile = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                   : folder.getChildFile ("PressStart2P-Regular.ttf");

    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData))
    {
        std::fprintf (stderr, "cannot read the font %s\n", fontFile.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::fprintf (stderr, "the font %s does not load\n", fontFile.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto write = [&folder] (const juce::Image& image, const char* name) {
        skin::writePng (image, folder.getChildFile (name));
        std::printf ("wrote %s (%d x %d)\n", name, image.getWidth(), image.getHeight());
    };

    write (skin::knobStrip (75, 128), "knob_strip_vertical.png");
    write (skin::verticalThumb (50), "slider.png");
    write (skin::horizontalThumb (50), "HSlider.png");
    write (skin::button (96, 60, false), "buttonup.png");
    write (skin::button (96, 60, true), "buttondown.png");
    write (skin::smallButton (46, false), "buttonsmallup.png");
    write (skin::smallButton (46, true), "buttonsmalldown.png");
    write (skin::background (typeface), "background.png");
    write (skin::expandedBackground (typeface), "background_expanded.png");
    write (skin::glassOverlay(), "glass_overlay.png");
    write (skin::lfoPanel (typeface), "lfo_panel.png");
    return 0;
}
