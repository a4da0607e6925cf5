/* Plays the part of a desktop's close button for tests on a bare X server:
   close-window-when-shown TITLE SETTLE_SECONDS TIMEOUT_SECONDS [GO_FILE]

   It first interns WM_PROTOCOLS and WM_DELETE_WINDOW (on a server without a
   window manager nobody else has, and a program only takes part in the close
   protocol when they exist), prints "ready", waits for a mapped top-level
   window with the given title, lets it settle, sends it WM_DELETE_WINDOW and
   prints "closed". With GO_FILE it also waits, after settling, until that
   file exists, so a test can work in the window first. Holding the connection also keeps the server from
   resetting, which would forget the atoms. Exit status 1 on timeout. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int ignoreErrors (Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static void sendCloseRequest (Display* display, Window window, Atom protocols, Atom deleteWindow)
{
    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
}

static int hasTitle (Display* display, Window window, const char* title)
{
    XTextProperty name;
    if (XGetWMName (display, window, &name) == 0 || name.value == NULL)
        return 0;
    const int matches = name.nitems == strlen (title) && memcmp (name.value, title, name.nitems) == 0;
    XFree (name.value);
    return matches;
}

static Window findMappedWindow (Display* display, const char* title)
{
    Window root, parent, *children = NULL, found = 0;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable && hasTitle (display, children[i], title))
            found = children[i];
    }
    if (children != NULL)
        XFree (children);
    return found;
}

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        fprintf (stderr, "usage: close-window-when-shown TITLE SETTLE_SECONDS TIMEOUT_SECONDS [GO_FILE]\n");
        return 2;
    }
    const char* title = argv[1];
    const double settleSeconds = atof (argv[2]);
    const double timeoutSeconds = atof (argv[3]);
    const char* goFile = argc == 5 ? argv[4] : NULL;

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "close-window-when-shown: cannot open the display\n");
        return 1;
    }

    /* Windows come and go while the tree is searched (the app's own transient
       windows among them): a window gone between the query and the look at its
       attributes is simply not the one sought, not a reason to exit. */
    XSetErrorHandler (ignoreErrors);

    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);
    printf ("ready\n");
    fflush (stdout);

    const useconds_t pollMicroseconds = 100000;
    Window window = 0;
    for (double waited = 0; window == 0 && waited < timeoutSeconds; waited += pollMicroseconds / 1e6)
    {
        window = findMappedWindow (display, title);
        if (window == 0)
            usleep (pollMicroseconds);
    }
    if (window == 0)
    {
        fprintf (stderr, "close-window-when-shown: no window titled '%s' appeared\n", title);
        XCloseDisplay (display);
        return 1;
    }

    usleep ((useconds_t)(settleSeconds * 1e6));
    for (double waited = 0; goFile != NULL && access (goFile, F_OK) != 0; waited += pollMicroseconds / 1e6)
    {
        if (waited > timeoutSeconds)
        {
            fprintf (stderr, "close-window-when-shown: %s never appeared\n", goFile);
            XCloseDisplay (display);
            return 1;
        }
        usleep (pollMicroseconds);
    }

    /* A program busy at that moment may miss the first request, as a
       person's first click on a close button can be missed: ask again every
       two seconds while the window is still there. */
    sendCloseRequest (display, window, protocols, deleteWindow);
    printf ("closed 0x%lx\n", (unsigned long)window);
    fflush (stdout);
    for (int attempt = 0; attempt < 15 && findMappedWindow (display, title) == window; ++attempt)
    {
        sleep (2);
        if (findMappedWindow (display, title) == window)
            sendCloseRequest (display, window, protocols, deleteWindow);
    }

    /* Stay connected a moment longer, so the server does not reset under a
       program that is still quitting. */
    sleep (2);
    XCloseDisplay (display);
    return 0;
}
