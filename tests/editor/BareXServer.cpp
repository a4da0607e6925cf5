/*
 * Replaces Xlib's default error handler, which ends the process, with one that ignores errors.
 */
#include "BareXServer.h"

#include <X11/Xlib.h>

namespace dunmere
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateXErrorsLikeAJuceApplication() { XSetErrorHandler (ignoreXError); }
} // namespace dunmere
