#pragma once

// Turns held keys into timed arpeggio notes. Only the audio thread touches it.
class Arpeggiator
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        samplesUntilNextStep = 0;
    }

    void reset() noexcept { samplesUntilNextStep = 0; }

    double sampleRate = 44100.0;
    int samplesUntilNextStep = 0;
};
