#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// A material curve's attribute, "[index].name.c", "name.c" or "name": the
// material index (0 without the bracket), the property name, the kind (10 a
// float, 11 one component of a colour or vector, 12 one component of a
// texture's scale and offset) and the component. c picks r/x 0, g/y 1, b/z 2,
// a/w 3 ("r" only as the last character of the attribute), or "s"/"o" then
// the scale (0, 1) or offset (2, 3) component, the first of a pair when the
// attribute ends in "x".
struct LegacyMaterialAttribute
{
    String name{kMemAnimation};
    int32_t materialIndex = 0;
    uint32_t kind = 0;
    uint32_t component = 0;
};

// False when the text does not parse (no "." after a bracket, an unknown
// component letter, an empty name).
bool ParseLegacyMaterialAttribute(const char* attribute, LegacyMaterialAttribute& result);
