#pragma once

#include <string_view>
#include <vector>

namespace dunmere
{
// One parameter a factory preset sets: its ID and raw value.
struct PresetSetting
{
    const char* parameterId;
    float rawValue;
};

// A sound the instrument ships with. It names only the parameters it sets;
// every other one it leaves at its default, and those the parameter table
// marks preset-agnostic it does not touch at all.
struct FactoryPreset
{
    const char* name;
    const char* category;
    const char* description; // one line
    std::vector<PresetSetting> settings;
};

// The factory presets in the order hosts list them as programs. The first is
// the instrument's default state.
const std::vector<FactoryPreset>& factoryPresets();

// The factory preset of that name (compared ignoring case), or nullptr.
const FactoryPreset* findFactoryPreset (std::string_view name);
} // namespace dunmere
