// Rendering-state bindings that sit above the areas they reach: the inert
// gizmos of the player and the realtime GI refresh of a renderer.
#include "Runtime/GI/GIStartupObjects.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "modules/Core/CoreBindingFunctions.h"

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
    GIManager* manager = GetGIManager();
    if (manager == nullptr)
        return;
    Renderer* native = ObjectCast<Renderer>(ScriptingObjectGetNativeObject(renderer));
    if (native == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    manager->UpdateRendererMaterials(native->GetInstanceID());
}
