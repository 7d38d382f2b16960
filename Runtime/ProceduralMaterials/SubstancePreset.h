#pragma once

// The preset text of a procedural material's input values.

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/ProceduralMaterials/SubstanceInput.h"

// The characters up to the next line feed or the end; position moves past the line feed.
std::string ReadPresetLine(const char* text, size_t length, size_t& position);
// The comma-separated values of the first `name="..."` in the line; empty when absent or malformed.
std::vector<std::string> ExtractPresetAttribute(const std::string& line, const char* name);
// The preset of inputs for a material name.
std::string WritePresetText(const char* materialName, const SubstanceInputs& inputs);

// One preset input line read: the input it names (null when none or
// skipped) and its values; false for lines that are not inputs.
struct PresetInputValue
{
    SubstanceInput* input = nullptr;
    float value[4] = {0, 0, 0, 0};
};
// Reads the values of a preset text into values; false when the first line
// does not name format version 1.0.
bool ReadPresetText(const char* text, SubstanceInputs& inputs, std::vector<PresetInputValue>& values);
