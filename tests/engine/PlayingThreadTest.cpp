/*
 * Runs the processor's audio thread against the threads that control it and checks what must hold
 * whatever the interleaving. In the two fixture tests the other loops go on until done reaches the
 * block total, so their work overlaps the audio thread's for the whole run. The clean flag is
 * handed to the audio thread and read after the join. The last test needs no processor: two
 * threads feed MidiLearnState its two halves in lockstep rounds.
 */
#include "helpers/AudioThread.h"
#include "helpers/PlayingFixture.h"

#include <atomic>
#include <thread>

using pallastra::MidiLearnState;
using pallastra::Param;

// Concurrency of the playing instrument: these suites also run under ThreadSanitizer.
namespace
{
class PlayingThread : public pallastra::test::PlayingFixture
{
};

TEST_F (PlayingThread, TheMessageThreadRebuildsClearsAndUndoesWhileBlocksRun)
{
    processor->removeListener (&hostLog);  // the test's log is for one thread
    paint (0.5f);
    set (Param::arpPattern, 5.0f);
    set (Param::arpSpeed, 20.0f);

    constexpr int blocks = 2000;
    std::atomic<int> done { 0 };
    std::atomic<bool> clean { true };
    // The lambda captures locals by reference, so the thread has to be joined before they go out
    // of scope. The loop below ends only when done reaches blocks.
    std::thread audio ([&] { pallastra::test::runAudioThread (*processor, blocks, done, clean); });

    // The message thread, as the editor, the host's automation and the timer use it.
    const Param touched[] = { Param::attack, Param::release, Param::filterCutoff, Param::noise, Param::arpOn,
                              Param::performanceMode, Param::baseWaveform, Param::animMode, Param::glissando };
    juce::Random random (11);
    int round = 0;
    while (done.load() < blocks)
    {
        // The actions take turns in a cycle of eight, with default standing for 7; only their
        // arguments are random.
        switch (round++ % 8)
        {
            case 0: set (Param::voiceCount, static_cast<float> (random.nextInt (8))); break;
            case 1: set (Param::mono, random.nextBool() ? 1.0f : 0.0f); break;
            case 2: processor->clearRequested.exchange (true); break;
            case 3: processor->undoRequested.exchange (true); break;
            case 4:
            {
                const auto p = touched[random.nextInt (static_cast<int> (std::size (touched)))];
                const auto& s = pallastra::spec (p);
                // nextFloat is at least 0 and below 1, so the value stays inside the range the
                // table gives for the parameter.
                set (p, s.min + random.nextFloat() * (s.max - s.min));
                break;
            }
            case 5:
                processor->pushSpectrogramUndoState();
                paint (random.nextFloat());
                break;
            case 6:
                processor->midiLearnActive.exchange (true);
                processor->setLastTouchedParameter (random.nextBool() ? "NOISE" : "ANALOGNESS");
                break;
            default: processor->generatePatternRequested.exchange (true); break;
        }
        // The fake clock moves 37 ms a pass while the thread sleeps about 200 microseconds, so
        // timed behaviour advances much faster than real time.
        pallastra::test::fakeMilliseconds() += 37;
        processor->timerCallback();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    audio.join();

    EXPECT_TRUE (clean.load());
    // More than eight passes means that each action ran at least once while the audio thread was
    // at work.
    EXPECT_GT (round, 8);
    processor->timerCallback();
    const juce::ScopedLock lock (processor->getCallbackLock());
    EXPECT_GE (numVoices(), 1);
}

// The audio thread parks the base waveform on each voice change and counts its second down,
// the timer sets it back, and the host saves and restores states all the while: every save
// holds the waveform of the sound, never the park's 0.
TEST_F (PlayingThread, SavesDuringParksAndRestoresAlwaysHoldTheWaveform)
{
    processor->removeListener (&hostLog);
    set (Param::baseWaveform, 2.0f);

    // Builds a state in a processor of its own. All the states share waveform 2 and differ in
    // voice count, so no restore can bring in another waveform and any other saved value is an
    // error.
    const auto stateWith = [] (int voiceCount) {
        HalvornAudioProcessor source;
        source.params.setAndNotify (Param::baseWaveform, 2.0f);
        source.params.setAndNotify (Param::voiceCount, static_cast<float> (voiceCount));
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    };
    const juce::MemoryBlock states[] = { stateWith (0), stateWith (3), stateWith (5) };

    constexpr int blocks = 3000;
    std::atomic<int> done { 0 };
    std::atomic<bool> clean { true };
    std::thread audio ([&] { pallastra::test::runAudioThread (*processor, blocks, done, clean); });

    std::atomic<int> saves { 0 }, wrongSaves { 0 };
    std::thread host ([&] {
        juce::Random random (3);
        while (done.load() < blocks)
        {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
            const auto* parameters = xml != nullptr ? xml->getChildByName ("PARAMETERS") : nullptr;
            const auto* waveform = parameters != nullptr ? parameters->getChildByAttribute ("id", "BASE_WAVEFORM") : nullptr;
            // A save without the PARAMETERS element or the waveform entry counts as wrong too, so
            // an incomplete state cannot pass unnoticed.
            if (waveform == nullptr || waveform->getDoubleAttribute ("value") != 2.0)
                ++wrongSaves;
            ++saves;

            if (random.nextInt (8) == 0)
            {
                const auto& state = states[random.nextInt (3)];
                processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
            std::this_thread::sleep_for (std::chrono::microseconds (150));
        }
    });

    juce::Random random (12);
    while (done.load() < blocks)
    {
        set (Param::voiceCount, static_cast<float> (random.nextInt (8)));
        processor->setNonRealtime (random.nextBool());
        pallastra::test::fakeMilliseconds() += 300;
        processor->timerCallback();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.join();
    host.join();

    EXPECT_TRUE (clean.load());
    // Zero wrong saves would prove little if the host thread had hardly run, so a minimum number
    // of saves is required.
    EXPECT_GT (saves.load(), 10);
    EXPECT_EQ (wrongSaves.load(), 0);

    // Once the last park is over, the parameter holds the waveform again.
    processor->setNonRealtime (false);
    pallastra::test::fakeMilliseconds() += 2000;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
}

// Both halves of a learn arrive at once, round after round: exactly one side completes each.
TEST (MidiLearnThread, ExactlyOneSideCompletesEachMapping)
{
    MidiLearnState state;
    constexpr int rounds = 20000;
    std::atomic<int> round { 0 }, arrived { 0 };
    std::atomic<int> completions { 0 };

    // One body serves both threads; the flag picks which half of the mapping this side delivers.
    const auto side = [&] (bool controller) {
        for (int r = 0; r < rounds; ++r)
        {
            while (round.load() != r)
                std::this_thread::yield();
            // Both numbers come from the round, so a mapping that mixed halves of different rounds
            // would show. Round 130, for example, pairs controller 2 with parameter 18.
            const auto mapping = controller ? state.controllerReceived (r % 128) : state.parameterTouched (r % 56);
            if (mapping)
            {
                ++completions;
                EXPECT_EQ (mapping->controller, r % 128);
                EXPECT_EQ (mapping->parameterIndex, r % 56);
            }
            // Counted whether or not this side got the mapping, since the main thread waits for
            // both sides and not for a completion.
            ++arrived;
        }
    };

    state.exchangeArmed (true);
    std::thread audio (side, true), message (side, false);
    for (int r = 0; r < rounds; ++r)
    {
        // Each round adds two arrivals, so round 3 opens only after six, when both sides are done
        // with round 2.
        while (arrived.load() < 2 * r)
            std::this_thread::yield();
        state.exchangeArmed (true);
        // The round number is published after arming, because a side that reads its number calls
        // into the state at once.
        round = r;
    }
    audio.join();
    message.join();
    // A total equal to the rounds rules out both a lost mapping and one handed to both sides,
    // unless they cancelled out.
    EXPECT_EQ (completions.load(), rounds);
    // Nothing in this test disarms the state directly, so completing the last mapping has to have
    // done it.
    EXPECT_FALSE (state.isArmed());
}
}  // namespace
