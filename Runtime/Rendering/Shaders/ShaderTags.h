#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// Shader subshader and pass tags ("LightMode", "Queue", ...) turned into small
// integers, compared case-insensitively. Any thread may register and look up
// between InitShaderTags and CleanupShaderTags.
using ShaderTagID = int32_t;

// Ids fixed by InitShaderTags, in registration order.
enum : ShaderTagID
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kShaderTagBuiltinCount = 13
};

// The id of the text, registering it when it is new. -1 when the registry
// does not exist.
ShaderTagID GetShaderTagID(const String& name);
// The text of an id; "<unknown tag>" when no text has it.
String GetShaderTagName(ShaderTagID id);

void InitShaderTags();
void CleanupShaderTags();
