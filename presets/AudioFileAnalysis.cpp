/*
 * Runs spectrogram analyses as background jobs and leaves each successful result in one
 * mutex-guarded slot of the processor. Once the analysis returns, the job drops a cancelled
 * result, posts a message for a file or pitch error, or fills the slot and then asks the message
 * thread to start the timer. The slot is filled before that call is posted, so the timer it starts
 * finds a result already handed over.
 */
#include "engine/PluginProcessor.h"

#include "Alerts.h"
#include "AudioFileInput.h"

void HalvornAudioProcessor::analyzeAudioFileAndSetSpectrogram (const juce::File& file)
{
    startSpectrogramAnalysis ([this, file] (const std::atomic<bool>& cancelled) {
        return pallastra::audiofile::analyseFile (file, formatManager, &cancelled);
    });
}

void HalvornAudioProcessor::startSpectrogramAnalysis (SpectrogramAnalysis analyse)
{
    // The job uses this only while it runs; the posted call goes through the lifeline, because it
    // may be delivered after the processor is gone.
    analysisJobs.start ([this, analyse = std::move (analyse), processorLifeline = lifeline] (const std::atomic<bool>& cancelled) {
        auto result = analyse (cancelled);
        if (cancelled.load())
            return;  // the processor is going away

        using pallastra::analysis::Status;
        using pallastra::alerts::Icon;
        switch (result.status)
        {
            case Status::fileError:
                pallastra::alerts::postMessage (Icon::warning, "File Error", "Could not read the audio file.");
                return;
            case Status::analysisError:
                pallastra::alerts::postMessage (Icon::warning, "Analysis Error", "Could not detect a clear fundamental pitch in the audio file.");
                return;
            case Status::cancelled:
                return;
            case Status::ok:
                break;
        }

        auto pending = std::make_unique<PendingSpectrogram>();
        pending->spectrum = result.spectrum;
        pending->noiseSpectrum = result.noiseSpectrum;
        handOverPendingSpectrogram (std::move (pending));

        juce::MessageManager::callAsync ([processorLifeline] {
            processorLifeline->callIfAlive ([] (HalvornAudioProcessor& p) { p.startTimer (pendingSpectrogramIntervalMs); });
        });
    });
}

void HalvornAudioProcessor::handOverPendingSpectrogram (std::unique_ptr<PendingSpectrogram> result)
{
    const std::lock_guard<std::mutex> lock (pendingSpectrogramMutex);
    // A result still waiting here is replaced, so only the newest one is kept.
    pendingSpectrogram.swap (result);
    result.reset();  // the older result, deleted under the lock
}
