// The script bindings of canvases and canvas renderers.
#include <iterator>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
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
// Exposes canvases, canvas groups and the rectangle utilities to scripts, and registers all
// binding tables of the UI module. Component functions resolve the script object through
// ComponentOf, which raises an exception when nothing native is behind it, and then make one
// native call. Simple properties are generated from macro lists, and the same lists feed the
// tables, so a property row produces both its functions and its entries. Each table is expanded
// twice, once into names and once into function pointers, by redefining the helper macros X and Y
// in between. RegisterBindings then hands the pairs over in a fixed order.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

// The component behind self; a null reference exception when there is none.
template <class T> T* ComponentOf(ScriptingObjectPtr self)
{
    // Testing the result of the cast covers a null self as well as an object that yields no T.
    // Null is returned after the exception is raised, so callers test the result again.
    T* component = NativeOrNull<T>(self);
    if (component == nullptr)
        RaiseNullReferenceExceptionForObject(self);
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
    X(sortingGridNormalizedSize, int32_t, GetSortingGridNormalizedSize, SetSortingGridNormalizedSize)                  \
    X(normalizedSortingGridSize, float, GetSortingGridNormalizedSize, SetSortingGridNormalizedSize)                    \
    X(pixelPerfect, bool, GetPixelPerfect, SetPixelPerfect)                                                            \
    X(overridePixelPerfect, bool, GetOverridePixelPerfect, SetOverridePixelPerfect)                                    \
    X(sortingLayerID, int32_t, GetSortingLayerID, SetSortingLayerID)                                                   \
    X(sortingOrder, int32_t, GetSortingOrder, SetScriptSortingOrder)                                                   \
    X(planeDistance, float, GetPlaneDistance, SetScriptPlaneDistance)                                                  \
    X(overrideSorting, bool, GetOverrideSorting, SetScriptOverrideSorting)

// Getter and Setter are bare member names here, and the macro adds the call. Type(...) converts
// what the getter returns, which matters for the two grid size properties: one is int32_t and the
// other float, yet both use the same pair of accessors. Without a canvas the getter gives 0 or
// false and the setter does nothing beyond the exception.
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
// Generates the functions Canvas_get_ and Canvas_set_ for each row. They have to exist before the
// function table below takes their addresses.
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
    // The getter returns what ResolveWorldCamera yields, so a script need not read back exactly
    // the camera it assigned.
    return canvas != nullptr ? GetScriptingWrapper(canvas->ResolveWorldCamera()) : nullptr;
}
// A null camera is allowed and is stored through a PPtr built from a null pointer; only a missing
// canvas raises.
void Canvas_set_worldCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    if (Canvas* canvas = CanvasOf(self))
        canvas->SetScriptWorldCamera(PPtr<Camera>(NativeOrNull<Camera>(camera)));
}
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    // GetRootCanvas returns a reference, so once self is resolved there is always a canvas to wrap
    // and no further null test is needed.
    return canvas != nullptr ? GetScriptingWrapper(&canvas->GetRootCanvas()) : nullptr;
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    CanvasManager* manager = GetCanvasManager();
    // The order is known to the manager, not to the canvas, so both must be present. A missing
    // canvas raises and gives 0, while a missing manager gives 0 without an exception.
    return canvas != nullptr && manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}
void Canvas_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value)
{
    // Without a canvas, *value keeps what the caller had in it.
    if (Canvas* canvas = CanvasOf(self))
        *value = canvas->GetPixelRect();
}
ScriptingStringPtr Canvas_get_sortingLayerName(ScriptingObjectPtr self)
{
    Canvas* canvas = CanvasOf(self);
    // A missing canvas gives a null string, not an empty one.
    return canvas != nullptr ? NewScriptingString(canvas->GetSortingLayerName()) : nullptr;
}
void Canvas_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The converted UTF-8 text is a temporary that lives until the end of this statement, so the
    // pointer from CStr is valid during the call but not after it.
    if (Canvas* canvas = CanvasOf(self))
        canvas->SetSortingLayerName(ScriptingStringToUTF8(name).CStr());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return GetScriptingWrapper(GetETC1SupportedCanvasMaterial());
}

// The utility functions are static on the script side and have no self. They use NativeOrNull
// instead of ComponentOf, so a null rectangle or camera raises nothing here and reaches the native
// function as null.
bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                     const Vector2f* screenPoint,
                                                                     ScriptingObjectPtr camera)
{
    return RectangleContainsScreenPoint(NativeOrNull<RectTransform>(rect), *screenPoint, NativeOrNull<Camera>(camera));
}
// The element is looked up as a Transform, not a RectTransform as in the functions beside it, so
// the wider type is accepted.
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, Vector2f* value)
{
    *value = PixelAdjustPoint(*point, NativeOrNull<Transform>(element), NativeOrNull<Canvas>(canvas));
}
// The result goes through the value pointer, which is written on every call, even when the
// rectangle or canvas is null.
void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas,
                                                        Rectf* value)
{
    *value = PixelAdjustRect(NativeOrNull<RectTransform>(rect), NativeOrNull<Canvas>(canvas));
}

// Zero is returned after the exception when there is no canvas, so 0 alone does not tell a caller
// that the call failed.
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

// Also serves as the function behind GetDefaultCanvasTextMaterial in the table below, so a change
// here affects both script names.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return GetScriptingWrapper(GetDefaultCanvasMaterial());
}

// The tables in registration order: CanvasGroup, (CanvasRenderer,) Canvas,
// RectTransformUtility.
#define SORVI_CANVAS_GROUP_ENTRY(Name, Type, Getter, Setter) X(CanvasGroup, get_##Name) X(CanvasGroup, set_##Name)
// The parameter X is not used in this body. The entry macro above refers to the X that is defined
// where the table is expanded, so X must be defined at that point.
#define CANVAS_GROUP_BINDINGS(X) SORVI_CANVAS_GROUP_PROPERTIES(SORVI_CANVAS_GROUP_ENTRY)

// Produces two entries per property, getter first. The row for scaleFactor gives get_scaleFactor
// and set_scaleFactor; the other three columns are not needed for the table.
#define SORVI_CANVAS_ENTRY(Name, Type, Getter, Setter) X(Canvas, get_##Name) X(Canvas, set_##Name)
// Mixes hand-written entries with those generated from the property rows. X is for entries whose
// function is named after class and binding, and Y is for a script name served by a function with
// a different name. Y is not a parameter, so it has to be defined wherever this list is expanded.
#define CANVAS_BINDINGS(X)                                                                                             \
    X(Canvas, get_isRootCanvas)                                                                                        \
    X(Canvas, get_rootCanvas)                                                                                          \
    X(Canvas, get_worldCamera)                                                                                         \
    X(Canvas, set_worldCamera)                                                                                         \
    X(Canvas, INTERNAL_get_pixelRect)                                                                                  \
    X(Canvas, get_renderOrder)                                                                                         \
    SORVI_CANVAS_PROPERTIES(SORVI_CANVAS_ENTRY)                                                                        \
    X(Canvas, get_sortingLayerName)                                                                                    \
    X(Canvas, set_sortingLayerName)                                                                                    \
    X(Canvas, get_cachedSortingLayerValue)                                                                             \
    X(Canvas, GetDefaultCanvasMaterial)                                                                                \
    Y(Canvas, GetDefaultCanvasTextMaterial, Canvas_GetDefaultCanvasMaterial)                                           \
    X(Canvas, GetETC1SupportedCanvasMaterial)

// These functions have no property rows, so each is listed by hand.
#define RECT_UTILITY_BINDINGS(X)                                                                                       \
    X(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint)                                                \
    X(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint)                                                            \
    X(RectTransformUtility, INTERNAL_CALL_PixelAdjustRect)

// Builds the script name from both parts: Canvas and get_renderOrder give
// "SorviEngine.Canvas::get_renderOrder".
#define UI_NAME(Class, Name) "SorviEngine." #Class "::" #Name,
// Takes the function only to match the three arguments of a Y entry, and ignores it, because the
// name array needs just the script name.
#define UI_NAME_Y(Class, Name, Function) "SorviEngine." #Class "::" #Name,
// Joins class and name with an underscore, so every X entry needs a function of exactly that form,
// such as Canvas_get_renderOrder. The cast removes the signature, so a mismatch with the script
// declaration goes unnoticed by the compiler.
#define UI_FUNCTION(Class, Name) reinterpret_cast<const void*>(&Class##_##Name),
#define UI_FUNCTION_Y(Class, Name, Function) reinterpret_cast<const void*>(&Function),

// For the first expansion X and Y give names. They must be undefined again before the second
// expansion, which reads the same lists with the function forms.
#define X UI_NAME
#define Y UI_NAME_Y
const char* const kGroupNames[] = {CANVAS_GROUP_BINDINGS(X) nullptr};
const char* const kCanvasNames[] = {CANVAS_BINDINGS(X) nullptr};
const char* const kUtilityNames[] = {RECT_UTILITY_BINDINGS(X) nullptr};
#undef X
#undef Y
// The second expansion walks the lists in the same order, so position i in a function array
// belongs to position i in the matching name array.
#define X UI_FUNCTION
#define Y UI_FUNCTION_Y
const void* const kGroupFunctions[] = {CANVAS_GROUP_BINDINGS(X) nullptr};
const void* const kCanvasFunctions[] = {CANVAS_BINDINGS(X) nullptr};
const void* const kUtilityFunctions[] = {RECT_UTILITY_BINDINGS(X) nullptr};
#undef X
#undef Y
// Four properties with a getter and a setter each make 8, and the closing nullptr makes 9.
static_assert(std::size(kGroupNames) == 9, "the CanvasGroup table has 8 bindings");
// The 36 are 6 entries before the properties, 24 from the 12 property rows and 6 after them. A new
// property row adds two, so both numbers here have to change with it.
static_assert(std::size(kCanvasNames) == 37, "the Canvas table has 36 bindings");
static_assert(std::size(kUtilityNames) == 4, "the RectTransformUtility table has 3 bindings");
} // namespace

// The entry point for all script bindings of the module. The renderer and layout tables live in
// other source files and are reached through member functions, while the three tables built above
// are passed directly.
void UIModule::RegisterBindings()
{
    RegisterBindingTable(kGroupNames, kGroupFunctions);
    RegisterCanvasRendererBindings();
    RegisterBindingTable(kCanvasNames, kCanvasFunctions);
    RegisterBindingTable(kUtilityNames, kUtilityFunctions);
    RegisterLayoutBindings();
}
