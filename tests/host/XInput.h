#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pallastra::host
{
// A connection of the test's own to the X server, for what a person does at the screen: pressing
// mouse buttons (through the XTEST extension, so the events reach whichever window is under the
// pointer, the plug-in's included) and seeing which windows are on the screen.
class XInput
{
public:
    XInput();
    ~XInput();

    bool isOpen() const noexcept { return display != nullptr; }

    // Presses and releases a button at a point of the screen (1 left, 3 right).
    void click (int screenX, int screenY, int button = 1);
    // The pointer on its own, for drags: moves, and a button held down or let go.
    void moveTo (int screenX, int screenY);
    void press (int button = 1);
    void release (int button = 1);

    // Presses and releases a key, by its X key symbol name ("Escape").
    void pressKey (const char* keySymbolName);

    struct Window
    {
        std::string name;
        int x, y, width, height;  // on the screen
    };
    // Every mapped window below the root, at any depth.
    std::vector<Window> mappedWindows() const;

    // What the screen shows in an area, row by row, as 0xRRGGBB; empty when it cannot be read.
    std::vector<std::uint32_t> pixels (int screenX, int screenY, int width, int height) const;

private:
    void* display = nullptr;
};
}  // namespace pallastra::host
