/*
 * Shows messages and confirmations as asynchronous JUCE boxes unless another Reporter is
 * installed. current() is where the choice is made: it returns the reporter set by a live
 * ScopedReporter, or else the shared message-box one. postMessage reaches it from other threads by
 * queueing the call.
 */
#include "Alerts.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace pallastra::alerts
{
namespace
{
class MessageBoxReporter final : public Reporter
{
public:
    void showMessage (Icon icon, const juce::String& title, const juce::String& text) override
    {
        juce::AlertWindow::showMessageBoxAsync (iconType (icon), title, text);
    }

    void confirm (Icon icon, const juce::String& title, const juce::String& text, const juce::String& confirmButton,
                  const juce::String& cancelButton, Answer answer) override
    {
        // The framework calls back with 1 for the first button and 0 for the second or none.
        juce::AlertWindow::showOkCancelBox (iconType (icon), title, text, confirmButton, cancelButton, nullptr,
                                            juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int button) {
                                                // An empty Answer is allowed; calling an empty
                                                // std::function would throw.
                                                if (answer)
                                                    answer (button == 1);
                                            }));
    }

private:
    static juce::MessageBoxIconType iconType (Icon icon)
    {
        return icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    }
};

MessageBoxReporter& defaultReporter()
{
    static MessageBoxReporter reporter;
    return reporter;
}

// Not owned: an installed reporter must outlive its ScopedReporter.
std::atomic<Reporter*> installed { nullptr };
}  // namespace

Reporter& current()
{
    auto* reporter = installed.load();
    return reporter != nullptr ? *reporter : defaultReporter();
}

// Remembers the reporter it replaces, so nested objects must be destroyed in reverse order for the
// right one to return.
ScopedReporter::ScopedReporter (Reporter& reporter) : previous (installed.exchange (&reporter)) {}

ScopedReporter::~ScopedReporter() { installed.store (previous); }

void postMessage (Icon icon, const juce::String& title, const juce::String& text)
{
    // The strings are captured by value, and current() runs on delivery, so the reporter installed
    // by then gets the message.
    juce::MessageManager::callAsync ([icon, title, text] { current().showMessage (icon, title, text); });
}
}  // namespace pallastra::alerts
