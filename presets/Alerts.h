#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Messages the user must see go through one small replaceable reporter, so nothing that
// reports waits for a user and tests can record what would have been shown.
namespace pallastra::alerts
{
enum class Icon
{
    warning,
    info
};

class Reporter
{
public:
    virtual ~Reporter() = default;

    // Shows a message with one button (the framework's default label) and returns at once.
    // Message thread only.
    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& text) = 0;

    // Asks the user to confirm (first button) or cancel (second button) and returns at once;
    // the answer arrives later on the message thread, true for the first button. A box
    // closed without a choice answers false. Message thread only.
    using Answer = std::function<void (bool confirmed)>;
    virtual void confirm (Icon icon, const juce::String& title, const juce::String& text,
                          const juce::String& confirmButton, const juce::String& cancelButton, Answer answer) = 0;
};

// The reporter in use: the framework's asynchronous message boxes unless one is installed.
Reporter& current();

// Installs a reporter for as long as this object lives (tests). Not nestable across threads.
class ScopedReporter
{
public:
    explicit ScopedReporter (Reporter& reporter);
    ~ScopedReporter();

    ScopedReporter (const ScopedReporter&) = delete;
    ScopedReporter& operator= (const ScopedReporter&) = delete;

private:
    Reporter* previous;
};

// Posts a message to the message thread, for callers on other threads.
void postMessage (Icon icon, const juce::String& title, const juce::String& text);
}  // namespace pallastra::alerts
