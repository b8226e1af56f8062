#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own dispatcher of one queued message (it runs the message loop); the tests
// have no modal loops, so they call it directly.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}  // namespace juce

namespace pallastra::test
{
// Delivers every message already posted to the message thread (async updates, change
// broadcasts, posted calls), as the message loop would before the next user event.
inline void deliverPendingMessages (int atMost = 1000)
{
    for (int i = 0; i < atMost && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
}  // namespace pallastra::test
