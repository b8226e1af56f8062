/*
 * Picks the sounding voice that gives way to a new note: it sorts the eligible voices by age, then
 * tries a series of rules on that list and takes the oldest match. Released voices go before held
 * ones, and the outermost held notes go last. The list sits in the mutable candidates member, so
 * calls on one object must not overlap.
 */
#include "VoiceSynthesiser.h"

namespace pallastra
{
juce::SynthesiserVoice* VoiceSynthesiser::findVoiceToSteal (juce::SynthesiserSound* sound, int, int midiNoteNumber) const
{
    // Candidates oldest first (insertion order kept for voices started together).
    int count = 0;
    for (auto* voice : voices)
    {
        if (count == maxStealCandidates || ! voice->canPlaySound (sound))
            continue;
        int at = count++;
        while (at > 0 && voice->wasStartedBefore (*candidates[static_cast<size_t> (at - 1)]))
        {
            candidates[static_cast<size_t> (at)] = candidates[static_cast<size_t> (at - 1)];
            --at;
        }
        candidates[static_cast<size_t> (at)] = voice;
    }
    if (count == 0)
        return nullptr;

    // The lowest and the highest note still held are kept if anything else can go; a single
    // held note counts as the lowest.
    juce::SynthesiserVoice* lowest = nullptr;
    juce::SynthesiserVoice* highest = nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* voice = candidates[static_cast<size_t> (i)];
        // A voice kept on by a pedal does not count as released, so it can be protected too.
        if (voice->isPlayingButReleased())
            continue;
        const auto note = voice->getCurrentlyPlayingNote();
        if (lowest == nullptr || note < lowest->getCurrentlyPlayingNote())
            lowest = voice;
        if (highest == nullptr || note > highest->getCurrentlyPlayingNote())
            highest = voice;
    }
    if (highest == lowest)
        highest = nullptr;

    const auto first = [&] (auto&& suits) -> juce::SynthesiserVoice* {
        for (int i = 0; i < count; ++i)
            if (suits (candidates[static_cast<size_t> (i)]))
                return candidates[static_cast<size_t> (i)];
        return nullptr;
    };
    const auto unprotected = [&] (juce::SynthesiserVoice* v) { return v != lowest && v != highest; };

    // A repeat of the same note takes over its old voice, even a protected one.
    if (auto* v = first ([&] (auto* c) { return c->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    if (auto* v = first ([&] (auto* c) { return unprotected (c) && c->isPlayingButReleased(); }))
        return v;
    if (auto* v = first ([&] (auto* c) { return unprotected (c) && ! c->isKeyDown(); }))
        return v;
    // With 48, 60 and 72 held and 64 arriving, 60 goes.
    if (auto* v = first (unprotected))
        return v;
    // Only protected voices remain: of 48 and 72, 72 goes. lowest is set here, because released
    // voices alone would have matched above.
    return highest != nullptr ? highest : lowest;
}
}  // namespace pallastra
