#pragma once

#include "presets/SynthPreset.h"

#include <functional>
#include <string>
#include <vector>

// A factory preset as a recipe produces it, before it is written.
namespace presetgen
{
// The generations of the preset file format. Older ones lack the members added later, which
// the reader then gives their defaults; the factory set keeps files of every generation so the
// reader is exercised by real data.
enum class Generation
{
    ondesMode = 1,       // "ondesMode" in place of the performance mode, no later members
    performanceMode = 2, // adds "performanceMode" and "octaveShift"
    monoLegato = 3,      // adds "monoLegato" and "animLoop"
    voiceCount = 4,      // adds "voiceCount"
};

struct Draft
{
    SynthPreset preset;
    Generation generation = Generation::ondesMode;
    bool levelled = true;           // master gain chosen by playing the preset, not by the recipe
    std::string error;              // set by a recipe that cannot make its preset
};

// A recipe fills a draft whose name and category are already set.
using Recipe = std::function<void (Draft&)>;

struct RecipeEntry
{
    const char* category;
    const char* name;
    Generation generation;
    Recipe recipe;
};

// The recipes of each group of categories, in the order their presets are listed.
std::vector<RecipeEntry> basicAndKeyboardRecipes();  // Basic Waveforms, Organ, Keys, Bells
std::vector<RecipeEntry> evolvingRecipes();          // Pad, Movements, Drones, Art
std::vector<RecipeEntry> performanceRecipes();       // Bass, Leads, Arpeggiator, Tape, SFX
std::vector<RecipeEntry> analysedRecipes();          // Resynthesized, Vocoder
}  // namespace presetgen
