#pragma once

#include "SimpleSynthSound.h"
#include "SpectrogramBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// One voice of the instrument. It plays from private copies of both grids so the audio
// thread never waits on the grid lock.
class SimpleSynthVoice : public juce::SynthesiserVoice
{
public:
    SimpleSynthVoice (SpectrogramBuffer* buffer, std::atomic<float>* sharedAnimationPosition, float* sharedAnimationSpeed);

    bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<SimpleSynthSound*> (sound) != nullptr; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    bool isVoiceActive() const override { return false; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}

    // Copies both shared grids into the idle copy and makes it current. Never on the audio thread.
    void updateSpectrogramCopy();

    const pallastra::Grid& currentSpectrumCopy() const noexcept { return spectrumCopies[static_cast<size_t> (copyIndex.load())]; }
    const pallastra::Grid& currentNoiseCopy() const noexcept { return noiseCopies[static_cast<size_t> (copyIndex.load())]; }

    float analogness = 0.0f;
    float glideCoefficient = 0.0f;
    float fixedPitchCoefficient = 0.0f;

private:
    std::atomic<int> copyIndex { 0 };
    std::array<pallastra::Grid, 2> spectrumCopies {};
    std::array<pallastra::Grid, 2> noiseCopies {};

    SpectrogramBuffer* spectrogramBuffer;
    std::atomic<float>* animationPosition;
    float* animationSpeed;
};
