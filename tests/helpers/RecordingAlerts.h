#pragma once

#include "presets/Alerts.h"

#include <vector>

namespace pallastra::test
{
// Records the messages and confirmations that would have been shown, for as long as it lives.
// A test answers a recorded confirmation by calling its answer, as the user's click would.
class RecordingAlerts final : public alerts::Reporter
{
public:
    struct Message
    {
        alerts::Icon icon;
        juce::String title, text;
    };

    struct Confirmation
    {
        alerts::Icon icon;
        juce::String title, text, confirmButton, cancelButton;
        Answer answer;
    };

    void showMessage (alerts::Icon icon, const juce::String& title, const juce::String& text) override { messages.push_back ({ icon, title, text }); }

    void confirm (alerts::Icon icon, const juce::String& title, const juce::String& text, const juce::String& confirmButton,
                  const juce::String& cancelButton, Answer answer) override
    {
        confirmations.push_back ({ icon, title, text, confirmButton, cancelButton, std::move (answer) });
    }

    std::vector<Message> messages;
    std::vector<Confirmation> confirmations;

private:
    alerts::ScopedReporter installed { *this };
};
}  // namespace pallastra::test
