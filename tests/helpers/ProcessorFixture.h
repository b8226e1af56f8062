#pragma once

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallastra::test
{
// A processor prepared for playback, as a host would leave it before the first block.
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override { prepare (48000.0, 512); }

    void prepare (double sampleRate, int blockSize)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    std::unique_ptr<HalvornAudioProcessor> processor = std::make_unique<HalvornAudioProcessor>();
};
}  // namespace pallastra::test
