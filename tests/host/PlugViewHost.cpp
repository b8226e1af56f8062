/*
 * Embeds the editor view of a second edit controller in an X11 window of this process, with
 * Internals as the frame that the view calls back into and HostRunLoop serving its descriptors and
 * timers. The constructor works in stages and stops early with an error text, leaving the later
 * pointers null; the destructor checks them and undoes the stages. Sizes travel both ways:
 * resizeAsHost pushes one to the view, resizeView accepts one from it. Events and timers are
 * delivered while the message loop runs, which is why the steps are separated by short runs of it.
 */
#include "PlugViewHost.h"

// Has to be defined before the header below is read: it limits that header to declarations, so the
// SDK's definitions are not compiled again here.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <map>
#include <vector>

using namespace Steinberg;

namespace pallastra::host
{
// Blocks the caller for the given time while dispatching messages, so it belongs on the message
// thread.
void runMessageLoopFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

namespace
{
    // The host side of the Linux event loop a VST3 view expects: its file descriptors and
    // timers are served by this process's message loop.
    class HostRunLoop final : public Linux::IRunLoop
    {
    public:
        // The callbacks capture `this`, so they must be gone before the map is. The timers stop as
        // their Tick objects are destroyed.
        ~HostRunLoop()
        {
            for (const auto& [fd, handlers] : handlersByFd)
                juce::LinuxEventLoop::unregisterFdCallback (fd);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            // One loop callback serves all handlers of a descriptor. It is installed with the
            // first handler, so the emptiness check has to come before push_back; later handlers
            // just join the list. Handlers are kept as plain pointers without a reference, so they
            // must unregister before they die.
            auto& handlers = handlersByFd[fd];
            if (handlers.empty())
                juce::LinuxEventLoop::registerFdCallback (fd, [this] (int descriptor) {
                    for (auto* h : handlersByFd[descriptor])
                        h->onFDIsSet (descriptor);
                });
            handlers.push_back (handler);
            return kResultTrue;
        }

        // The caller names just the handler, so it is removed from every descriptor it was
        // registered for. An unknown handler also yields kResultTrue.
        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            for (auto it = handlersByFd.begin(); it != handlersByFd.end();)
            {
                auto& handlers = it->second;
                handlers.erase (std::remove (handlers.begin(), handlers.end(), handler), handlers.end());
                if (handlers.empty())
                {
                    // Needs the key in `it`, so it comes before the erase that invalidates that
                    // iterator.
                    juce::LinuxEventLoop::unregisterFdCallback (it->first);
                    it = handlersByFd.erase (it);
                }
                else
                {
                    ++it;
                }
            }
            return kResultTrue;
        }

        // The timer starts at once. Registering a handler twice gives it two independent ticks,
        // and unregisterTimer removes both.
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            if (handler == nullptr || milliseconds == 0)
                return kInvalidArgument;
            timers.push_back (std::make_unique<Tick> (handler, static_cast<int> (milliseconds)));
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t->handler == handler; }), timers.end());
            return kResultTrue;
        }

        // Owned by the frame: reference counting is not needed.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        // Offers no interfaces, not even its own: a view gets at the run loop through the frame's
        // queryInterface.
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }

    private:
        // Turns a JUCE timer into calls on the plug-in's handler, made from the message loop.
        struct Tick : juce::Timer
        {
            Tick (Linux::ITimerHandler* h, int ms) : handler (h) { startTimer (ms); }
            ~Tick() override { stopTimer(); }
            void timerCallback() override { handler->onTimer(); }
            Linux::ITimerHandler* handler;
        };

        // A non-empty list means that a loop callback is installed for that descriptor.
        std::map<int, std::vector<Linux::IEventHandler*>> handlersByFd;
        std::vector<std::unique_ptr<Tick>> timers;
    };
}  // namespace

// The view holds this object's address from setFrame(&in) to setFrame(nullptr), so it must stay
// put and outlive that span. The interface pointers are plain ones, released by hand in
// ~PlugViewHost.
struct PlugViewHost::Internals final : public IPlugFrame
{
    // A plug-in asking for a new size of its own: a host grants it.
    tresult PLUGIN_API resizeView (IPlugView* requester, ViewRect* newSize) override
    {
        // The view is given this frame after both components exist, so a request from it can use
        // them unchecked.
        if (requester != view || newSize == nullptr)
            return kInvalidArgument;
        window->setSize (newSize->getWidth(), newSize->getHeight());
        embedded->setSize (newSize->getWidth(), newSize->getHeight());
        // Confirms the size to the view once the host's side already has it.
        view->onSize (newSize);
        return kResultTrue;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    // A view on Linux asks its frame for the run loop here. The answer is a separate object, and
    // no reference is added because neither object counts them.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (&runLoop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    HostRunLoop runLoop;
    // Holds the plug-in's library open until Internals is destroyed, which happens after the
    // destructor body has released the view and controller whose code lives in it.
    juce::DynamicLibrary module;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    IPlugView* view = nullptr;
    // Set once, from the result of attached(). It tells the destructor whether removed() is due,
    // and isOpen reports it.
    bool attached = false;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    std::unique_ptr<juce::Component> window;
};

PlugViewHost::PlugViewHost (juce::AudioPluginInstance& plugin, const juce::File& bundle) : internals (std::make_unique<Internals>())
{
    auto& in = *internals;
    auto* component = static_cast<Vst::IComponent*> (plugin.getPlatformSpecificData());
    // For a bundle Foo.vst3 this gives Foo.vst3/Contents/x86_64-linux/Foo.so. Opening a library
    // that the process has already loaded yields the same image.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    if (component == nullptr || ! in.module.open (binary.getFullPathName()))
    {
        problem = "cannot reach the bundle's component";
        return;
    }

    // A second edit controller of the same component, connected to it as a host connects one.
    using GetFactory = IPluginFactory* (PLUGIN_API*) ();
    auto* getFactory = reinterpret_cast<GetFactory> (in.module.getFunction ("GetPluginFactory"));
    TUID controllerClass {};
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    // The order matters: the null check guards the factory call, and the component has to fill in
    // the class ID before createInstance reads it.
    if (factory == nullptr || component->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&in.controller)) != kResultOk
        || in.controller == nullptr)
    {
        problem = "cannot create an edit controller";
        return;
    }
    factory->release();
    in.controller->initialize (nullptr);
    // Both queries hand over a reference that the destructor releases.
    in.controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&in.controllerConnection));
    component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&in.componentConnection));
    if (in.controllerConnection == nullptr || in.componentConnection == nullptr)
    {
        problem = "no connection points";
        return;
    }
    // Connected in one direction: the controller learns of the component, while the component is
    // not told about this second controller.
    in.controllerConnection->connect (in.componentConnection);

    in.view = in.controller->createView (Vst::ViewType::kEditor);
    if (in.view == nullptr || in.view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        problem = "the controller makes no X11 editor view";
        return;
    }

    ViewRect size {};
    // Read before anything is shown, so that the frame opens at the view's own size.
    in.view->getSize (&size);
    // Takes keyboard focus, but does not let the embedded window resize it; sizes go through
    // resizeView and resizeAsHost.
    in.embedded = std::make_unique<juce::XEmbedComponent> (true, false);
    in.embedded->setSize (size.getWidth(), size.getHeight());
    // A window the window manager leaves alone: only the plug-in and this host size it.
    in.window = std::make_unique<juce::Component>();
    in.window->setSize (size.getWidth(), size.getHeight());
    in.window->addAndMakeVisible (*in.embedded);
    in.window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    in.window->setVisible (true);
    runMessageLoopFor (100);

    // The frame comes before attached(), because the view may need its run loop while attaching.
    // The X11 window ID is then passed as the pointer value itself.
    in.view->setFrame (&in);
    in.attached = in.view->attached (reinterpret_cast<void*> (in.embedded->getHostWindowID()), kPlatformTypeX11EmbedWindowID) == kResultOk;
    if (! in.attached)
        problem = "the view did not attach";
    runMessageLoopFor (200);
}

PlugViewHost::~PlugViewHost()
{
    auto& in = *internals;
    // As a host closes a view: let go of the plug-in's window, then tell the view.
    if (in.embedded != nullptr)
        in.embedded->removeClient();
    if (in.view != nullptr)
    {
        // Due just for a view that did attach. Clearing the frame before the release leaves the
        // view no pointer to Internals.
        if (in.attached)
            in.view->removed();
        in.view->setFrame (nullptr);
        in.view->release();
        // The plug-in takes its window out of ours before ours goes.
        runMessageLoopFor (100);
    }
    // The child goes before the window that contains it.
    in.embedded.reset();
    in.window.reset();
    runMessageLoopFor (50);
    if (in.controllerConnection != nullptr)
    {
        // Uses componentConnection, so it has to come before that reference is released.
        in.controllerConnection->disconnect (in.componentConnection);
        in.controllerConnection->release();
    }
    if (in.componentConnection != nullptr)
        in.componentConnection->release();
    if (in.controller != nullptr)
    {
        // Pairs with initialize and comes last, once the view and the connection are gone.
        in.controller->terminate();
        in.controller->release();
    }
}

bool PlugViewHost::isOpen() const noexcept { return internals->attached; }

juce::Rectangle<int> PlugViewHost::hostSize() const { return internals->embedded != nullptr ? internals->embedded->getLocalBounds() : juce::Rectangle<int>(); }

// Asks the view afresh at each call. Without a view, or if it reports no size, the rectangle is
// empty.
juce::Rectangle<int> PlugViewHost::viewSize() const
{
    ViewRect size {};
    if (internals->view == nullptr || internals->view->getSize (&size) != kResultTrue)
        return {};
    return { size.getWidth(), size.getHeight() };
}

// Needs the view and both components, which it uses unchecked, so call it after a successful
// opening.
void PlugViewHost::resizeAsHost (int width, int height)
{
    auto& in = *internals;
    ViewRect wanted { 0, 0, width, height };
    // checkSizeConstraint changes `wanted` in place. If the view turns 1000 by 700 into 960 by
    // 640, the window, the embedding component and the view all get 960 by 640. A view that cannot
    // resize is not asked, and the request goes through unchanged.
    if (in.view->canResize() == kResultTrue)
        in.view->checkSizeConstraint (&wanted);
    in.window->setSize (wanted.getWidth(), wanted.getHeight());
    in.embedded->setSize (wanted.getWidth(), wanted.getHeight());
    in.view->onSize (&wanted);
    runMessageLoopFor (150);
}
}  // namespace pallastra::host
