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
