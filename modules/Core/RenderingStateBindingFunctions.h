#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The rendering-state bindings this module implements, named in CoreBindings.def.

// SorviEngine.Gizmos: the player draws no gizmos; the rest share DoNothing.
void Gizmos_INTERNAL_get_color(ColorRGBA* value);
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value);

// SorviEngine.RendererExtensions
void RendererExtensions_UpdateGIMaterialsForRenderer(ScriptingObjectPtr renderer);
