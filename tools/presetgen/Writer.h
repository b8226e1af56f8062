#pragma once

#include "Draft.h"

#include <string>

// The factory files: compact numbers (cells to three decimals, parameters to six significant
// digits), one grid frame per line, plain ASCII, each file in the members of its generation.
namespace presetgen
{
// Rounds every value to what its written form reads back as, so a file reads back exactly.
void canonicalise (Draft& draft);

std::string fileText (const Draft& draft);

// "<category>_<NN>_<name>.json" in lower case, other characters as "_": unique resource names.
std::string fileName (const Draft& draft, int indexInCategory);
}  // namespace presetgen
