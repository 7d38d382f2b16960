// The script bindings of canvases and canvas renderers.
#include <iterator>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/CanvasRendering.h"
#include "modules/Core/CoreBindingHelpers.h"
#include "modules/UI/UIBindings.h"

namespace
{
CanvasRenderer* RendererOf(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer =
        self != nullptr ? ObjectCast<CanvasRenderer>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (renderer == nullptr)
        RaiseNullReferenceException();
    return renderer;
}

template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

Canvas* CanvasOf(ScriptingObjectPtr self)
{
    Canvas* canvas = self != nullptr ? ObjectCast<Canvas>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (canvas == nullptr)
        RaiseNullReferenceException();
    return canvas;
}

// Canvas properties: script name, value type, getter, setter.
#define SORVI_CANVAS_PROPERTIES(X)                                                                                     \
    X(renderMode, int32_t, GetEffectiveRenderMode, SetRootRenderMode)                                                  \
    X(scaleFactor, float, GetScaleFactor, SetRootScaleFactor)                                                          \
    X(referencePixelsPerUnit, float, GetReferencePixelsPerUnit, SetReferencePixelsPerUnit)                             \
    X(targetDisplay, int32_t, GetTargetDisplay, SetTargetDisplay)                                                      \
    X(sortingGridNormalizedSize, float, GetSortingGridNormalizedSize, SetSortingGridNormalizedSize)                    \
    X(normalizedSortingGridSize, float, GetSortingGridNormalizedSize, SetSortingGridNormalizedSize)                    \
    X(pixelPerfect, bool, GetPixelPerfect, SetPixelPerfect)                                                            \
    X(overridePixelPerfect, bool, GetOverridePixelPerfect, SetOverridePixelPerfect)                                    \
    X(sortingLayerID, int32_t, GetSortingLayerID, SetSortingLayerID)                                                   \
    X(sortingOrder, int32_t, GetSortingOrder, SetScriptSortingOrder)                                                   \
    X(planeDistance, float, GetPlaneDistance, SetScriptPlaneDistance)

#define SORVI_CANVAS_PROPERTY(Name, Type, Getter, Setter)                                                              \
    Type Canvas_get_##Name(ScriptingObjectPtr self)                                                                    \
    {                                                                                                                  \
        Canvas* canvas = CanvasOf(self);                                                                               \
        return canvas != nullptr ? Type(canvas->Getter()) : Type();                                                    \
    }                                                                                                                  \
    void Canvas_set_##Name(ScriptingObjectPtr self, Type value)                                                        \
    {                                                                                                                  \
        if (Canvas* canvas = CanvasOf(self))                                                                           \
            canvas->Setter(value);                                                                                     \
    }
SORVI_CANVAS_PROPERTIES(SORVI_CANVAS_PROPERTY)
#undef SORVI_CANVAS_PROPERTY

int32_t Canvas_get_cachedSortingLayerValue(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    return canvas != nullptr ? canvas->GetCachedSortingLayerValue() : 0;
}

bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    return canvas != nullptr && canvas->IsRootCanvas();
}

ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return GetScriptingWrapper(GetDefaultCanvasMaterial());
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    if (CanvasRenderer* renderer = RendererOf(self))
        renderer->SetMesh(NativeOrNull<Mesh>(mesh));
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    if (CanvasRenderer* renderer = RendererOf(self))
        renderer->SetMaterial(PPtr<Material>(NativeOrNull<Material>(material)), index);
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = RendererOf(self);
    return renderer != nullptr ? renderer->GetMaterialCount() : 0;
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t count)
{
    if (CanvasRenderer* renderer = RendererOf(self))
        renderer->SetMaterialCount(count);
}
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    if (CanvasRenderer* renderer = RendererOf(self))
        renderer->SetColor(*color);
}

const char* const kNames[] = {
    "SorviEngine.Canvas::GetDefaultCanvasMaterial",
#define SORVI_CANVAS_PROPERTY(Name, Type, Getter, Setter)                                                              \
    "SorviEngine.Canvas::get_" #Name, "SorviEngine.Canvas::set_" #Name,
    SORVI_CANVAS_PROPERTIES(SORVI_CANVAS_PROPERTY)
#undef SORVI_CANVAS_PROPERTY
        "SorviEngine.Canvas::get_isRootCanvas",
    "SorviEngine.Canvas::get_cachedSortingLayerValue",
    "SorviEngine.CanvasRenderer::SetMesh",
    "SorviEngine.CanvasRenderer::SetMaterial",
    "SorviEngine.CanvasRenderer::get_materialCount",
    "SorviEngine.CanvasRenderer::set_materialCount",
    "SorviEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Canvas_GetDefaultCanvasMaterial),
#define SORVI_CANVAS_PROPERTY(Name, Type, Getter, Setter)                                                              \
    reinterpret_cast<const void*>(&Canvas_get_##Name), reinterpret_cast<const void*>(&Canvas_set_##Name),
    SORVI_CANVAS_PROPERTIES(SORVI_CANVAS_PROPERTY)
#undef SORVI_CANVAS_PROPERTY
        reinterpret_cast<const void*>(&Canvas_get_isRootCanvas),
    reinterpret_cast<const void*>(&Canvas_get_cachedSortingLayerValue),
    reinterpret_cast<const void*>(&CanvasRenderer_SetMesh),
    reinterpret_cast<const void*>(&CanvasRenderer_SetMaterial),
    reinterpret_cast<const void*>(&CanvasRenderer_get_materialCount),
    reinterpret_cast<const void*>(&CanvasRenderer_set_materialCount),
    reinterpret_cast<const void*>(&CanvasRenderer_INTERNAL_CALL_SetColor),
    nullptr,
};
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void UIModule::RegisterBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
