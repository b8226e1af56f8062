#pragma once

#include "RenderImageExchange.h"
#include "engine/SpectrogramBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

class HalvornAudioProcessor;

// The instrument's screen: the area of the window the user paints the sound on. It draws no
// grid itself; the renderer thread draws both grids into the render images and the canvas
// composes the newest one with a vignette, a soft glow, film grain and the play line.
//
// A left-button stroke writes cells of the processor's grids under the grid lock and refreshes
// every voice; a right click opens a menu of sound settings; files dropped on it fill the grids
// (SpectrogramComponent.cpp: brush, menu and picture; CanvasDrops.cpp: the drops).
class SpectrogramComponent : public juce::Component,
                             public juce::FileDragAndDropTarget
{
public:
    // The pointers are not owned: the editor and the processor outlive the canvas.
    SpectrogramComponent (HalvornAudioProcessor& processor, SpectrogramBuffer& buffer, const std::atomic<int>* animationFrame,
                          const bool* eraseMode, const float* brushSize, const float* brushIntensity,
                          const std::atomic<float>* manualPartialGains, const std::atomic<float>* analogAmount, const float* noiseAmount,
                          const int* drawTarget, const std::atomic<float>* noiseDisplayScale);
    ~SpectrogramComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Rebuilds the ring cursor when the brush size changed.
    void updateCursor();

    // The right-click menu; the "Performance Mode" group only while the command key is held.
    // Each item carries its own action.
    juce::PopupMenu createCanvasMenu (bool commandKeyDown);
    // Where the menu opens: at the pointer, as a context menu does (a screen position).
    juce::PopupMenu::Options canvasMenuOptions (juce::Point<int> clickOnScreen);

    // The two drops, each for one file (filesDropped walks the list): an image that cannot be
    // read or decoded answers false and changes nothing.
    bool dropImageFile (const juce::File&);
    void dropAudioFile (const juce::File&);

    //==========================================================================
    // Read by the renderer thread (its class is the editor's SpectrogramRenderer).
    const std::atomic<float>* noiseDisplayScale;
    const std::atomic<float>* analogAmount;
    HalvornAudioProcessor& processor;
    SpectrogramBuffer* spectrogramBuffer;
    juce::Image backgroundImage;
    // The render images and which of them is in front.
    pallastra::RenderImageExchange renderImages;
    const std::atomic<int>* animationFrame;
    const bool* eraseMode;
    const int* drawTarget;
    bool isDrawing = false;
    std::vector<juce::Point<float>> strokePoints;
    const float* noiseAmount;
    float lastCursorBrushSize = -1.0f;
    const std::atomic<float>* manualPartialGains;
    const float* brushSize;
    const float* brushIntensity;

private:
    void paintStrokePoint (const juce::MouseEvent&);
    void showCanvasMenu (const juce::MouseEvent& click);
    void drawGlow (juce::Graphics&, const juce::Image& front);
    void drawGrain (juce::Graphics&);
    void drawPlayLine (juce::Graphics&);

    // The film grain's own random source (message thread only).
    juce::Random grainRandom;
    // The glow's scratch images, reused while the canvas keeps its size.
    juce::Image glowImage, smallGlowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramComponent)
};
