/*
 * Declares the free functions through which scripts read and change native procedural materials
 * and their textures. Strings, arrays and objects cross as scripting pointers, while vectors and
 * colours travel through a float pointer owned by the caller. Apart from the first three, which
 * act on the shared substance system, each function takes the script object as self and raises
 * when it has no native counterpart. Inputs and generated textures are addressed by name.
 */
#pragma once

#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// SorviEngine.ProceduralMaterial and ProceduralTexture (ProceduralMaterialBindings.cpp).
void ProceduralMaterial_StopRebuilds();
// 0 is also the answer when there is no substance system.
int32_t ProceduralMaterial_get_substanceProcessorUsage();
void ProceduralMaterial_set_substanceProcessorUsage(int32_t usage);
bool ProceduralMaterial_HasProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name);
bool ProceduralMaterial_IsProceduralPropertyVisible(ScriptingObjectPtr self, ScriptingStringPtr name);
bool ProceduralMaterial_GetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name);
float ProceduralMaterial_GetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name);
int32_t ProceduralMaterial_GetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name);
// The result is written through value, which is left untouched when self has no native material.
void ProceduralMaterial_INTERNAL_CALL_GetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          float* value);
// Looks among the inputs; GetGeneratedTexture looks among the outputs.
ScriptingObjectPtr ProceduralMaterial_GetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name);
void ProceduralMaterial_SetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name, bool value);
void ProceduralMaterial_SetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value);
void ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          const float* value);
void ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                         const float* value);
void ProceduralMaterial_SetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value);
void ProceduralMaterial_SetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name,
                                             ScriptingObjectPtr texture);
bool ProceduralMaterial_IsProceduralPropertyCached(ScriptingObjectPtr self, ScriptingStringPtr name);
void ProceduralMaterial_CacheProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name, bool value);
void ProceduralMaterial_ClearCache(ScriptingObjectPtr self);
// One entry per input, in input order, or a null array after a raise.
ScriptingArrayPtr ProceduralMaterial_GetProceduralPropertyDescriptions(ScriptingObjectPtr self);
// Gives 4 while the material has no linked data.
int32_t ProceduralMaterial_get_cacheSize(ScriptingObjectPtr self);
void ProceduralMaterial_set_cacheSize(ScriptingObjectPtr self, int32_t size);
int32_t ProceduralMaterial_get_animationUpdateRate(ScriptingObjectPtr self);
void ProceduralMaterial_set_animationUpdateRate(ScriptingObjectPtr self, int32_t rate);
void ProceduralMaterial_RebuildTextures(ScriptingObjectPtr self);
void ProceduralMaterial_RebuildTexturesImmediately(ScriptingObjectPtr self);
bool ProceduralMaterial_get_isProcessing(ScriptingObjectPtr self);
bool ProceduralMaterial_get_isCachedDataAvailable(ScriptingObjectPtr self);
bool ProceduralMaterial_get_isLoadTimeGenerated(ScriptingObjectPtr self);
void ProceduralMaterial_set_isLoadTimeGenerated(ScriptingObjectPtr self, bool generated);
// Has no setter here. ProceduralTexture_get_format depends on the values 2 and 3.
int32_t ProceduralMaterial_get_loadingBehavior(ScriptingObjectPtr self);
ScriptingStringPtr ProceduralMaterial_get_preset(ScriptingObjectPtr self);
void ProceduralMaterial_set_preset(ScriptingObjectPtr self, ScriptingStringPtr text);
ScriptingObjectPtr ProceduralMaterial_GetGeneratedTexture(ScriptingObjectPtr self, ScriptingStringPtr name);
// Textures that cannot be resolved stay in the array as null entries, so its length matches the
// material's list.
ScriptingArrayPtr ProceduralMaterial_GetGeneratedTextures(ScriptingObjectPtr self);
bool ProceduralMaterial_get_isReadable(ScriptingObjectPtr self);
void ProceduralMaterial_set_isReadable(ScriptingObjectPtr self, bool readable);
void ProceduralMaterial_FreezeAndReleaseSourceData(ScriptingObjectPtr self);
bool ProceduralMaterial_get_isFrozen(ScriptingObjectPtr self);
int32_t ProceduralTexture_GetProceduralOutputType(ScriptingObjectPtr self);
bool ProceduralTexture_get_hasAlpha(ScriptingObjectPtr self);
bool ProceduralTexture_HasBeenGenerated(ScriptingObjectPtr self);
ScriptingObjectPtr ProceduralTexture_GetProceduralMaterial(ScriptingObjectPtr self);
// Taken from the baked or the current texture parameters, depending on the material's loading
// behaviour.
int32_t ProceduralTexture_get_format(ScriptingObjectPtr self);
// Holds at least one pixel, even for a texture whose data size is 0.
ScriptingArrayPtr ProceduralTexture_GetPixels32(ScriptingObjectPtr self);
