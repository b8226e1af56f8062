/*
 * Checks the way of an analysed sound into the processor's two grids. A worker thread makes a
 * result, which waits in a single slot behind a mutex; each timer tick copies four frames of it,
 * and the last one also passes the grids to the voices and sends a change message. The first tests
 * tick by hand, the next drop real files and pump messages until the processor reports back, and
 * the last end or overlap jobs that are still running.
 */
#include "helpers/AudioFileBytes.h"
#include "helpers/AudioFixtures.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorFixture.h"
#include "helpers/RecordingAlerts.h"
#include "presets/AudioFileInput.h"

#include <chrono>
#include <future>

using pallastra::cellIndex;
using pallastra::test::pumpMessagesUntil;
using pallastra::test::sine;
using Pending = HalvornAudioProcessor::PendingSpectrogram;

namespace
{
// One value in a whole grid, so that reading a single cell tells which result a frame was copied
// from. The frame counter keeps its initial value, and copying begins at frame 0.
std::unique_ptr<Pending> pendingFilledWith (float partial, float noise)
{
    auto p = std::make_unique<Pending>();
    p->spectrum.fill (partial);
    p->noiseSpectrum.fill (noise);
    return p;
}

// Takes the slot's mutex, as a worker may be filling the slot meanwhile. The mutex is not
// recursive, so this must not be called with it already held.
bool slotIsEmpty (HalvornAudioProcessor& p)
{
    const std::lock_guard<std::mutex> lock (p.pendingSpectrogramMutex);
    return p.pendingSpectrogram == nullptr;
}

// Change messages are asynchronous and merge while they wait, so the count moves once they are
// delivered and tells deliveries, not changes.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class PendingSpectrogramTest : public pallastra::test::ProcessorFixture
{
protected:
    float partialAt (int frame) const { return processor->spectrogramBuffer.spectrum[static_cast<size_t> (cellIndex (frame, 5))]; }
};

TEST_F (PendingSpectrogramTest, ANewerResultReplacesOneStillWaiting)
{
    processor->handOverPendingSpectrogram (pendingFilledWith (0.1f, 0.0f));
    processor->handOverPendingSpectrogram (pendingFilledWith (0.2f, 0.0f));
    processor->applyPendingSpectrogramFrames();
    EXPECT_FLOAT_EQ (partialAt (0), 0.2f);
    EXPECT_FLOAT_EQ (partialAt (3), 0.2f);
    EXPECT_EQ (partialAt (4), 0.0f);

    // Mid-way, a new result starts again from its own first frame.
    processor->applyPendingSpectrogramFrames();
    // Two ticks have put 0.2 into frames 0 to 7. The new result overwrites frames 0 to 3 in its
    // first tick, so frames 4 to 7 keep 0.2 and frame 8 is still zero: until a result is complete,
    // the grid can hold parts of two.
    processor->handOverPendingSpectrogram (pendingFilledWith (0.3f, 0.0f));
    processor->applyPendingSpectrogramFrames();
    EXPECT_FLOAT_EQ (partialAt (0), 0.3f);
    EXPECT_FLOAT_EQ (partialAt (3), 0.3f);
    EXPECT_FLOAT_EQ (partialAt (7), 0.2f);
    EXPECT_EQ (partialAt (8), 0.0f);
}

// 128 frames at four a tick take 32 ticks. The test stops after 31, when frames 0 to 123 are in,
// to see that nothing is announced early, then makes the last one and checks what completion sets
// off.
TEST_F (PendingSpectrogramTest, FourFramesPerTickThenBackToTheNormalIntervalWithoutAnUndoSnapshot)
{
    auto result = std::make_unique<Pending>();
    for (int c = 0; c < pallastra::numCells; ++c)
    {
        result->spectrum[static_cast<size_t> (c)] = static_cast<float> (c) / pallastra::numCells;
        result->noiseSpectrum[static_cast<size_t> (c)] = 1.5f;  // noise may exceed 1 and is copied as it is
    }
    const auto expected = *result;

    auto* voice = dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (0));
    ASSERT_NE (voice, nullptr);
    CountingListener listener;
    processor->addChangeListener (&listener);

    processor->startTimer (HalvornAudioProcessor::pendingSpectrogramIntervalMs);
    processor->handOverPendingSpectrogram (std::move (result));

    for (int tick = 1; tick <= 31; ++tick)
        processor->applyPendingSpectrogramFrames();
    EXPECT_FALSE (slotIsEmpty (*processor));
    EXPECT_EQ (processor->getTimerInterval(), HalvornAudioProcessor::pendingSpectrogramIntervalMs);
    // Cell (123, 31) is the last one the 31 ticks copy and (124, 0) the first they leave alone, so
    // an error of one frame either way shows.
    EXPECT_EQ (processor->spectrogramBuffer.spectrum[static_cast<size_t> (cellIndex (123, 31))], expected.spectrum[static_cast<size_t> (cellIndex (123, 31))]);
    EXPECT_EQ (processor->spectrogramBuffer.spectrum[static_cast<size_t> (cellIndex (124, 0))], 0.0f);
    EXPECT_EQ (voice->currentSpectrumCopy(), pallastra::Grid {});  // the voices wait for the whole result
    processor->dispatchPendingMessages();
    EXPECT_EQ (listener.count, 0);

    processor->applyPendingSpectrogramFrames();
    EXPECT_TRUE (slotIsEmpty (*processor));
    EXPECT_EQ (processor->getTimerInterval(), HalvornAudioProcessor::timerIntervalMs);
    EXPECT_EQ (processor->spectrogramBuffer.spectrum, expected.spectrum);
    EXPECT_EQ (processor->spectrogramBuffer.noiseSpectrum, expected.noiseSpectrum);
    EXPECT_EQ (voice->currentSpectrumCopy(), expected.spectrum);
    EXPECT_EQ (voice->currentNoiseCopy(), expected.noiseSpectrum);
    processor->dispatchPendingMessages();
    EXPECT_EQ (listener.count, 1);

    // An analysis result leaves no undo step and no saved grid. An absent child reads as an
    // invalid tree without properties, so the second check holds with or without one.
    EXPECT_TRUE (processor->spectrogramBuffer.undoStack.empty());
    EXPECT_EQ (processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE").getNumProperties(), 0);

    // With the slot empty a tick changes nothing and says nothing.
    processor->applyPendingSpectrogramFrames();
    processor->dispatchPendingMessages();
    EXPECT_EQ (listener.count, 1);
    processor->removeChangeListener (&listener);
}

// Goes through timerCallback rather than the copying method, and exactly 32 ticks must be enough
// to reach frame 127.
TEST_F (PendingSpectrogramTest, TheTimerAppliesAWaitingResult)
{
    processor->handOverPendingSpectrogram (pendingFilledWith (0.4f, 0.1f));
    for (int tick = 0; tick < 32; ++tick)
        processor->timerCallback();
    EXPECT_TRUE (slotIsEmpty (*processor));
    EXPECT_FLOAT_EQ (partialAt (127), 0.4f);
}

//==============================================================================
// The whole road of a dropped file: worker, hand-over, posted timer switch, timer ticks.
class AudioFileAnalysisTest : public pallastra::test::ProcessorFixture
{
protected:
    AudioFileAnalysisTest() { formats.registerBasicFormats(); }

    juce::File write (const juce::String& name, const std::vector<float>& samples)
    {
        juce::WavAudioFormat wavFormat;
        const auto f = scratch.file (name);
        EXPECT_TRUE (pallastra::test::writeAudioFile (f, wavFormat, { samples }, 44100.0, 16));
        return f;
    }

    // Values that are not zero let a test tell grids left alone from grids that were emptied. They
    // are written under gridMutex, the lock that guards the grids.
    void paintSomething()
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        processor->spectrogramBuffer.spectrum.fill (0.25f);
        processor->spectrogramBuffer.noiseSpectrum.fill (0.5f);
    }

    pallastra::test::RecordingAlerts alerts;
    pallastra::test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
};

// The same file is analysed directly first, and the grids must equal that result cell for cell.
// The change message follows the last frame copied, which makes it the signal that the grids can
// be compared.
TEST_F (AudioFileAnalysisTest, ADroppedFileEndsUpInBothGrids)
{
    const auto f = write ("tone.wav", sine (44100, 220.0, 44100.0));
    const auto expected = pallastra::audiofile::analyseFile (f, formats);
    ASSERT_EQ (expected.status, pallastra::analysis::Status::ok);

    CountingListener listener;
    processor->addChangeListener (&listener);
    processor->analyzeAudioFileAndSetSpectrogram (f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count > 0; }));
    processor->removeChangeListener (&listener);

    EXPECT_EQ (processor->spectrogramBuffer.spectrum, expected.spectrum);
    EXPECT_EQ (processor->spectrogramBuffer.noiseSpectrum, expected.noiseSpectrum);
    EXPECT_TRUE (slotIsEmpty (*processor));
    EXPECT_EQ (processor->getTimerInterval(), HalvornAudioProcessor::timerIntervalMs);
    EXPECT_TRUE (processor->spectrogramBuffer.undoStack.empty());
    EXPECT_TRUE (alerts.messages.empty());
}

// The first three files fail as files; the silent one reads well but has no pitch, and gets the
// other alert. A failure must leave the earlier picture in place, hence the snapshot.
TEST_F (AudioFileAnalysisTest, FailuresAreReportedAndChangeNothing)
{
    namespace bytes = pallastra::test::audiobytes;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* title;
        const char* text;
    };
    const Case cases[] {
        { "text.wav", bytes::textBlock ("not a sound"), "File Error", "Could not read the audio file." },
        // 50 chunks that each announce 65535 markers in 16 bytes kept the reader busy for seconds.
        { "markers.aif", bytes::aiffWithMarkerFlood (sine (8192, 220.0, 44100.0), 50), "File Error", "Could not read the audio file." },
        // Frames of one channel in a stream announced as five.
        { "fuzzed.flac", bytes::fuzzedFlac(), "File Error", "Could not read the audio file." },
        { "silence.wav", bytes::wav ({ bytes::riffChunk ("fmt ", bytes::pcmFormat (1, 44100, 16)), bytes::riffChunk ("data", bytes::pcm16 (std::vector<float> (20000, 0.0f))) }),
          "Analysis Error", "Could not detect a clear fundamental pitch in the audio file." },
    };

    for (const auto& c : cases)
    {
        // Cleared on each pass, or the last file's alert would end the wait at once and be checked
        // in place of this one's.
        alerts.messages.clear();
        paintSomething();
        const auto before = processor->spectrogramBuffer.spectrum;

        const auto f = scratch.file (c.name);
        ASSERT_TRUE (f.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        processor->analyzeAudioFileAndSetSpectrogram (f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! alerts.messages.empty(); }, 2000)) << c.name;
        EXPECT_EQ (alerts.messages[0].icon, pallastra::alerts::Icon::warning);
        EXPECT_EQ (alerts.messages[0].title, c.title);
        EXPECT_EQ (alerts.messages[0].text, c.text);
        EXPECT_TRUE (slotIsEmpty (*processor));
        EXPECT_EQ (processor->spectrogramBuffer.spectrum, before);
    }
}

// Deletion waits for the running job, so it lasts as long as the job takes to notice the cancel
// flag. The files could hold a worker up in different places: decoding a long sound, walking
// markers, or measuring a stream without a stored length.
TEST_F (AudioFileAnalysisTest, DeletingTheProcessorDuringAnAnalysisOfALongFileReturnsWithinTheBound)
{
    namespace bytes = pallastra::test::audiobytes;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] {
        { "minute.wav", bytes::wav ({ bytes::riffChunk ("fmt ", bytes::pcmFormat (1, 44100, 16)), bytes::riffChunk ("data", bytes::pcm16 (sine (60 * 44100, 220.0, 44100.0))) }) },
        { "markers.aif", bytes::aiffWithMarkerFlood (sine (8192, 220.0, 44100.0), 50) },
        // Two hours of sound in 1.4 MB, whose length the reader would learn by decoding it all.
        { "unmeasured.flac", bytes::constantFlac (100000, false) },
    };

    for (const auto& c : cases)
    {
        const auto f = scratch.file (c.name);
        ASSERT_TRUE (f.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        processor = std::make_unique<HalvornAudioProcessor>();
        processor->analyzeAudioFileAndSetSpectrogram (f);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));  // well into the file

        const auto start = std::chrono::steady_clock::now();
        processor.reset();
        const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (waitedMs, 200) << c.name;
        pallastra::test::deliverPendingMessages();
    }
    processor = std::make_unique<HalvornAudioProcessor>();
}

// 4095 samples are one short of the 4096-sample window. That counts as a success with zero grids,
// so the earlier picture is replaced and no alert appears, unlike the failures above, which keep
// it.
TEST_F (AudioFileAnalysisTest, AFileShorterThanOneWindowEmptiesBothGridsSilently)
{
    paintSomething();
    CountingListener listener;
    processor->addChangeListener (&listener);
    processor->analyzeAudioFileAndSetSpectrogram (write ("short.wav", sine (4095, 220.0, 44100.0)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count > 0; }));
    processor->removeChangeListener (&listener);

    EXPECT_EQ (processor->spectrogramBuffer.spectrum, pallastra::Grid {});
    EXPECT_EQ (processor->spectrogramBuffer.noiseSpectrum, pallastra::Grid {});
    EXPECT_TRUE (alerts.messages.empty());
}

//==============================================================================
// Worker threads never outlive the processor (also run under ThreadSanitizer).
TEST (AnalysisThread, DeletingTheProcessorCancelsARunningAnalysisAndWaitsForIt)
{
    auto processor = std::make_unique<HalvornAudioProcessor>();
    std::promise<void> started;
    std::atomic<bool> sawCancel { false };

    // The job uses locals by reference. That holds because deleting the processor waits for the
    // job to return, before those locals go.
    processor->startSpectrogramAnalysis ([&] (const std::atomic<bool>& cancelled) {
        started.set_value();
        while (! cancelled.load())
            std::this_thread::yield();  // a long analysis, checking the flag between windows
        sawCancel = true;
        return pallastra::analysis::Result {};  // must not be handed over
    });
    // Without this wait the processor could be gone before the job begins, and the flag would
    // never be seen. The time limit turns a job that never starts into a failure instead of a
    // hang.
    ASSERT_EQ (started.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready);

    processor.reset();
    EXPECT_TRUE (sawCancel.load());
    pallastra::test::deliverPendingMessages();
}

TEST (AnalysisThread, DeletingTheProcessorWhileItReadsAFileEndsTheReadAndReportsNothing)
{
    namespace bytes = pallastra::test::audiobytes;
    pallastra::test::ScratchFolder scratch;
    pallastra::test::RecordingAlerts alerts;
    const auto f = scratch.file ("minute.wav");
    const auto wav = bytes::wav ({ bytes::riffChunk ("fmt ", bytes::pcmFormat (1, 44100, 16)), bytes::riffChunk ("data", bytes::pcm16 (sine (60 * 44100, 220.0, 44100.0))) });
    ASSERT_TRUE (f.replaceWithData (wav.getData(), wav.getSize()));

    // Three delays, to catch the job at different stages, from perhaps not yet started to some way
    // into the file. A read cut short by cancelling must not come out as a file error.
    for (int delayMs : { 0, 1, 5 })
    {
        auto processor = std::make_unique<HalvornAudioProcessor>();
        processor->analyzeAudioFileAndSetSpectrogram (f);
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        processor.reset();
        pallastra::test::deliverPendingMessages();
    }
    EXPECT_TRUE (alerts.messages.empty());
}

TEST (AnalysisThread, ACallPostedBeforeTheProcessorWasDeletedDoesNothing)
{
    auto processor = std::make_unique<HalvornAudioProcessor>();
    processor->startSpectrogramAnalysis ([] (const std::atomic<bool>&) { return pallastra::analysis::Result {}; });
    // Once the job has ended, its timer switch is posted but not yet delivered.
    while (processor->analysisJobs.numRunning() > 0)
        std::this_thread::yield();
    EXPECT_FALSE (slotIsEmpty (*processor));

    // Keeps the lifeline itself past the processor's end, so the test can ask it afterwards:
    // callIfAlive must return false once there is no processor to pass on.
    auto lifeline = processor->lifeline;
    processor.reset();
    pallastra::test::deliverPendingMessages();
    EXPECT_FALSE (lifeline->callIfAlive ([] (HalvornAudioProcessor&) {}));
}

TEST (AnalysisThread, SeveralAnalysesRunAtOnceAndOneResultWaits)
{
    HalvornAudioProcessor processor;
    constexpr int jobs = 6;
    std::atomic<int> arrived { 0 };
    for (int j = 0; j < jobs; ++j)
    {
        // Each job waits until all six have arrived, so running them one after another would never
        // finish. j is captured by value, as the loop changes it while earlier jobs run.
        processor.startSpectrogramAnalysis ([&arrived, j] (const std::atomic<bool>& cancelled) {
            // All start before any ends, so they truly overlap.
            ++arrived;
            while (arrived.load() < jobs && ! cancelled.load())
                std::this_thread::yield();
            pallastra::analysis::Result r;
            r.spectrum.fill (static_cast<float> (j + 1));
            return r;
        });
    }
    while (processor.analysisJobs.numRunning() > 0)
        std::this_thread::yield();

    // Which job hands over last is left to the scheduler, so any value from 1 to 6 will do. The
    // lock goes out of scope before the processor, which leaves the mutex free for the destructor.
    const std::lock_guard<std::mutex> lock (processor.pendingSpectrogramMutex);
    ASSERT_NE (processor.pendingSpectrogram, nullptr);
    EXPECT_GE (processor.pendingSpectrogram->spectrum[0], 1.0f);
    EXPECT_EQ (processor.pendingSpectrogram->nextFrame, 0);
}

TEST (AnalysisThread, NoJobStartsOnceCancelled)
{
    pallastra::BackgroundJobs jobs;
    jobs.cancelAndWait();
    EXPECT_FALSE (jobs.start ([] (const std::atomic<bool>&) { ADD_FAILURE() << "ran after cancel"; }));
    EXPECT_EQ (jobs.numRunning(), 0);
}
}  // namespace
