/*
 * Words the capo box's choices; zero or less means no capo.
 */
#include "InterfaceTexts.h"

namespace dunmere
{
std::string capoChoiceLabel (int fret) { return fret <= 0 ? "No capo" : "Fret " + std::to_string (fret); }
} // namespace dunmere
