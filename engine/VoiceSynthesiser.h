#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace pallastra
{
// The framework's synthesiser, choosing the voice to steal without allocating: the framework's
// own choice empties and refills a heap array on every steal, on the audio thread. The choice
// follows the framework's documented rule: the oldest voice that is neither the lowest nor the
// highest held note.
class VoiceSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealCandidates = 64;  // more than the largest voice count

    // A voice without the voice-list lock, for the block callback: the list changes only
    // under the processor's callback lock, which the host holds around every block.
    juce::SynthesiserVoice* voiceInBlock (int index) const noexcept { return voices.getUnchecked (index); }

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber) const override;

private:
    mutable std::array<juce::SynthesiserVoice*, maxStealCandidates> candidates {};
};
}  // namespace pallastra
