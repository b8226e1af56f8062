#pragma once

#include "CustomLookAndFeel.h"
#include "EditorSizeConstrainer.h"
#include "EraseToggleLook.h"
#include "PresetMenu.h"
#include "SpectrogramComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class HalvornAudioProcessor;

// The plug-in window: the skin, the main panel's controls and their parameter attachments, the
// glowing displays, and the timer and change listener that keep it in step with the processor.
//
// Its code is split by concern: PluginEditor.cpp (construction, destruction, painting),
// EditorLayoutPass.cpp (resized), EditorControls.cpp (control callbacks and mouse presses),
// KnobMenus.cpp (the knobs' right-click menus), EditorSync.cpp (timer and change broadcasts),
// PresetMenu.cpp, SavePresetDialog.cpp and PresetPacks.cpp (the preset menu and its actions).
class HalvornAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer,
                                    public juce::ChangeListener
{
public:
    // The LFO and arpeggiator window and its content (ToolWindow.h), the quick guide
    // (HelpPanel.h) and the expanded window's panels (ExpandedPanels.h).
    class FloatingToolWindow;
    class LFOEditorPopupComponent;
    class ClickableTextDisplay;
    class HelpComponent;
    class PartialEditorComponent;
    class FilterEditorComponent;
    class EffectsEditorComponent;
    class SpectrogramRenderer;  // draws the canvas's picture on a thread of its own
    class SavePresetDialog;     // the content of the save box (SavePresetDialog.h)

    explicit HalvornAudioProcessorEditor (HalvornAudioProcessor&);
    ~HalvornAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The parameter a slider of this window controls, or an empty string (used for the MIDI-learn
    // outline, so the mapping is fixed per slider).
    juce::String getParameterIDForSlider (const juce::Slider*) const;

    // The knobs' right-click menus; each item carries its own action.
    juce::PopupMenu createBrushTargetMenu();
    juce::PopupMenu createNoiseModeMenu();

    //==========================================================================
    // Presets (PresetMenu.cpp, SavePresetDialog.cpp, PresetPacks.cpp). The menu is built apart
    // from showing it, and its result is answered by presetMenuItemChosen, so both work without
    // a display. Every answer that arrives later (menu, confirmations, save box, file chooser)
    // holds a safe pointer to this window and does nothing once it is gone.
    void showPresetMenu();
    // The preset display on the screen, at whatever size the window has: where the menu opens
    // and where the save box points.
    juce::Rectangle<int> presetDisplayScreenArea() const;
    pallastra::presetmenu::Menu createPresetMenu() const;
    std::function<void (int)> presetMenuResultCallback (pallastra::presetmenu::Choices shown);
    void presetMenuItemChosen (int itemId, const pallastra::presetmenu::Choices& shown);

    // The click of savePresetButton: the save box, pointing at the preset display.
    void savePresetFlow();
    std::unique_ptr<SavePresetDialog> createSavePresetDialog();
    // Saves the current sound as a user preset (name and category trimmed); false when they are
    // refused with a message, and the box stays open.
    bool saveUserPreset (const juce::String& typedName, const juce::String& typedCategory);

    // Opens the pack chooser; its result goes to importPresetPack.
    void choosePresetPack();
    void importPresetPack (const juce::File& pack);

    // After the user confirmed: deletes the user preset of that name, or every user preset of
    // that category, under the audio callback lock; then rescans and broadcasts a change.
    void deleteUserPreset (const juce::String& name);
    void deleteUserCategory (const juce::String& category);

    //==========================================================================
    // Fields the canvas and its renderer read through pointers. The renderer thread reads the two
    // atomics; everything else is message-thread only.
    int drawTarget = 0;  // 0 paints the partial grid, 1 the noise grid
    const int baseWidth = pallastra::layout::baseWidth;
    const int baseHeight = pallastra::layout::baseHeight;
    const int expandedWidth = pallastra::layout::expandedWidth;
    const int expandedHeight = pallastra::layout::expandedHeight;
    std::atomic<float> analogAmount { 0.1f };
    bool eraseMode = false;
    float brushSize = 1.0f;
    float brushIntensity = 1.0f;
    float noiseAmount = 0.0f;
    std::atomic<float> noiseDisplayScale { 1.0f };

    std::unique_ptr<SpectrogramComponent> spectrogramComponent;

    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    pallastra::EditorSizeConstrainer sizeConstrainer;
    const juce::Rectangle<int> baseDesignBounds { 0, 0, pallastra::layout::baseWidth, pallastra::layout::baseHeight };
    const juce::Rectangle<int> expandedDesignBounds { 0, 0, pallastra::layout::expandedWidth,
                                                      pallastra::layout::expandedHeight };

    HalvornAudioProcessor& processorRef;

    // Declared before every control, so it outlives all of them.
    CustomLookAndFeel customLookAndFeel;
    EraseToggleLook eraseToggleLook;

    bool isExpanded = false;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> masterGainAttachment, brushSizeAttachment, brushIntensityAttachment,
        partialWeightAttachment, stereoSpreadAttachment, animSpeedAttachment, attackAttachment, decayAttachment,
        sustainAttachment, releaseAttachment, partialDecayAttachment, analognessAttachment, glissandoAttachment;
    std::unique_ptr<ButtonAttachment> monoAttachment;

    juce::Slider attackSlider, decaySlider, sustainSlider, releaseSlider, partialDecayKnob, analognessKnob, noiseKnob,
        masterGainSlider, brushSizeKnob, brushIntensityKnob, partialWeightSlider, stereoSpreadKnob, animSpeedSlider,
        glissandoKnob;

    juce::Font displayFont;

    juce::TextButton helpButton;
    juce::ToggleButton midiLearnButton;
    juce::TextButton voicesButton;
    std::unique_ptr<juce::Label> voicesLabel;
    juce::ToggleButton drawEraseToggle;
    juce::Label drawEraseLabel { {}, "Draw or Erase:" };
    juce::ToggleButton monoToggle;
    juce::TextButton generatePartialsButton, generatePatternButton, clearButton, undoButton;
    std::unique_ptr<juce::FileChooser> presetFileChooser;
    juce::TextButton savePresetButton;
    std::array<juce::ToggleButton, 4> harmonicModeButtons;
    juce::TextButton resetGainsButton;
    juce::ToggleButton lfoWindowToggle, expandToggle;

    // The open LFO and arpeggiator window, or null; the window clears this when it closes.
    FloatingToolWindow* lfoToolWindow = nullptr;

    juce::Rectangle<int> presetDisplayBounds;
    juce::Image backgroundImage;
    juce::Image glassOverlayImage;
    juce::String midiLearnHighlightId;

    std::unique_ptr<SpectrogramRenderer> spectrogramRenderer;

    juce::String presetDisplayText { "Blank Preset" };
    juce::Rectangle<int> canvasBounds;

    // The panels of the expanded window, created hidden with the window.
    std::unique_ptr<PartialEditorComponent> partialEditor;
    std::unique_ptr<FilterEditorComponent> filterEditor;
    std::unique_ptr<EffectsEditorComponent> effectsEditor;

    juce::Image expandedBackgroundImage;
    std::unique_ptr<juce::Drawable> logoDrawable;
    juce::Rectangle<int> logoBounds;

private:
    // Construction, in the order the steps depend on each other.
    void loadSkin();
    void setUpSliders();
    void setUpButtons();
    void setUpSizing();

    // Control behaviour.
    void setParameter (const juce::String& parameterID, float plainValue);
    bool noiseDrivesSpectrogramNoise() const;
    void noiseKnobChanged();
    void randomisePartialGains();
    void resetPartialGains();
    void stepVoiceCount();
    void midiLearnButtonChanged();
    void setMidiLearnArmed (bool on);
    void toggleExpanded();
    void repaintCanvas();
    void showHelp();         // HelpPanel.cpp
    void toggleLfoWindow();  // ToolWindow.cpp

    // Preset menu steps (PresetMenu.cpp).
    void loadUserPreset (const juce::String& name);
    void confirmPresetDeletion (const juce::String& name);
    void confirmCategoryDeletion (const juce::String& category);
    bool deleteUserPresetFile (const juce::String& name);
    void rescanUserPresetsAndAnnounce();

    // Timer steps.
    void followDelayTempoSync();
    void mirrorLamp (juce::Component&, bool on);
    static void mirrorToggle (juce::Button&, bool on);
    void followNoiseKnob();
    void followMidiLearn();
    void followVoiceCount();

    // Change-broadcast steps.
    void rereadSliders();
    void rereadHarmonicMode();
    void rereadPanels();

    void updateScaledSkin();
    void drawGlowDisplay (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, float scale) const;
    // The black, scan-lined display with glowing text that the displays of both windows share.
    static void paintGlowText (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font,
                               float textHeight, float haloHeight);
    void drawBaseWaveformLabel (juce::Graphics&, float scale) const;
    void drawFilterTypeDisplay (juce::Graphics&, float scale) const;
    float currentScale() const;

    // The skin drawn once at the window's present size, so a repaint copies pixels instead of
    // resampling the design-size images (at twice the size that is most of a repaint's time).
    struct ScaledSkin
    {
        juce::Image background;  // background (and expanded skin) over the whole window
        juce::Image glass;       // the part of the glass overlay that is not transparent
        juce::Point<int> glassOrigin;
        juce::Rectangle<int> size;
        bool expanded = false;
    } scaledSkin;
    juce::Rectangle<int> glassContent;  // in glass image pixels

    // The MIDI-learn toggle state this editor last acted on; hover and press changes of the
    // button report the same state and must not re-arm learning.
    bool midiLearnArmedByButton = false;
    // Between a drag start and a drag end on the noise knob; the timer leaves a held knob alone.
    bool noiseKnobHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvornAudioProcessorEditor)
};
