#pragma once

#include <juce_core/juce_core.h>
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

// Delivers messages (posted calls, timer ticks, change broadcasts) until the condition holds;
// false when it still fails after the timeout.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::yield();
    }
    return true;
}
}  // namespace pallastra::test
