#pragma once

#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

struct HumanDescription;

// The script's human description as it lies in managed memory: arrays of
// script HumanBone and SkeletonBone records, the seven rig parameters in the
// builder's order and the translation flag.
struct ScriptHumanLimit
{
    float min[3];
    float max[3];
    float center[3];
    float axisLength;
    int32_t useDefaultValues;
};

struct ScriptHumanBone
{
    ScriptingStringPtr boneName;
    ScriptingStringPtr humanName;
    ScriptHumanLimit limit;
};

struct ScriptSkeletonBone
{
    ScriptingStringPtr name;
    ScriptingStringPtr parentName;
    float position[3];
    float rotation[4];
    float scale[3];
};

struct ScriptHumanDescription
{
    ScriptingArrayPtr human;
    ScriptingArrayPtr skeleton;
    float parameters[7];
    uint8_t hasTranslationDoF;
};

namespace AvatarBuilder
{
// The builder's description of a script's one; absent arrays give empty
// lists, the root-motion fields and the parent check stay off.
void ConvertHumanDescription(const ScriptHumanDescription& script, HumanDescription& description);
} // namespace AvatarBuilder

// Hands the avatar bindings to the module's binding registration.
void AddAvatarScriptBindings();
// The registered names (Avatar, HumanTrait, HumanPoseHandler, AvatarBuilder),
// null-terminated.
const char* const* GetAvatarScriptBindingNames();
