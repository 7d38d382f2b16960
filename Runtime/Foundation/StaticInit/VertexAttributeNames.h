#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// The vertex input names of translated GLSL shaders, in both naming
// conventions, with the vertex channel each feeds (0 position, 1 normal,
// 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent).
struct VertexAttributeName
{
    String name;
    uint32_t channel;
};

constexpr int kVertexAttributeNameCount = 18;

const VertexAttributeName* GetVertexAttributeNames();

// Binds an attribute location to a name in the program being set up.
using BindVertexAttributeFunction = void (*)(void* userData, uint32_t location, const char* name);

// Walks the table in order: each name found in the source text (a plain
// substring test) gets the next location, from 0, and sets its channel bit in
// the mask. Fails, logging "Shader uses too many vertex attributes for this
// platform (max is %i)", when a name is found with every location taken.
bool BindVertexAttributes(const char* sourceText, int maxAttributes, BindVertexAttributeFunction bind, void* userData,
                          uint32_t* channelMask);
