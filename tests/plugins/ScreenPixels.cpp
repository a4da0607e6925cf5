/*
 * Looks at the X11 screen from outside the toolkit, to tell whether windows are really shown and
 * have something drawn in them. Each query opens its own short-lived connection and walks the
 * window tree depth first, or reads pixels from the root window. Windows belonging to other
 * clients can vanish in the middle of such a walk, so callers that race with them should install
 * the tolerant error handler first.
 */
#include "ScreenPixels.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include <X11/Xlib.h>
#include <X11/Xlibint.h> // each connection's id range (resource base and mask)
#include <X11/Xutil.h>
#undef min // Xlibint's, which the standard library headers above do not need
#undef max

namespace dunmere
{
namespace
{
// Xlib's default handler ends the process on an error such as BadWindow. With this one the failing
// call simply reports failure to its caller.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Closes the connection on each way out of a query, early returns included.
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

DisplayConnection openDisplay()
{
    DisplayConnection display (XOpenDisplay (nullptr));
    if (display != nullptr)
        XSync (display.get(), False);
    return display;
}

// Searches all levels below the window for a viewable one of exactly this size made by another
// client. A child that fails the test is searched in turn, and one that has vanished fails both
// calls and counts as not found.
bool holdsForeignWindow (Display* display, Window window, XID ownerBase, int width, int height)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes {};
        // An X id is the client's base plus bits within the mask, so clearing the mask leaves the
        // owner. With mask 0x1fffff, 0x2400007 belongs to base 0x2400000 and 0x2600003 to
        // 0x2600000. This relies on the server giving its clients the same mask.
        const auto madeElsewhere = (children[i] & ~display->resource_mask) != ownerBase;
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && madeElsewhere && attributes.map_state == IsViewable && attributes.width == width &&
            attributes.height == height)
            found = true;
        else
            found = holdsForeignWindow (display, children[i], ownerBase, width, height);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// Returns the first match in depth-first order. The descent is needed because window managers
// often place an application's window inside a frame of their own. The title must match exactly,
// and a match that is not viewable does not end the search.
std::optional<Window> viewableWindowNamed (Display* display, Window window, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;

    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes {};
        if (XFetchName (display, children[i], &name) != 0 && name != nullptr)
        {
            if (std::strcmp (name, title) == 0 && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found = children[i];
            XFree (name);
        }
        if (!found)
            found = viewableWindowNamed (display, children[i], title);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

// The handler applies to the whole process, including connections opened by other libraries.
void tolerateXErrors() { XSetErrorHandler (ignoreXError); }

// Counts pixel values as they appear on screen, so anything covering the area is counted too. A
// flat area gives 1; -1 means there was no display, no area or no image.
int distinctColoursOnScreen (int x, int y, int width, int height)
{
    const auto display = openDisplay();
    if (display == nullptr || width <= 0 || height <= 0)
        return -1;

    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;

    std::unordered_set<unsigned long> colours;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            colours.insert (XGetPixel (image, column, row));
    XDestroyImage (image);
    return (int)colours.size();
}

bool holdsForeignWindowOfSize (unsigned long window, int width, int height)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;

    // The base of the client that made the given window, against which its descendants are
    // compared.
    const auto ownerBase = window & ~display->resource_mask;
    return holdsForeignWindow (display.get(), window, ownerBase, width, height);
}

std::optional<ScreenArea> findViewableWindowNamed (const char* title)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return std::nullopt;

    const auto root = DefaultRootWindow (display.get());
    const auto window = viewableWindowNamed (display.get(), root, title);
    XWindowAttributes attributes {};
    Window child = 0;
    ScreenArea area;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to root coordinates instead. A borderless window at (4, 24) in a borderless frame
    // at (100, 50) is reported at (104, 74).
    if (!window || XGetWindowAttributes (display.get(), *window, &attributes) == 0 ||
        !XTranslateCoordinates (display.get(), *window, root, 0, 0, &area.x, &area.y, &child))
        return std::nullopt;

    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}
} // namespace dunmere
