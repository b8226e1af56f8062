#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Where everything of the plug-in window sits, in design pixels. The editor scales these by
// one factor; the skin generator in tools/ draws the wells and captions at the same places,
// so controls and artwork cannot drift apart.
namespace pallastra::layout
{
struct DesignRect
{
    int x, y, width, height;
};

inline constexpr int baseWidth = 1126;
inline constexpr int baseHeight = 633;
inline constexpr int expandedWidth = 1380;
inline constexpr int expandedHeight = 820;

inline constexpr int minimumWidth = baseWidth / 2;    // 563
inline constexpr int minimumHeight = baseHeight / 2;  // 316, not 316.5
inline constexpr int maximumWidth = baseWidth * 4;
inline constexpr int maximumHeight = baseHeight * 4;

inline constexpr DesignRect canvas { 308, 137, 512, 361 };

inline constexpr DesignRect partialDecayKnob { 130, 131, 45, 45 };
inline constexpr DesignRect stereoSpreadKnob { 203, 131, 45, 45 };
inline constexpr DesignRect analognessKnob { 130, 212, 45, 45 };
inline constexpr DesignRect noiseKnob { 203, 212, 45, 45 };
inline constexpr DesignRect brushSizeKnob { 872, 131, 45, 45 };
inline constexpr DesignRect brushIntensityKnob { 946, 131, 45, 45 };
inline constexpr DesignRect glissandoKnob { 872, 262, 45, 45 };

inline constexpr DesignRect attackSlider { 125, 292, 25, 100 };
inline constexpr DesignRect decaySlider { 164, 292, 25, 100 };
inline constexpr DesignRect sustainSlider { 204, 292, 25, 100 };
inline constexpr DesignRect releaseSlider { 243, 292, 25, 100 };

inline constexpr DesignRect partialWeightSlider { 132, 435, 123, 25 };
inline constexpr DesignRect animSpeedSlider { 304, 525, 517, 25 };
inline constexpr DesignRect masterGainSlider { 868, 521, 136, 25 };

inline constexpr DesignRect clearButton { 870, 204, 50, 32 };
inline constexpr DesignRect undoButton { 948, 204, 50, 32 };
inline constexpr DesignRect monoToggle { 948, 271, 50, 32 };
inline constexpr DesignRect generatePatternButton { 869, 409, 50, 32 };
inline constexpr DesignRect generatePartialsButton { 948, 409, 50, 32 };
inline constexpr DesignRect resetGainsButton { 852, 470, 50, 32 };
inline constexpr DesignRect lfoWindowToggle { 910, 470, 50, 32 };
inline constexpr DesignRect expandToggle { 969, 470, 50, 32 };

// The column of small buttons at the right edge moves with the window's right edge.
inline constexpr int rightColumnX = 1084;
inline constexpr int rightColumnXExpanded = 1338;
inline constexpr DesignRect helpButton { rightColumnX, 8, 32, 32 };
inline constexpr DesignRect midiLearnButton { rightColumnX, 44, 32, 32 };
inline constexpr DesignRect voicesButton { rightColumnX, 80, 32, 32 };

inline constexpr std::array<DesignRect, 4> harmonicModeButtons { { { 864, 349, 22, 22 },
                                                                   { 907, 349, 22, 22 },
                                                                   { 949, 349, 22, 22 },
                                                                   { 991, 349, 22, 22 } } };

// The brush's erase switch under its caption, above the screen's right edge.
inline constexpr DesignRect drawEraseToggle { 798, 94, 22, 22 };
inline constexpr DesignRect drawEraseCaption { 700, 80, 120, 10 };
inline constexpr int drawEraseCaptionFontHeight = 8;

inline constexpr DesignRect logo { 526, 79, 75, 34 };
inline constexpr DesignRect presetDisplay { 110, 516, 108, 30 };

inline constexpr DesignRect partialEditor { 111, 632, 980, 150 };
inline constexpr DesignRect filterEditor { 1094, 107, 165, 288 };
inline constexpr DesignRect effectsEditor { 1094, 477, 165, 256 };

inline constexpr int resizeCornerSize = 16;

// A design value at scale s: truncated toward zero, each coordinate on its own.
inline int scaled (int v, float s) noexcept { return static_cast<int> (static_cast<float> (v) * s); }

inline juce::Rectangle<int> scaled (DesignRect r, float s) noexcept
{
    return { scaled (r.x, s), scaled (r.y, s), scaled (r.width, s), scaled (r.height, s) };
}

inline juce::Rectangle<int> toRectangle (DesignRect r) noexcept { return { r.x, r.y, r.width, r.height }; }

// The inner layouts of the expanded panels and the LFO window, as those components place their
// faders when given their design sizes; the skins draw their wells from these.
namespace panels
{
    inline constexpr int partialCount = 32;

    // Partial mixer fader i at scale s (panel width / 980).
    inline juce::Rectangle<int> partialFader (int i, float s) noexcept
    {
        const float step = 28.2305f * s;
        const float offset = 2.35f * s;
        return { static_cast<int> (static_cast<float> (i) * step + offset), 0, static_cast<int> (25.0f * s),
                 static_cast<int> (86.0f * s) };
    }

    // Filter panel faders (row 0: cutoff, resonance, env amount, velocity; row 1: A, D, S, R)
    // and its click area, at a = panel width / 165.
    inline juce::Rectangle<int> filterFader (int row, int column, float a) noexcept
    {
        const std::array<float, 4> xs { 9.0f * a - 2.0f * a, 9.0f * a + 41.0f * a, 2.0f * 41.0f * a + 9.0f * a + a,
                                        3.0f * 41.0f * a + 9.0f * a + 2.0f * a };
        const auto x = static_cast<int> (xs[static_cast<size_t> (column)]);
        const auto w = static_cast<int> (25.0f * a);
        if (row == 0)
            return { x, static_cast<int> (6.300003f * a), w, static_cast<int> (83.7f * a) };
        return { x, static_cast<int> (129.0f * a), w, static_cast<int> (83.0f * a) };
    }

    inline juce::Rectangle<int> filterClickArea (float a) noexcept
    {
        return { static_cast<int> (29.0f * a), static_cast<int> (250.0f * a), static_cast<int> (108.0f * a),
                 static_cast<int> (29.0f * a) };
    }

    // Effects panel faders (row 0: delay time, feedback, mix; row 1: reverb size, time, mix)
    // at a = panel height / 256.
    inline juce::Rectangle<int> effectsFader (int row, int column, float a) noexcept
    {
        const std::array<float, 3> xs { 9.0f * a - a, 9.0f * a + 63.0f * a - a, 2.0f * 63.0f * a + 9.0f * a };
        const auto x = static_cast<int> (xs[static_cast<size_t> (column)]);
        const auto w = static_cast<int> (25.0f * a);
        if (row == 0)
            return { x, static_cast<int> (2.0f * a), w, static_cast<int> (85.0f * a) };
        return { x, static_cast<int> (163.0f * a), w, static_cast<int> (83.0f * a) };
    }

    // The LFO and arpeggiator window's design (its picture is one pixel narrower).
    inline constexpr int lfoPanelWidth = 744;
    inline constexpr int lfoPanelHeight = 511;
    inline constexpr int lfoPanelImageWidth = 743;

    inline constexpr DesignRect lfoWaveDisplay { 145, 242, 106, 28 };
    inline constexpr DesignRect lfoSpeedKnob { 153, 105, 90, 90 };
    inline constexpr DesignRect lfoSyncButton { 297, 163, 22, 22 };
    inline constexpr std::array<DesignRect, 4> lfoAmountSliders { { { 73, 338, 25, 110 },
                                                                    { 148, 338, 25, 110 },
                                                                    { 224, 338, 25, 110 },
                                                                    { 299, 338, 25, 110 } } };
    inline constexpr DesignRect arpOnButton { 646, 97, 22, 22 };
    inline constexpr DesignRect arpPatternDisplay { 496, 242, 106, 28 };
    inline constexpr DesignRect arpSpeedKnob { 502, 105, 90, 90 };
    inline constexpr DesignRect arpSyncButton { 646, 163, 22, 22 };
    inline constexpr std::array<DesignRect, 4> arpSliders { { { 425, 338, 25, 110 },
                                                              { 500, 338, 25, 110 },
                                                              { 576, 338, 25, 110 },
                                                              { 651, 338, 25, 110 } } };
}  // namespace panels
}  // namespace pallastra::layout
