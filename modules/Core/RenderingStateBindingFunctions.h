#pragma once

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The rendering-state bindings this module implements, named in CoreBindings.def.

// SorviEngine.Gizmos: the player draws no gizmos; the rest share DoNothing.
void Gizmos_INTERNAL_get_color(ColorRGBA* value);
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value);

// SorviEngine.RendererExtensions
void RendererExtensions_UpdateGIMaterialsForRenderer(ScriptingObjectPtr renderer);

// SorviEngine.Camera: the mouse-event raycasts (null without the module, for
// a too short distance or a degenerate ray).
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance);
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance);

// SorviEngine.DynamicGI: the GI settings of the lightmap settings, and the GI
// manager's state when there is one.
float DynamicGI_get_indirectScale();
void DynamicGI_set_indirectScale(float scale);
float DynamicGI_get_updateThreshold();
void DynamicGI_set_updateThreshold(float threshold);
void DynamicGI_UpdateEnvironment();
bool DynamicGI_get_synchronousMode();
void DynamicGI_set_synchronousMode(bool synchronous);
void DynamicGI_INTERNAL_CALL_SetEmissive(ScriptingObjectPtr renderer, const ColorRGBA* color);

// SorviEngineInternal.GIDebugVisualisation: the process-wide visualisation
// (getters read false or 0, the rest do nothing, while it does not exist).
int32_t GIDebugVisualisation_get_texType();
void GIDebugVisualisation_set_texType(int32_t type);
void GIDebugVisualisation_ResetRuntimeInputTextures();
void GIDebugVisualisation_PlayCycleMode();
void GIDebugVisualisation_PauseCycleMode();
void GIDebugVisualisation_StopCycleMode();
bool GIDebugVisualisation_get_cycleMode();
bool GIDebugVisualisation_get_pauseCycleMode();
void GIDebugVisualisation_CycleSkipInstances(int32_t skip);
void GIDebugVisualisation_CycleSkipSystems(int32_t skip);
