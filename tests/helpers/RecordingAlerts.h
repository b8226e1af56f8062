#pragma once

#include "presets/Alerts.h"

#include <vector>

namespace pallastra::test
{
// Records the messages that would have been shown, for as long as it lives.
class RecordingAlerts final : public alerts::Reporter
{
public:
    struct Message
    {
        alerts::Icon icon;
        juce::String title, text;
    };

    void showMessage (alerts::Icon icon, const juce::String& title, const juce::String& text) override { messages.push_back ({ icon, title, text }); }

    std::vector<Message> messages;

private:
    alerts::ScopedReporter installed { *this };
};
}  // namespace pallastra::test
