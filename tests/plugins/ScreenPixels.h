#pragma once

#include <optional>

namespace dunmere
{
// What the X server shows, whichever program or connection drew it: a
// plug-in's editor paints into a window of its own that the host embeds.

// A bare X server lacks atoms a desktop provides, and JUCE asks for some of
// them when a window appears. A JUCE application carries on past such errors
// (Xlib's default would end the process); a test program installs that
// tolerance itself.
void tolerateXErrors();

// The number of distinct colours in a screen rectangle, or -1 when the
// display or the rectangle cannot be read.
int distinctColoursOnScreen (int x, int y, int width, int height);

// True when the window holds, at any depth, a viewable window of the given
// size that another X connection made (the plug-in's own editor window).
bool holdsForeignWindowOfSize (unsigned long window, int width, int height);

struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the viewable window with this title is on the screen, if there is one.
std::optional<ScreenArea> findViewableWindowNamed (const char* title);
} // namespace dunmere
