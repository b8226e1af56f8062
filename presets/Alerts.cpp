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
        const auto type = icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
        juce::AlertWindow::showMessageBoxAsync (type, title, text);
    }
};

MessageBoxReporter& defaultReporter()
{
    static MessageBoxReporter reporter;
    return reporter;
}

std::atomic<Reporter*> installed { nullptr };
}  // namespace

Reporter& current()
{
    auto* reporter = installed.load();
    return reporter != nullptr ? *reporter : defaultReporter();
}

ScopedReporter::ScopedReporter (Reporter& reporter) : previous (installed.exchange (&reporter)) {}

ScopedReporter::~ScopedReporter() { installed.store (previous); }

void postMessage (Icon icon, const juce::String& title, const juce::String& text)
{
    juce::MessageManager::callAsync ([icon, title, text] { current().showMessage (icon, title, text); });
}
}  // namespace pallastra::alerts
