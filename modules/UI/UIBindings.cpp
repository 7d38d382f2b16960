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
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasPixelAdjustment.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/CanvasRendering.h"
#include "modules/Core/CoreBindingHelpers.h"
#include "modules/UI/UIBindings.h"

namespace
{
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

// The component behind self; a null reference exception when there is none.
template <class T> T* ComponentOf(ScriptingObjectPtr self)
{
    T* component = NativeOrNull<T>(self);
    if (component == nullptr)
        RaiseNullReferenceException();
    return component;
}

Canvas* CanvasOf(ScriptingObjectPtr self)
{
    return ComponentOf<Canvas>(self);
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
    X(planeDistance, float, GetPlaneDistance, SetScriptPlaneDistance)                                                  \
    X(overrideSorting, bool, GetOverrideSorting, SetScriptOverrideSorting)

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

// Canvas group properties: script name, value type, getter, setter.
#define SORVI_CANVAS_GROUP_PROPERTIES(X)                                                                               \
    X(alpha, float, GetAlpha, SetAlpha)                                                                                \
    X(interactable, bool, GetInteractable, SetInteractable)                                                            \
    X(blocksRaycasts, bool, GetBlocksRaycasts, SetBlocksRaycasts)                                                      \
    X(ignoreParentGroups, bool, GetIgnoreParentGroups, SetIgnoreParentGroups)

#define SORVI_CANVAS_GROUP_PROPERTY(Name, Type, Getter, Setter)                                                        \
    Type CanvasGroup_get_##Name(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        CanvasGroup* group = ComponentOf<CanvasGroup>(self);                                                           \
        return group != nullptr ? Type(group->Getter()) : Type();                                                      \
    }                                                                                                                  \
    void CanvasGroup_set_##Name(ScriptingObjectPtr self, Type value)                                                   \
    {                                                                                                                  \
        if (CanvasGroup* group = ComponentOf<CanvasGroup>(self))                                                       \
            group->Setter(value);                                                                                      \
    }
SORVI_CANVAS_GROUP_PROPERTIES(SORVI_CANVAS_GROUP_PROPERTY)
#undef SORVI_CANVAS_GROUP_PROPERTY

ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    return canvas != nullptr ? GetScriptingWrapper(canvas->ResolveWorldCamera()) : nullptr;
}
void Canvas_set_worldCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    if (Canvas* canvas = CanvasOf(self))
        canvas->SetScriptWorldCamera(PPtr<Camera>(NativeOrNull<Camera>(camera)));
}
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    return canvas != nullptr ? GetScriptingWrapper(&canvas->GetRootCanvas()) : nullptr;
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    CanvasManager* manager = GetCanvasManager();
    return canvas != nullptr && manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}
void Canvas_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value)
{
    if (Canvas* canvas = CanvasOf(self))
        *value = canvas->GetPixelRect();
}
ScriptingStringPtr Canvas_get_sortingLayerName(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    return canvas != nullptr ? NewScriptingString(canvas->GetSortingLayerName()) : nullptr;
}
void Canvas_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (Canvas* canvas = CanvasOf(self))
        canvas->SetSortingLayerName(ScriptingStringToUTF8(name).CStr());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return GetScriptingWrapper(GetETC1SupportedCanvasMaterial());
}

bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                     const Vector2f* screenPoint,
                                                                     ScriptingObjectPtr camera)
{
    return RectangleContainsScreenPoint(NativeOrNull<RectTransform>(rect), *screenPoint, NativeOrNull<Camera>(camera));
}
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, Vector2f* value)
{
    *value = PixelAdjustPoint(*point, NativeOrNull<Transform>(element), NativeOrNull<Canvas>(canvas));
}
void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas,
                                                        Rectf* value)
{
    *value = PixelAdjustRect(NativeOrNull<RectTransform>(rect), NativeOrNull<Canvas>(canvas));
}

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

CanvasRenderer* RendererOf(ScriptingObjectPtr self)
{
    return ComponentOf<CanvasRenderer>(self);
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
    "SorviEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
    "SorviEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
    "SorviEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
    "SorviEngine.Canvas::GetDefaultCanvasMaterial",
    "SorviEngine.Canvas::GetDefaultCanvasTextMaterial",
    "SorviEngine.Canvas::GetETC1SupportedCanvasMaterial",
    "SorviEngine.Canvas::get_worldCamera",
    "SorviEngine.Canvas::set_worldCamera",
    "SorviEngine.Canvas::get_rootCanvas",
    "SorviEngine.Canvas::get_renderOrder",
    "SorviEngine.Canvas::INTERNAL_get_pixelRect",
    "SorviEngine.Canvas::get_sortingLayerName",
    "SorviEngine.Canvas::set_sortingLayerName",
#define SORVI_CANVAS_GROUP_PROPERTY(Name, Type, Getter, Setter)                                                        \
    "SorviEngine.CanvasGroup::get_" #Name, "SorviEngine.CanvasGroup::set_" #Name,
    SORVI_CANVAS_GROUP_PROPERTIES(SORVI_CANVAS_GROUP_PROPERTY)
#undef SORVI_CANVAS_GROUP_PROPERTY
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
    reinterpret_cast<const void*>(&RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint),
    reinterpret_cast<const void*>(&RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint),
    reinterpret_cast<const void*>(&RectTransformUtility_INTERNAL_CALL_PixelAdjustRect),
    reinterpret_cast<const void*>(&Canvas_GetDefaultCanvasMaterial),
    reinterpret_cast<const void*>(&Canvas_GetDefaultCanvasMaterial),
    reinterpret_cast<const void*>(&Canvas_GetETC1SupportedCanvasMaterial),
    reinterpret_cast<const void*>(&Canvas_get_worldCamera),
    reinterpret_cast<const void*>(&Canvas_set_worldCamera),
    reinterpret_cast<const void*>(&Canvas_get_rootCanvas),
    reinterpret_cast<const void*>(&Canvas_get_renderOrder),
    reinterpret_cast<const void*>(&Canvas_INTERNAL_get_pixelRect),
    reinterpret_cast<const void*>(&Canvas_get_sortingLayerName),
    reinterpret_cast<const void*>(&Canvas_set_sortingLayerName),
#define SORVI_CANVAS_GROUP_PROPERTY(Name, Type, Getter, Setter)                                                        \
    reinterpret_cast<const void*>(&CanvasGroup_get_##Name), reinterpret_cast<const void*>(&CanvasGroup_set_##Name),
    SORVI_CANVAS_GROUP_PROPERTIES(SORVI_CANVAS_GROUP_PROPERTY)
#undef SORVI_CANVAS_GROUP_PROPERTY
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
    RegisterLayoutBindings();
}
