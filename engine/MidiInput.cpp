/*
 * Turns a block of host MIDI into what the voices, the parameters and MIDI learn receive. Pedal,
 * controller and note events are handled by separate passes over the same input buffer, and the
 * note pass rebuilds processedMidi from empty. The performance mode and the arpeggiator switch
 * choose which copy routine fills it, while playedNotes carries over from block to block so that a
 * later mode change can still end a note. A learned mapping can be completed from the audio or the
 * message thread; both meet in one atomic word and then write the same controller table.
 */
#include "MidiInput.h"

#include "PluginProcessor.h"

using pallastra::HostPosition;
using pallastra::MidiMapping;
using pallastra::Param;
namespace midi = pallastra::midi;

namespace pallastra
{
//==============================================================================
uint32_t MidiLearnState::withController (uint32_t w, int controller) noexcept
{
    // The stored field is the number plus one, so an all-zero word means that nothing is learned.
    // Controller 74 is stored as 75, and 127 as 128, which still fits the 8-bit field. A number
    // out of range, -1 included, stores 0 and so empties the field.
    const auto field = controller >= 0 && controller < numControllers ? static_cast<uint32_t> (controller + 1) : 0u;
    return (w & ~(fieldMask << controllerShift)) | (field << controllerShift);
}

uint32_t MidiLearnState::withParameter (uint32_t w, int parameterIndex) noexcept
{
    // The limit is 255 because the field stores the index plus one: index 254 becomes 255, the
    // largest value 8 bits hold. A larger index would spill out of the field, so it empties it
    // instead.
    const auto field = parameterIndex >= 0 && parameterIndex < 255 ? static_cast<uint32_t> (parameterIndex + 1) : 0u;
    return (w & ~(fieldMask << parameterShift)) | (field << parameterShift);
}

bool MidiLearnState::exchangeArmed (bool armed) noexcept
{
    auto w = word.load();
    // A failed exchange reloads w, so each retry works from the current word, and after success w
    // still holds the word from before the change. Only the armed bit changes: a controller or
    // parameter already taken stays in its field.
    while (! word.compare_exchange_weak (w, armed ? (w | armedBit) : (w & ~armedBit)))
    {
    }
    return (w & armedBit) != 0;
}

int MidiLearnState::exchangeLearnedController (int controller) noexcept
{
    auto w = word.load();
    while (! word.compare_exchange_weak (w, withController (w, controller)))
    {
    }
    return controllerOf (w);
}

int MidiLearnState::exchangeTouchedParameter (int parameterIndex) noexcept
{
    auto w = word.load();
    while (! word.compare_exchange_weak (w, withParameter (w, parameterIndex)))
    {
    }
    return parameterOf (w);
}

std::optional<MidiMapping> MidiLearnState::controllerReceived (int controller) noexcept
{
    auto w = word.load();
    for (;;)
    {
        if ((w & armedBit) == 0)
            return std::nullopt;

        // The decision and the new word come from the same snapshot. If the other thread changes
        // the word first, the exchange fails and both are worked out again. With parameter 25
        // already touched, controller 74 gives the mapping { 74, 25 } and writes 0, which also
        // disarms; with none touched, only the controller field is filled and learning goes on, a
        // later controller replacing this one.
        const auto parameter = parameterOf (w);
        const auto next = parameter >= 0 ? 0u : withController (w, controller);
        if (word.compare_exchange_weak (w, next))
            return parameter >= 0 ? std::optional<MidiMapping> (MidiMapping { controller, parameter }) : std::nullopt;
    }
}

std::optional<MidiMapping> MidiLearnState::parameterTouched (int parameterIndex) noexcept
{
    auto w = word.load();
    for (;;)
    {
        if ((w & armedBit) == 0)
            return std::nullopt;

        const auto controller = controllerOf (w);
        const auto next = controller >= 0 ? 0u : withParameter (w, parameterIndex);
        if (word.compare_exchange_weak (w, next))
            return controller >= 0 ? std::optional<MidiMapping> (MidiMapping { controller, parameterIndex }) : std::nullopt;
    }
}

//==============================================================================
MidiControllerMap::MidiControllerMap() noexcept
{
    // -1 has to be written explicitly, because 0 is a valid index, that of the table's first
    // parameter.
    for (auto& target : targets)
        target.store (-1, std::memory_order_relaxed);
}

void MidiControllerMap::set (int controller, int parameterIndex) noexcept
{
    // Only the controller is checked here, as it indexes the array. The parameter index is stored
    // as given, so code that uses it to index the parameter table must check its range first, as
    // operator[] and handleControllers do.
    if (controller >= 0 && controller < numControllers)
        targets[static_cast<size_t> (controller)].store (parameterIndex);
}

int MidiControllerMap::parameterFor (int controller) const noexcept
{
    if (controller < 0 || controller >= numControllers)
        return -1;
    return targets[static_cast<size_t> (controller)].load();
}

juce::String MidiControllerMap::operator[] (int controller) const
{
    const auto index = parameterFor (controller);
    return index >= 0 && index < numParameters ? juce::String (parameterTable[static_cast<size_t> (index)].id) : juce::String();
}

//==============================================================================
void MidiLearnLog::push (const MidiMapping& mapping) noexcept
{
    // The scope object publishes the slot when it is destroyed at the end of the function, after
    // the entry has been written, so the reader can't see a half-written mapping. A single slot
    // can't wrap round the end, so the second block needs no handling; a full queue gives a first
    // block of size 0.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        entries[static_cast<size_t> (scope.startIndex1)] = mapping;
}

juce::String midiLearnLogLine (const MidiMapping& mapping)
{
    const auto index = mapping.parameterIndex;
    const juce::String id = index >= 0 && index < numParameters ? parameterTable[static_cast<size_t> (index)].id : "";
    return "MIDI Learn: Mapped CC " + juce::String (mapping.controller) + " to " + id;
}

//==============================================================================
bool PlayedNotes::isSounding (int channel, int note) const noexcept
{
    // The range checks come first, so a message too short to have a note number, for which
    // noteNumberOf answers -1, is simply not sounding.
    return channel >= 0 && channel < 16 && note >= 0 && note < 128 && sounding[static_cast<size_t> (channel)][static_cast<size_t> (note)];
}

void PlayedNotes::set (int channel, int note, bool on) noexcept
{
    if (channel >= 0 && channel < 16 && note >= 0 && note < 128)
        sounding[static_cast<size_t> (channel)][static_cast<size_t> (note)] = on;
}

void PlayedNotes::clear() noexcept
{
    for (auto& channel : sounding)
        channel.reset();
}
}  // namespace pallastra

//==============================================================================
// Block callback steps

void HalvornAudioProcessor::handleSustainPedal (const juce::MidiBuffer& midiMessages)
{
    auto down = sustainPedalDown.load();
    for (const auto event : midiMessages)
        if (midi::isSustainPedal (event))
            down = event.data[2] >= 64;
    sustainPedalDown.store (down);

    // Fades start only on the change from down to up, compared with the previous call. A pedal
    // that stays up cuts nothing again.
    if (previousSustainPedalDown && ! down)
        startKillFadesOfReleasedKeys();
    previousSustainPedalDown = down;
}

void HalvornAudioProcessor::startKillFadesOfReleasedKeys()
{
    // The tails the pedal held are cut; keys still down keep sounding.
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        if (auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i)))
        {
            if (! voice->noteHeld && voice->ampEnvelope.isActive())
            {
                // The level is stored before the flag is raised, so the fade has its starting
                // level by the time the flag is seen.
                voice->killLevel = voice->currentAmplitude;
                voice->killing.exchange (true);
            }
        }
    }
}

void HalvornAudioProcessor::handleControllers (const juce::MidiBuffer& midiMessages)
{
    for (const auto event : midiMessages)
    {
        // The sustain pedal is left out here, so it can be neither learned nor mapped.
        if (! midi::isController (event) || midi::isSustainPedal (event))
            continue;

        const int controller = event.data[1];
        const int value = event.data[2];

        // Tested before learning, so this controller keeps its fixed role and can't be learned. It
        // switches between modes 0 and 1 only: a value of 63 gives 0, and 64 gives 1.
        if (controller == pallastra::performanceModeController)
        {
            params.setAndNotify (Param::performanceMode, value >= 64 ? 1.0f : 0.0f);
            continue;
        }

        if (midiLearn.isArmed())
        {
            // While learning a controller is only taken, never applied.
            if (const auto mapping = midiLearn.controllerReceived (controller))
                completeMidiLearnMapping (*mapping, MappingCompletedOn::audioThread);
            continue;
        }

        const auto index = midiCCMappings.parameterFor (controller);
        if (index >= 0 && index < pallastra::numParameters)
        {
            auto& parameter = params.parameter (static_cast<Param> (index));
            // Maps 0 to 127 onto the full normalised range, both ends reached exactly. On a switch
            // parameter 63 gives about 0.496 and turns it off, while 64 gives about 0.504 and
            // turns it on.
            const auto normalised = static_cast<float> (value) / 127.0f;
            parameter.setValue (normalised);
            parameter.sendValueChangedMessageToListeners (normalised);
        }
    }
}

void HalvornAudioProcessor::buildProcessedMidi (const juce::MidiBuffer& midiMessages, int performanceMode, bool arpOn,
                                                int numSamples, const HostPosition& position)
{
    processedMidi.clear();

    // The arpeggiator runs only outside modes 1 and 2, even when its switch is on. In each block
    // where it doesn't run, its pending notes are released.
    const auto arpRuns = performanceMode != 1 && performanceMode != 2 && arpOn;
    if (! arpRuns)
        arpeggiator->releasePendingNotes (processedMidi);  // before played notes, so none is cut

    if (performanceMode == 1)
        copySingleTriggerNote (midiMessages);
    else if (performanceMode == 2)
        copyChannelOne (midiMessages);
    else
        copyPlayedNotes (midiMessages, arpOn);

    if (arpRuns)
    {
        // The keys reach the arpeggiator at their own positions, so its first step is the key's.
        arpeggiator->process (processedMidi, numSamples, position, midiMessages);
        // A note-on of a number already sounding takes it over (the synthesiser releases the
        // earlier voice), so that key's own note-off no longer belongs to a sounding note.
        for (const auto event : processedMidi)
            if (midi::isNoteOn (event))
                playedNotes.noteOff (midi::channelOf (event), midi::noteNumberOf (event));
    }
}

void HalvornAudioProcessor::copySingleTriggerNote (const juce::MidiBuffer& midiMessages)
{
    constexpr juce::uint8 triggerNote = 60;
    for (const auto event : midiMessages)
    {
        const auto channel = static_cast<juce::uint8> (midi::channelOf (event));
        if ((midi::isNoteOn (event) || midi::isNoteOff (event)) && midi::noteNumberOf (event) == 0)
        {
            // Only note 0 triggers, and it plays as note 60 on its own channel. For example 0x91,
            // 0, 100 becomes 0x91, 60, 100, and a note-on with velocity 0 is rewritten as a true
            // note-off, 0x81, 60, 0. Besides these notes only the pitch wheel passes.
            const juce::uint8 bytes[3] = { static_cast<juce::uint8> ((midi::isNoteOn (event) ? 0x90 : 0x80) | channel), triggerNote,
                                           static_cast<juce::uint8> (midi::isNoteOn (event) ? event.data[2] : 0) };
            processedMidi.addEvent (bytes, 3, event.samplePosition);
        }
        else if (midi::isPitchWheel (event))
        {
            processedMidi.addEvent (event.data, event.numBytes, event.samplePosition);
        }
    }
}

void HalvornAudioProcessor::copyChannelOne (const juce::MidiBuffer& midiMessages)
{
    for (const auto event : midiMessages)
    {
        if (midi::isSustainPedal (event))
            continue;

        const auto status = midi::statusOf (event);
        const auto channel = midi::channelOf (event);
        const auto isNote = midi::isNoteOn (event) || midi::isNoteOff (event);
        const auto note = midi::noteNumberOf (event);

        // Channels count from 0 here. System messages start at 0xf0 and have no channel in their
        // low bits, so they are excluded before the channel test can mean anything. Note 0 is kept
        // from the voices.
        const auto passes = status < 0xf0 && channel == 0 && ! (isNote && note == 0);
        // A note that sounds from before the switch still gets its note-off.
        const auto endsSoundingNote = midi::isNoteOff (event) && playedNotes.isSounding (channel, note);

        if (passes || endsSoundingNote)
            copyPlayedEvent (event);
    }

    // Every channel keeps the arpeggiator's held keys up to date.
    for (const auto event : midiMessages)
    {
        if (midi::isNoteOn (event))
            arpeggiator->noteOn (midi::noteNumberOf (event));
        else if (midi::isNoteOff (event))
            arpeggiator->noteOff (midi::noteNumberOf (event));
    }
}

void HalvornAudioProcessor::copyPlayedNotes (const juce::MidiBuffer& midiMessages, bool arpOn)
{
    for (const auto event : midiMessages)
    {
        if (midi::isSustainPedal (event))
            continue;

        // With the arpeggiator running, it takes the keys itself as its clock passes them.
        if (midi::isNoteOn (event))
        {
            if (! arpOn)
            {
                arpeggiator->noteOn (midi::noteNumberOf (event));
                copyPlayedEvent (event);
            }
        }
        else if (midi::isNoteOff (event))
        {
            if (! arpOn)
                arpeggiator->noteOff (midi::noteNumberOf (event));
            // A key held before the arpeggiator was switched on still ends its note.
            if (! arpOn || playedNotes.isSounding (midi::channelOf (event), midi::noteNumberOf (event)))
                copyPlayedEvent (event);
        }
        else
        {
            copyPlayedEvent (event);
        }
    }
}

void HalvornAudioProcessor::copyPlayedEvent (const juce::MidiMessageMetadata& event)
{
    // The record holds one bit per channel and note, not a count, so two note-ons of the same note
    // are ended by the first note-off. Recording here keeps it in step with what goes into
    // processedMidi.
    if (midi::isNoteOn (event))
        playedNotes.noteOn (midi::channelOf (event), midi::noteNumberOf (event));
    else if (midi::isNoteOff (event))
        playedNotes.noteOff (midi::channelOf (event), midi::noteNumberOf (event));
    processedMidi.addEvent (event.data, event.numBytes, event.samplePosition);
}

//==============================================================================
// MIDI learn, message-thread side

void HalvornAudioProcessor::setLastTouchedParameter (const juce::String& parameterID)
{
    const auto index = pallastra::findParameterIndex (parameterID);
    if (index < 0)
        return;  // only the table's parameters can be learned

    // Does nothing unless learning is armed. If a controller was already received, this touch
    // completes the pair.
    if (const auto mapping = midiLearn.parameterTouched (index))
        completeMidiLearnMapping (*mapping, MappingCompletedOn::messageThread);
}

juce::String HalvornAudioProcessor::getLastTouchedParameter() const
{
    return parameterIdentifier (midiLearn.touchedParameter());
}

juce::String HalvornAudioProcessor::exchangeLastTouchedParameter (const juce::String& newTarget)
{
    // Writes the touched parameter whether or not learning is armed, and never completes a
    // mapping. An empty or unknown identifier gives -1, which empties the field.
    const auto index = newTarget.isEmpty() ? -1 : pallastra::findParameterIndex (newTarget);
    return parameterIdentifier (midiLearn.exchangeTouchedParameter (index));
}

juce::String HalvornAudioProcessor::parameterIdentifier (int index)
{
    return index >= 0 && index < pallastra::numParameters ? juce::String (pallastra::parameterTable[static_cast<size_t> (index)].id)
                                                          : juce::String();
}

void HalvornAudioProcessor::completeMidiLearnMapping (const MidiMapping& mapping, MappingCompletedOn side)
{
    // The mapping takes effect before anything is logged, so a full log queue can't lose it. It
    // replaces this controller's earlier target; other controllers mapped to the same parameter
    // keep it.
    midiCCMappings.set (mapping.controller, mapping.parameterIndex);

    // The audio thread never logs: the timer writes its line.
    if (side == MappingCompletedOn::audioThread)
        midiLearnLog.push (mapping);
    else
        juce::Logger::writeToLog (pallastra::midiLearnLogLine (mapping));
}

void HalvornAudioProcessor::logCompletedMidiLearnMappings()
{
    midiLearnLog.drain ([] (const MidiMapping& mapping) { juce::Logger::writeToLog (pallastra::midiLearnLogLine (mapping)); });
}
