/*
 * Drives the X server as a user would and reads back what is on the screen, over a connection
 * separate from the one the tested windows use. The constructor leaves display null when there is
 * no server or no XTEST, and the other methods hand it to Xlib unchecked, so callers must test
 * isOpen() first. Input methods queue fake events and flush them without waiting for their effect;
 * mappedWindows() and pixels() ask the server and wait for its answer.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace pallastra::host
{
namespace
{
    ::Display* asDisplay (void* d) { return static_cast<::Display*> (d); }

    // Depth first, each window before its own children. A window that is not viewable is skipped
    // with its whole subtree, since nothing inside it can be seen either.
    void collect (::Display* d, ::Window window, std::vector<XInput::Window>& found)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            int x = 0, y = 0;
            ::Window ignored = 0;
            // Attributes give a position relative to the parent, so the window's own corner (0, 0)
            // is translated to the root to get screen coordinates.
            XTranslateCoordinates (d, children[i], root, 0, 0, &x, &y, &ignored);

            // The title as stored, whatever its encoding (the titles looked for are plain ASCII).
            std::string name;
            XTextProperty title {};
            if (XGetWMName (d, children[i], &title) != 0 && title.value != nullptr)
            {
                // Format 8 means the value is a row of bytes; other formats leave the name empty,
                // but the window is still listed.
                if (title.format == 8)
                    name.assign (reinterpret_cast<const char*> (title.value), title.nitems);
                XFree (title.value);
            }
            found.push_back ({ name, x, y, attributes.width, attributes.height });
            collect (d, children[i], found);
        }
        if (children != nullptr)
            XFree (children);
    }
}  // namespace

XInput::XInput()
{
    auto* d = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (d != nullptr && XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) == 0)
    {
        // Without XTEST no event could be sent, so the connection counts as not open.
        XCloseDisplay (d);
        d = nullptr;
    }
    display = d;
}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XInput::click (int screenX, int screenY, int button)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screenX, screenY, CurrentTime);
    // The last argument is a delay in milliseconds before the event: the press comes 20 ms after
    // the move and the release 20 ms after that. The screen number -1 above means the screen the
    // pointer is on.
    XTestFakeButtonEvent (d, static_cast<unsigned int> (button), True, 20);
    XTestFakeButtonEvent (d, static_cast<unsigned int> (button), False, 20);
    XFlush (d);
}

void XInput::moveTo (int screenX, int screenY)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screenX, screenY, CurrentTime);
    XFlush (d);
}

void XInput::press (int button)
{
    auto* d = asDisplay (display);
    XTestFakeButtonEvent (d, static_cast<unsigned int> (button), True, CurrentTime);
    XFlush (d);
}

void XInput::release (int button)
{
    auto* d = asDisplay (display);
    XTestFakeButtonEvent (d, static_cast<unsigned int> (button), False, CurrentTime);
    XFlush (d);
}

void XInput::pressKey (const char* keySymbolName)
{
    auto* d = asDisplay (display);
    // Fake key events take key codes, so the name goes through the symbol to the key that carries
    // it. No modifier is added: "A" presses the same key as "a".
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keySymbolName));
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, 20);
    XFlush (d);
}

std::vector<XInput::Window> XInput::mappedWindows() const
{
    std::vector<Window> found;
    auto* d = asDisplay (display);
    // Waits until the server has handled this connection's earlier requests, so the tree read next
    // includes their effect. False keeps queued events.
    XSync (d, False);
    collect (d, DefaultRootWindow (d), found);
    return found;
}
std::vector<std::uint32_t> XInput::pixels (int screenX, int screenY, int width, int height) const
{
    auto* d = asDisplay (display);
    // An image of the root includes the windows lying on it, but not the pointer. The area must
    // lie wholly on the screen, or the server refuses the request.
    auto* image = XGetImage (d, DefaultRootWindow (d), screenX, screenY, static_cast<unsigned int> (width),
                             static_cast<unsigned int> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<std::uint32_t> rgb;
    rgb.reserve (static_cast<size_t> (width) * static_cast<size_t> (height));
    // Point (x, y) of the area lands at index y * width + x: with a width of 10, (3, 2) is entry
    // 23. The mask drops whatever the pixel holds above its 24 colour bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.push_back (static_cast<std::uint32_t> (XGetPixel (image, x, y)) & 0xffffffu);
    XDestroyImage (image);
    return rgb;
}
}  // namespace pallastra::host
