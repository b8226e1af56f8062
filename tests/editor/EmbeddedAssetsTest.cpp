/*
 * Checks the images, logo and font built into the program, looked up by resource names such as
 * knob_strip_vertical_png. The tests need no editor and share no state. An unknown image name
 * gives a null image, while the parsed logo and the typeface are checked with ASSERT_NE because
 * the lines after them use the pointer. The font test compares glyph outlines with the box drawn
 * for a missing character.
 */
#include "editor/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
namespace res = pallastra::resources;

TEST (EmbeddedAssets, SkinImagesHaveTheSizesTheWindowIsDesignedFor)
{
    const std::vector<std::tuple<const char*, int, int>> images {
        { "background_png", 1126, 633 },
        { "background_expanded_png", 1380, 820 },
        { "glass_overlay_png", 1126, 633 },
        { "lfo_panel_png", 743, 511 },
        { "knob_strip_vertical_png", 75, 9600 },
    };
    for (const auto& [name, w, h] : images)
    {
        const auto image = res::image (name);
        EXPECT_EQ (image.getWidth(), w) << name;
        EXPECT_EQ (image.getHeight(), h) << name;
    }

    // The expanded skin lets the normal one show through its top-left, and covers the rest.
    const auto expanded = res::image ("background_expanded_png");
    // The normal skin is 1126 x 633, so (500, 300) lies inside it, (1200, 300) to its right and
    // (500, 700) below it.
    EXPECT_EQ (expanded.getPixelAt (500, 300).getAlpha(), 0);
    EXPECT_EQ (expanded.getPixelAt (1200, 300).getAlpha(), 255);
    EXPECT_EQ (expanded.getPixelAt (500, 700).getAlpha(), 255);
    EXPECT_TRUE (res::image ("no_such_png").isNull());
}

TEST (EmbeddedAssets, LogoIsPlainSvgWhoseTintedPartsAreOpaqueBlack)
{
    const auto svg = res::text ("bwk_logo_svg");
    const auto xml = juce::parseXML (svg);
    ASSERT_NE (xml, nullptr);
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    EXPECT_TRUE (svg.contains ("fill=\"#000000\""));
    // replaceColour() returns true if it changed something and matches the exact colour, alpha
    // included, so black parts that are not fully opaque would fail here.
    EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xFF999690)));
}

TEST (EmbeddedAssets, PixelFontCoversAsciiAndLatin1AndShowsABoxForTheRest)
{
    const auto typeface = res::typeface ("PressStart2PRegular_ttf");
    ASSERT_NE (typeface, nullptr);
    const auto font = juce::Font (typeface).withHeight (8.0f);

    // At height 8 one font pixel is one screen pixel: whole-pixel advances.
    EXPECT_EQ (font.getStringWidthFloat ("A"), 6.0f);
    EXPECT_EQ (font.getStringWidthFloat ("I"), 4.0f);

    const auto outline = [&typeface] (juce::juce_wchar c) {
        juce::Path path;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        // If the typeface returns no glyph, the path stays empty and the isEmpty() checks below
        // catch it.
        if (! glyphs.isEmpty())
            typeface->getOutlineForGlyph (glyphs[0], path);
        return path;
    };

    const auto box = outline (0x4E00);  // a character the font does not have
    EXPECT_FALSE (box.isEmpty());
    // Two unrelated missing characters give the same bounds, so the box is a shared fallback and
    // not a glyph for 0x4E00.
    EXPECT_EQ (box.getBounds(), outline (0x2603).getBounds());

    for (juce::juce_wchar c = 0x21; c < 0x7F; ++c)
        EXPECT_FALSE (outline (c).isEmpty() || outline (c) == box) << static_cast<int> (c);
    for (juce::juce_wchar c = 0xA1; c <= 0xFF; ++c)
    {
        if (c == 0xAD)
            continue;  // soft hyphen: shown as a hyphen
        const auto glyph = outline (c);
        EXPECT_FALSE (glyph.isEmpty()) << static_cast<int> (c);
        EXPECT_FALSE (glyph == box) << "U+" << juce::String::toHexString (static_cast<int> (c));
    }

    // Accented capitals reach above the plain ones.
    EXPECT_LT (outline (0xC9).getBounds().getY(), outline ('E').getBounds().getY());
}
}  // namespace
