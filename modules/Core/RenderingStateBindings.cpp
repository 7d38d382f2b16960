// Rendering-state bindings that sit above the areas they reach: the inert
// gizmos of the player, the realtime GI refresh of a renderer and the
// cameras' mouse-event raycasts into the physics modules.
#include <cmath>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDebugVisualisation.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "modules/Core/CoreBindingFunctions.h"

// Serves managed calls about gizmo state, realtime GI and camera ray picks by handing them to the
// engine service concerned. Services that come as pointers are fetched again on each call and
// tested for null, so a missing one gives a default result or no effect. The two raycasts share
// one path: ray check, camera lookup, layer mask, cast, then the wrapper of the hit object. The GI
// calls split between stored settings, edited through one helper, and the live manager or
// visualisation.
void Gizmos_INTERNAL_get_color(ColorRGBA* value)
{
    if (value != nullptr)
        *value = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value)
{
    if (value != nullptr)
        value->SetIdentity();
}

// Without a GI manager there is nothing to refresh, and a null renderer is
// not looked at.
void RendererExtensions_UpdateGIMaterialsForRenderer(ScriptingObjectPtr renderer)
{
    EnlightenRuntimeManager* manager = GetGIManager();
    if (manager == nullptr)
        return;
    Renderer* native = ObjectCast<Renderer>(ScriptingObjectGetNativeObject(renderer));
    if (native == nullptr)
    {
        RaiseNullReferenceExceptionForObject(renderer);
        return;
    }
    // The manager gets the instance ID, not the pointer, so this call hands over no ownership of
    // the renderer.
    manager->UpdateGIMaterialsForRenderer(native->GetInstanceID());
}

namespace
{
// The ray's unit direction, or false for a degenerate ray or a distance too
// short to hit anything; the length is taken in double precision.
bool UsableRay(const Ray& ray, float distance, Vector3f& direction)
{
    // Zero and negative distances end here as well, before the direction is looked at.
    if (distance < 1.1920929e-7f)
        return false;
    const Vector3f& d = ray.direction;
    // Squaring in double keeps large components from overflowing: 1e20 squared is 1e40, beyond the
    // float range, while the length 1e20 still fits a float.
    const float length = float(std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z));
    // Written as a negated comparison so that a NaN length is refused too, since NaN > 1e-5f is
    // false. A zero direction stops here, before the division.
    if (!(length > 1e-5f))
        return false;
    // Written only on success, so callers must not read it after false. For example (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    direction = Vector3f(d.x / length, d.y / length, d.z / length);
    return true;
}

// Mouse events reach the layers the camera both draws and sends events to, never layer 2.
uint32_t MouseEventMask(const Camera& camera)
{
    // With culling mask 0b0111 and event mask 0b1110 the common bits are 0b0110; clearing bit 2
    // leaves 0b0010, so only layer 1 can be hit.
    return camera.GetCullingMask() & camera.GetEventMask() & ~4u;
}
} // namespace

ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance)
{
    RaycastInterface* physics = GetRaycastInterface();
    Vector3f direction;
    // The module and the ray are tested before the camera is resolved, so a null camera raises
    // nothing when no cast could be made anyway.
    if (physics == nullptr || !UsableRay(*ray, distance, direction))
        return nullptr;
    Camera* camera = NativeObjectOrRaise<Camera>(self);
    if (camera == nullptr)
        return nullptr;
    RaycastHit hit;
    // The cast gets the unit direction, so the scale of the caller's vector plays no part: (0, 0,
    // 10) and (0, 0, 1) lead to the same call.
    if (!physics->Raycast(ray->origin, direction, distance, MouseEventMask(*camera), 0, &hit))
        return nullptr;
    // This interface names the hit object by instance ID, which needs a lookup first; the 2D one
    // returns something the wrapper call takes directly.
    return GetScriptingWrapper(Object::FindByInstanceID(physics->GetHitGameObject(hit)));
}

ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance)
{
    Physics2DInterface* physics = GetPhysics2DInterface();
    Vector3f direction;
    if (physics == nullptr || !UsableRay(*ray, distance, direction))
        return nullptr;
    Camera* camera = NativeObjectOrRaise<Camera>(self);
    if (camera == nullptr)
        return nullptr;
    QueryHit2D hit;
    // The interface takes a signed mask. The cast keeps the bits, so a mask with layer 31 set
    // arrives as a negative number.
    if (!physics->RaycastForCamera(Ray{ray->origin, direction}, distance, int32_t(MouseEventMask(*camera)), hit))
        return nullptr;
    return GetScriptingWrapper(physics->GetHitGameObject(hit));
}

namespace
{
GISettings* EditableGISettings()
{
    // The result points into the lightmap settings and is fetched for each write, not kept. Null
    // makes the setters drop the value.
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}
} // namespace

float DynamicGI_get_indirectScale()
{
    return GetGISettings().m_IndirectOutputScale;
}

void DynamicGI_set_indirectScale(float scale)
{
    // 0 and 5 themselves pass without a warning. A scale of 7.5 is stored as 5 and -1 as 0; the
    // warning comes before the clamp so that it shows the value asked for.
    if (scale < 0.0f || scale > 5.0f)
    {
        WarningString(FormatString("Clamping DynamicGI.indirectScale to 0-%i range, was set to %f.", 5, scale));
        scale = scale < 0.0f ? 0.0f : 5.0f;
    }
    if (GISettings* settings = EditableGISettings())
        settings->m_IndirectOutputScale = scale;
}

float DynamicGI_get_updateThreshold()
{
    return GetGISettings().m_TemporalCoherenceThreshold;
}

void DynamicGI_set_updateThreshold(float threshold)
{
    // Stored as given, without the range limit of the indirect scale.
    if (GISettings* settings = EditableGISettings())
        settings->m_TemporalCoherenceThreshold = threshold;
}

void DynamicGI_UpdateEnvironment()
{
    // The two steps are independent, so either runs without the other. The render settings go
    // first, and the GI environment is invalidated after them.
    if (RenderSettings* settings = GetRenderSettings())
        settings->UpdateEnvironment();
    if (EnlightenRuntimeManager* manager = GetGIManager())
        manager->InvalidateGIEnvironment();
}

bool DynamicGI_get_synchronousMode()
{
    const EnlightenRuntimeManager* manager = GetGIManager();
    // The flag lives in the manager, so a value set while there is none is lost and this reads
    // false.
    return manager != nullptr && manager->synchronousMode;
}

void DynamicGI_set_synchronousMode(bool synchronous)
{
    if (EnlightenRuntimeManager* manager = GetGIManager())
        manager->synchronousMode = synchronous;
}

void DynamicGI_INTERNAL_CALL_SetEmissive(ScriptingObjectPtr renderer, const ColorRGBA* color)
{
    if (EnlightenRuntimeManager* manager = GetGIManager())
    {
        Renderer* native = ObjectCast<Renderer>(ScriptingObjectGetNativeObject(renderer));
        // A renderer that yields no native object is passed on as ID 0 and raises nothing, unlike
        // in the material refresh. The colour is read only when a manager exists.
        manager->SetEmissive(native != nullptr ? native->GetInstanceID() : 0, *color);
    }
}

int32_t GIDebugVisualisation_get_texType()
{
    const GIDebugVisualisation* visualisation = GetGIDebugVisualisation();
    // A result of 0 can mean type 0 or no visualisation.
    return visualisation ? visualisation->GetTexType() : 0;
}

void GIDebugVisualisation_set_texType(int32_t type)
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->SetTexType(type);
}

void GIDebugVisualisation_ResetRuntimeInputTextures()
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->ResetRuntimeInputTextures();
}

void GIDebugVisualisation_PlayCycleMode()
{
    // Play and stop are the two values of one switch; pausing goes through a call of its own.
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->SetCycleMode(true);
}

void GIDebugVisualisation_PauseCycleMode()
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->PauseCycleMode();
}

void GIDebugVisualisation_StopCycleMode()
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->SetCycleMode(false);
}

bool GIDebugVisualisation_get_cycleMode()
{
    const GIDebugVisualisation* visualisation = GetGIDebugVisualisation();
    return visualisation && visualisation->GetCycleMode();
}

bool GIDebugVisualisation_get_pauseCycleMode()
{
    const GIDebugVisualisation* visualisation = GetGIDebugVisualisation();
    return visualisation && visualisation->GetPauseCycleMode();
}

void GIDebugVisualisation_CycleSkipInstances(int32_t skip)
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->SkipInstances(skip);
}

void GIDebugVisualisation_CycleSkipSystems(int32_t skip)
{
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
        visualisation->SkipSystems(skip);
}
