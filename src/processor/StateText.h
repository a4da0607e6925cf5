#pragma once

// The framework's XML parser is written for trusted text. On other text it can
// loop forever (a processing instruction followed by text inside an element),
// read past its buffer (bytes that are not UTF-8, an unterminated "&#x"
// reference at the end), expand entities from a document type, accept an
// attribute twice (the value tree then answers with the first copy and saves
// the last) and recurse as deep as the elements nest. A saved state is
// therefore first read by this strict reader of the XML the instrument
// writes: an optional declaration, then one element tree with quoted
// attributes, text, comments and the predefined or numeric character
// references, in well-formed UTF-8, closing tags matching, no attribute twice
// and at most 64 levels deep. Anything else is text that does not parse.

#include <cstddef>

namespace dunmere
{
bool isReadableStateText (const char* text, std::size_t length);
} // namespace dunmere
