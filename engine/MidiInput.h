#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <optional>

// What the block callback does with the host's MIDI before the voices see it, and MIDI learn.
// Everything here is lock-free: the audio thread and the message thread share the learn state
// and the controller table through atomics only.
namespace pallastra
{
inline constexpr int sustainPedalController = 64;
inline constexpr int performanceModeController = 119;
inline constexpr int numControllers = 128;

// A controller bound to a parameter (its index in the parameter table).
struct MidiMapping
{
    int controller = -1;
    int parameterIndex = -1;
};

// The MIDI-learn state: armed, the controller received while learning and the parameter
// touched while learning, packed into one atomic word. Every change is one compare-exchange,
// so when both halves meet exactly one side (the one whose exchange completes the pair) gets
// the mapping, and the state returns to idle in the same step.
class MidiLearnState
{
public:
    bool isArmed() const noexcept { return (word.load() & armedBit) != 0; }
    int learnedController() const noexcept { return controllerOf (word.load()); }
    int touchedParameter() const noexcept { return parameterOf (word.load()); }

    // Each answers the previous value. They never complete a mapping.
    bool exchangeArmed (bool armed) noexcept;
    int exchangeLearnedController (int controller) noexcept;  // -1 empties
    int exchangeTouchedParameter (int parameterIndex) noexcept;  // -1 empties

    // Audio thread: a controller arrived. Nothing happens unless armed; then it becomes the
    // learned controller, and when a parameter was already touched the mapping is answered and
    // the state is idle again.
    std::optional<MidiMapping> controllerReceived (int controller) noexcept;

    // Message thread: a control was touched; the same rule from the other side.
    std::optional<MidiMapping> parameterTouched (int parameterIndex) noexcept;

    // Views with the interface of an atomic, under the names the editor uses.
    class ArmedFlag
    {
    public:
        explicit ArmedFlag (MidiLearnState& s) noexcept : state (s) {}
        bool load() const noexcept { return state.isArmed(); }
        void store (bool armed) noexcept { state.exchangeArmed (armed); }
        bool exchange (bool armed) noexcept { return state.exchangeArmed (armed); }

    private:
        MidiLearnState& state;
    };

    class LearnedController
    {
    public:
        explicit LearnedController (MidiLearnState& s) noexcept : state (s) {}
        int load() const noexcept { return state.learnedController(); }
        void store (int controller) noexcept { state.exchangeLearnedController (controller); }
        int exchange (int controller) noexcept { return state.exchangeLearnedController (controller); }

    private:
        MidiLearnState& state;
    };

private:
    static constexpr uint32_t armedBit = 1u;
    static constexpr int controllerShift = 8;   // controller + 1, 0 = none
    static constexpr int parameterShift = 16;   // parameter index + 1, 0 = none
    static constexpr uint32_t fieldMask = 0xffu;

    static int controllerOf (uint32_t w) noexcept { return static_cast<int> ((w >> controllerShift) & fieldMask) - 1; }
    static int parameterOf (uint32_t w) noexcept { return static_cast<int> ((w >> parameterShift) & fieldMask) - 1; }
    static uint32_t withController (uint32_t w, int controller) noexcept;
    static uint32_t withParameter (uint32_t w, int parameterIndex) noexcept;

    std::atomic<uint32_t> word { 0 };
};

// Controller number -> parameter index; a controller maps to at most one parameter.
// Written by whichever thread completes a learn, read by the audio thread.
class MidiControllerMap
{
public:
    MidiControllerMap() noexcept;

    void set (int controller, int parameterIndex) noexcept;
    int parameterFor (int controller) const noexcept;  // -1 when unmapped
    bool contains (int controller) const noexcept { return parameterFor (controller) >= 0; }

    // The mapped parameter's identifier, or an empty string. Not for the audio thread.
    juce::String operator[] (int controller) const;

private:
    std::array<std::atomic<int>, numControllers> targets;
};

// Completed mappings on their way from the audio thread to the message thread, which writes
// their log lines. One writer (audio thread), one reader (timer); when full, a line is lost,
// never the mapping.
class MidiLearnLog
{
public:
    void push (const MidiMapping& mapping) noexcept;
    template <typename Write>
    void drain (Write&& write)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            write (entries[static_cast<size_t> (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            write (entries[static_cast<size_t> (scope.startIndex2 + i)]);
    }

private:
    static constexpr int capacity = 16;
    juce::AbstractFifo fifo { capacity };
    std::array<MidiMapping, capacity> entries {};
};

// The log line of a completed mapping.
juce::String midiLearnLogLine (const MidiMapping& mapping);

// The notes that reached the voices from the keys (not from the arpeggiator), per channel, so
// that their note-offs reach the voices whatever the performance mode or arpeggiator now says.
class PlayedNotes
{
public:
    void noteOn (int channel, int note) noexcept { set (channel, note, true); }
    void noteOff (int channel, int note) noexcept { set (channel, note, false); }
    bool isSounding (int channel, int note) const noexcept;
    void clear() noexcept;

private:
    void set (int channel, int note, bool on) noexcept;
    std::array<std::bitset<128>, 16> sounding;
};

// MIDI terms of the block callback (the framework's own tests include more than we want:
// its note-off test, for instance, counts a velocity-0 note-on only when asked).
namespace midi
{
inline int statusOf (const juce::MidiMessageMetadata& m) noexcept { return m.numBytes > 0 ? m.data[0] : 0; }
inline int channelOf (const juce::MidiMessageMetadata& m) noexcept { return statusOf (m) & 0x0f; }  // 0 = channel 1
inline bool isNoteOn (const juce::MidiMessageMetadata& m) noexcept
{
    return m.numBytes >= 3 && (statusOf (m) & 0xf0) == 0x90 && m.data[2] > 0;
}
inline bool isNoteOff (const juce::MidiMessageMetadata& m) noexcept
{
    const auto type = statusOf (m) & 0xf0;
    return m.numBytes >= 3 && (type == 0x80 || (type == 0x90 && m.data[2] == 0));
}
inline bool isController (const juce::MidiMessageMetadata& m) noexcept { return m.numBytes >= 3 && (statusOf (m) & 0xf0) == 0xb0; }
inline bool isSustainPedal (const juce::MidiMessageMetadata& m) noexcept
{
    return isController (m) && m.data[1] == sustainPedalController;
}
inline bool isPitchWheel (const juce::MidiMessageMetadata& m) noexcept { return m.numBytes >= 3 && (statusOf (m) & 0xf0) == 0xe0; }
inline int noteNumberOf (const juce::MidiMessageMetadata& m) noexcept { return m.numBytes >= 2 ? m.data[1] : -1; }
}  // namespace midi
}  // namespace pallastra
