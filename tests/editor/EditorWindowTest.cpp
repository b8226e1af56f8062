/*
 * Checks the editor's geometry: its opening state, the scaling of each laid-out control, the
 * limits on resizing, and the switch between the normal and expanded window. One factor, the
 * window width divided by the design width of 1126, drives the layout in the normal window. A size
 * is set first, then read back, because the editor may correct it, and only then are the bounds
 * compared. The last test draws the window in three sizes and saves the pictures.
 */
#include "helpers/EditorFixture.h"
#include "helpers/ImageFixtures.h"

#include "editor/EditorLayout.h"

namespace
{
using pallastra::Param;
namespace layout = pallastra::layout;

class EditorWindow : public pallastra::test::EditorFixture
{
protected:
    // Compares the controls with their design rectangles at factor s. The window must already have
    // been resized to match s; context goes into the failure message so that the width at fault
    // can be seen.
    void expectLaidOutAt (float s, const char* context)
    {
        // The expected bounds come from layout::scaled itself, so this shows that each control
        // uses the right rectangle but not that the rounding is right. The literal rectangles in
        // the scaling test cover that.
        const auto scaled = [s] (layout::DesignRect r) { return layout::scaled (r, s); };
        const std::vector<std::pair<juce::Component*, layout::DesignRect>> children {
            { &editor->partialDecayKnob, layout::partialDecayKnob },
            { &editor->stereoSpreadKnob, layout::stereoSpreadKnob },
            { &editor->analognessKnob, layout::analognessKnob },
            { &editor->noiseKnob, layout::noiseKnob },
            { &editor->brushSizeKnob, layout::brushSizeKnob },
            { &editor->brushIntensityKnob, layout::brushIntensityKnob },
            { &editor->glissandoKnob, layout::glissandoKnob },
            { &editor->attackSlider, layout::attackSlider },
            { &editor->decaySlider, layout::decaySlider },
            { &editor->sustainSlider, layout::sustainSlider },
            { &editor->releaseSlider, layout::releaseSlider },
            { &editor->partialWeightSlider, layout::partialWeightSlider },
            { &editor->animSpeedSlider, layout::animSpeedSlider },
            { &editor->masterGainSlider, layout::masterGainSlider },
            { &editor->clearButton, layout::clearButton },
            { &editor->undoButton, layout::undoButton },
            { &editor->monoToggle, layout::monoToggle },
            { &editor->generatePatternButton, layout::generatePatternButton },
            { &editor->generatePartialsButton, layout::generatePartialsButton },
            { &editor->resetGainsButton, layout::resetGainsButton },
            { &editor->lfoWindowToggle, layout::lfoWindowToggle },
            { &editor->expandToggle, layout::expandToggle },
            { &editor->helpButton, layout::helpButton },
            { &editor->midiLearnButton, layout::midiLearnButton },
            { &editor->voicesButton, layout::voicesButton },
            { editor->spectrogramComponent.get(), layout::canvas },
            { &editor->drawEraseToggle, layout::drawEraseToggle },
            { &editor->drawEraseLabel, layout::drawEraseCaption },
        };
        for (const auto& [child, design] : children)
            EXPECT_EQ (child->getBounds(), scaled (design)) << context << ": " << child->getComponentID() << " at " << design.x << ","
                                                            << design.y;

        for (size_t i = 0; i < editor->harmonicModeButtons.size(); ++i)
            EXPECT_EQ (editor->harmonicModeButtons[i].getBounds(), scaled (layout::harmonicModeButtons[i])) << context;

        EXPECT_EQ (editor->canvasBounds, scaled (layout::canvas)) << context;
        EXPECT_EQ (editor->logoBounds, scaled (layout::logo)) << context;
        EXPECT_EQ (editor->presetDisplayBounds, scaled (layout::presetDisplay)) << context;

        // The label has no design rectangle and hangs from the voices button instead, overlapping
        // its lower edge. At s = 1 it starts 2 pixels above the button's bottom and is 14 high; at
        // s = 2 these become 4 and 28.
        const auto v = editor->voicesButton.getBounds();
        EXPECT_EQ (editor->voicesLabel->getBounds(),
                   juce::Rectangle<int> (v.getX(), v.getBottom() - layout::scaled (2, s), v.getWidth(), layout::scaled (14, s)))
            << context;
        // The corner grip keeps its 16 pixels at every scale, measured from the current right and
        // bottom edges.
        EXPECT_EQ (editor->resizeCorner->getBounds(), juce::Rectangle<int> (editor->getWidth() - 16, editor->getHeight() - 16, 16, 16))
            << context;
    }
};

TEST_F (EditorWindow, OpensAtItsDesignSizeShowingTheCurrentState)
{
    EXPECT_EQ (editor->getWidth(), 1126);
    EXPECT_EQ (editor->getHeight(), 633);
    EXPECT_FALSE (editor->isExpanded);
    EXPECT_EQ (editor->presetDisplayText, "Blank Preset");
    EXPECT_FLOAT_EQ (editor->brushSize, raw (Param::brushSize));
    EXPECT_FALSE (editor->isOpaque());

    for (size_t i = 0; i < editor->harmonicModeButtons.size(); ++i)
        EXPECT_EQ (editor->harmonicModeButtons[i].getToggleState(), i == 0) << i;

    // The identifiers the look-and-feel recognises are component IDs, names stay empty.
    for (auto* fader : { &editor->attackSlider, &editor->decaySlider, &editor->sustainSlider, &editor->releaseSlider })
    {
        EXPECT_EQ (fader->getComponentID(), "adsr_slider");
        EXPECT_TRUE (fader->getName().isEmpty());
    }
    EXPECT_EQ (editor->midiLearnButton.getComponentID(), "midi_learn_button");
    EXPECT_EQ (editor->voicesButton.getComponentID(), "midi_learn_button");
    for (auto& button : editor->harmonicModeButtons)
        EXPECT_EQ (button.getComponentID(), "small_button");

    // Knob settings, and the control that is never given a place.
    EXPECT_EQ (editor->noiseKnob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // Angles are in radians. The start lies just short of a full turn, and the sweep to the end is
    // about 4.974, or 285 degrees.
    EXPECT_FLOAT_EQ (editor->noiseKnob.getRotaryParameters().startAngleRadians, 6.0651913f);
    EXPECT_FLOAT_EQ (editor->noiseKnob.getRotaryParameters().endAngleRadians, 11.039381f);
    EXPECT_TRUE (editor->savePresetButton.getBounds().isEmpty());
    // The erase switch has a place, under its caption in the pixel font.
    EXPECT_EQ (editor->drawEraseLabel.getText(), "Draw or Erase:");
    EXPECT_EQ (editor->drawEraseLabel.getFont().getTypefacePtr(), editor->displayFont.getTypefacePtr());
    EXPECT_LT (editor->drawEraseLabel.getBottom(), editor->drawEraseToggle.getY());
    EXPECT_EQ (editor->drawEraseLabel.getRight(), editor->drawEraseToggle.getRight());

    EXPECT_NE (editor->logoDrawable, nullptr);
    EXPECT_TRUE (editor->backgroundImage.isValid());
    EXPECT_TRUE (editor->glassOverlayImage.isValid());
    EXPECT_TRUE (editor->expandedBackgroundImage.isValid());
    // A font that failed to load would fall back to the default typeface, so differing names show
    // that the embedded one is in use.
    EXPECT_NE (editor->displayFont.getTypefacePtr()->getName(), juce::Font().getTypefacePtr()->getName());
}

TEST_F (EditorWindow, ScalesEveryDesignRectangleByOneTruncatedFactor)
{
    // Widths for s = 0.5, 0.75, 1, 2 and 4 (845 / 1126 is just above 0.75).
    for (const auto width : { 563, 845, 1126, 2252, 4504 })
    {
        // The height follows the design ratio, so the editor has no reason to correct the size:
        // 845 gives 475.03, rounded to 475.
        editor->setSize (width, juce::roundToInt (width / (1126.0 / 633.0)));
        const auto s = static_cast<float> (editor->getWidth()) / 1126.0f;
        expectLaidOutAt (s, juce::String (width).toRawUTF8());
    }

    // Pinned from the design: the smallest and largest windows, and truncation at 0.75.
    editor->setSize (563, 316);
    // The bounds at four times the size, below, come from 308, 137, 512 and 361. Halved, 137 and
    // 361 give 68.5 and 180.5, which are cut to 68 and 180 rather than rounded up.
    EXPECT_EQ (editor->canvasBounds, juce::Rectangle<int> (154, 68, 256, 180));
    EXPECT_EQ (editor->partialDecayKnob.getBounds().getWidth(), 22);
    EXPECT_EQ (editor->helpButton.getX(), 542);
    editor->setSize (4504, 2532);
    EXPECT_EQ (editor->canvasBounds, juce::Rectangle<int> (1232, 548, 2048, 1444));
    editor->setSize (845, 475);
    EXPECT_EQ (editor->partialDecayKnob.getBounds(), juce::Rectangle<int> (97, 98, 33, 33));
}

TEST_F (EditorWindow, CorrectsSizesOffTheRatioAndOutsideTheLimits)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The height is worked out from the width: 1400 * 633 / 1126 is 787.03, so 787. The two cases
    // one pixel off the ratio must come back unchanged, or a host that rounds differently would
    // keep having its size overridden.
    const Case cases[] = {
        { 1400, 633, 1400, 787 },    // the width is kept, the height follows the ratio
        { 5000, 3000, 4504, 2532 },  // at most four times the design size
        { 100, 100, 563, 316 },      // at least half of it
        { 1127, 633, 1127, 633 },    // within a pixel of the ratio: a host's rounding is accepted
        { 1126, 634, 1126, 634 },
        { 1126, 700, 1126, 633 },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width << "x" << c.height;
    }

    // The plug-in wrapper asks the editor's constrainer; it must carry the ratio and limits.
    auto* constrainer = editor->getConstrainer();
    // Stops the test here on a mismatch, as the lines below use the pointer.
    ASSERT_EQ (constrainer, &editor->sizeConstrainer);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1126.0 / 633.0, 1e-12);
    EXPECT_EQ (constrainer->getMinimumWidth(), 563);
    // Half of 633 is 316.5, and the limit is the truncated 316, the same height the smallest
    // window gets above.
    EXPECT_EQ (constrainer->getMinimumHeight(), 316);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4504);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2532);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorWindow, ExpandsAndCollapsesToTheDesignSizeOfEachState)
{
    editor->setSize (2252, 1266);  // zoomed: expanding discards the zoom
    editor->expandToggle.onClick();
    EXPECT_TRUE (editor->isExpanded);
    EXPECT_EQ (editor->getBounds().getWidth(), 1380);
    EXPECT_EQ (editor->getBounds().getHeight(), 820);
    // The ratio has to change with the state, from about 1.779 to 1.683, or later resizing would
    // force the expanded window into the normal shape.
    EXPECT_NEAR (editor->getConstrainer()->getFixedAspectRatio(), 1380.0 / 820.0, 1e-12);
    // The help button keeps its distance from the right edge: 1380 - 1338 and 1126 - 1084 are both
    // 42.
    EXPECT_EQ (editor->helpButton.getX(), 1338);
    // The normal controls keep their design places; only the window grew.
    EXPECT_EQ (editor->canvasBounds, layout::toRectangle (layout::canvas));
    EXPECT_EQ (editor->masterGainSlider.getBounds(), layout::toRectangle (layout::masterGainSlider));

    editor->timerCallback();
    EXPECT_TRUE (editor->expandToggle.getToggleState());

    // The expanded window's own limits: the height binds first at the top.
    editor->setSize (5000, 3000);
    // A width of 4504 would need a height of 2676, over the limit of 2532, so the height is capped
    // and the width follows: 2532 * 1380 / 820 is 4261.17, cut to 4261.
    EXPECT_EQ (editor->getHeight(), 2532);
    EXPECT_EQ (editor->getWidth(), 4261);

    // Collapsing starts from the largest expanded size, which shows that this direction also
    // returns to the design size instead of carrying the zoom over.
    editor->expandToggle.onClick();
    EXPECT_FALSE (editor->isExpanded);
    EXPECT_EQ (editor->getWidth(), 1126);
    EXPECT_EQ (editor->getHeight(), 633);
    EXPECT_EQ (editor->helpButton.getX(), 1084);
    editor->timerCallback();
    EXPECT_FALSE (editor->expandToggle.getToggleState());
}

// Pictures of the window for review, written next to the build's test results.
TEST_F (EditorWindow, WritesSnapshotsForReview)
{
    // The build has to define this folder as a macro. The test stops if it cannot be created,
    // since no picture could be written.
    const juce::File folder (PALLASTRA_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    // The checks inside are EXPECT and not ASSERT, because a fatal assertion returns without a
    // value and cannot be used in a lambda that returns an image.
    const auto snapshot = [this, &folder] (const char* name) -> juce::Image {
        // A tick first, so the picture shows the parameters as they are now and not as they were
        // at the last refresh.
        editor->timerCallback();
        // A scale of 1.0 gives one image pixel per window unit, which the size checks below rely
        // on.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), editor->getWidth());
        EXPECT_EQ (image.getHeight(), editor->getHeight());
        EXPECT_TRUE (pallastra::test::images::writePng (folder.getChildFile (name), image));
        return image;
    };

    // A little state, so lamps, lit knobs and the displays show.
    hostSets (Param::noiseMode, 1.0f);
    hostSets (Param::noiseSpectrogram, 0.7f);
    hostSets (Param::partialDecay, 0.6f);
    hostSets (Param::baseWaveform, 1.0f);
    editor->midiLearnButton.setToggleState (true, juce::sendNotificationSync);
    // Touched while learning is armed, so the tick inside snapshot marks this slider as the
    // target.
    editor->attackSlider.onDragStart();

    const auto normal = snapshot ("editor-1126x633.png");
    // The skin covers the window: no black band anywhere along the edges.
    EXPECT_NE (normal.getPixelAt (563, 629), juce::Colours::black);
    EXPECT_NE (normal.getPixelAt (1122, 300), juce::Colours::black);

    editor->setSize (563, 316);
    snapshot ("editor-563x316.png");

    editor->setSize (1126, 633);
    editor->expandToggle.onClick();
    snapshot ("editor-1380x820.png");
}
}  // namespace
