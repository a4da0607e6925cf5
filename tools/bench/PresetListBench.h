#pragma once

namespace dunmere
{
// dunmere-bench --preset-list: a folder of 1,000 user presets, written once
// into a temporary folder, listed by the preset manager (read, checked and
// sorted) in several rounds; the fastest and the median against the 100 ms
// a player may wait for the preset menu.
int benchPresetList();
} // namespace dunmere
