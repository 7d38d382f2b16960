// Script access to lens flares and the legacy GUI elements.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/ScreenGUI/GUILayer.h"
#include "Runtime/Rendering/ScreenGUI/GUITexture.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// The engine object behind the script's object; raises NullReferenceException
// and answers null when there is none.
template <class T> T* Native(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}

// An optional object argument: null stays null.
template <class T> T* OptionalNative(ScriptingObjectPtr value)
{
    return value != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(value)) : nullptr;
}

ScriptingObjectPtr LensFlare_get_flare(ScriptingObjectPtr self)
{
    LensFlare* lensFlare = Native<LensFlare>(self);
    return lensFlare != nullptr ? GetScriptingWrapper(lensFlare->GetFlare()) : nullptr;
}

void LensFlare_set_flare(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (LensFlare* lensFlare = Native<LensFlare>(self))
        lensFlare->SetFlare(OptionalNative<Flare>(value));
}

float LensFlare_get_brightness(ScriptingObjectPtr self)
{
    LensFlare* lensFlare = Native<LensFlare>(self);
    return lensFlare != nullptr ? lensFlare->GetBrightness() : 0.0f;
}

void LensFlare_set_brightness(ScriptingObjectPtr self, float value)
{
    if (LensFlare* lensFlare = Native<LensFlare>(self))
        lensFlare->SetBrightness(value);
}

float LensFlare_get_fadeSpeed(ScriptingObjectPtr self)
{
    LensFlare* lensFlare = Native<LensFlare>(self);
    return lensFlare != nullptr ? lensFlare->GetFadeSpeed() : 0.0f;
}

void LensFlare_set_fadeSpeed(ScriptingObjectPtr self, float value)
{
    if (LensFlare* lensFlare = Native<LensFlare>(self))
        lensFlare->SetFadeSpeed(value);
}

void LensFlare_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* value)
{
    if (LensFlare* lensFlare = Native<LensFlare>(self))
        *value = lensFlare->GetColor();
}

void LensFlare_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* value)
{
    if (LensFlare* lensFlare = Native<LensFlare>(self))
        lensFlare->SetColor(*value);
}

void GUITexture_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* value)
{
    if (GUITexture* element = Native<GUITexture>(self))
        *value = element->GetColor();
}

void GUITexture_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* value)
{
    if (GUITexture* element = Native<GUITexture>(self))
        element->SetColor(*value);
}

ScriptingObjectPtr GUITexture_get_texture(ScriptingObjectPtr self)
{
    GUITexture* element = Native<GUITexture>(self);
    return element != nullptr ? GetScriptingWrapper(element->GetTexture()) : nullptr;
}

void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (GUITexture* element = Native<GUITexture>(self))
        element->SetTexture(OptionalNative<Texture>(value));
}

void GUITexture_INTERNAL_get_pixelInset(ScriptingObjectPtr self, Rectf* value)
{
    if (GUITexture* element = Native<GUITexture>(self))
        *value = element->GetPixelInset();
}

void GUITexture_INTERNAL_set_pixelInset(ScriptingObjectPtr self, const Rectf* value)
{
    if (GUITexture* element = Native<GUITexture>(self))
        element->SetPixelInset(*value);
}

// A new script RectOffset of the four borders; null when none can be made.
ScriptingObjectPtr GUITexture_get_border(ScriptingObjectPtr self)
{
    GUITexture* element = Native<GUITexture>(self);
    if (element == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr offset = ScriptingObjectNewConstructed(GetCommonScriptingClasses().RectOffset, &exception);
    RectOffset* edges =
        offset != nullptr && exception == nullptr ? static_cast<RectOffset*>(GetEngineBackedPointer(offset)) : nullptr;
    if (edges == nullptr)
        return nullptr;
    *edges = RectOffset{element->GetLeftBorder(), element->GetRightBorder(), element->GetTopBorder(),
                        element->GetBottomBorder()};
    return offset;
}

void GUITexture_set_border(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    GUITexture* element = Native<GUITexture>(self);
    const RectOffset* edges =
        value != nullptr ? static_cast<const RectOffset*>(GetEngineBackedPointer(value)) : nullptr;
    if (element == nullptr)
        return;
    if (edges == nullptr)
    {
        RaiseNullReferenceExceptionFormat("GetRef");
        return;
    }
    element->SetBorders(edges->m_Left, edges->m_Right, edges->m_Top, edges->m_Bottom);
}

bool GUIElement_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition,
                                      ScriptingObjectPtr camera)
{
    GUIElement* element = Native<GUIElement>(self);
    return element != nullptr &&
           element->HitTest(Vector2f(screenPosition->x, screenPosition->y), OptionalNative<Camera>(camera));
}

void GUIElement_INTERNAL_CALL_GetScreenRect(ScriptingObjectPtr self, ScriptingObjectPtr camera, Rectf* value)
{
    if (GUIElement* element = Native<GUIElement>(self))
        *value = element->GetScreenRect(GetGUIScreenRect(OptionalNative<Camera>(camera)));
}

ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition)
{
    GUILayer* layer = Native<GUILayer>(self);
    return layer != nullptr ? GetScriptingWrapper(layer->HitTest(Vector2f(screenPosition->x, screenPosition->y)))
                            : nullptr;
}

#define SORVI_LEGACY_EFFECTS_BINDINGS(X)                                                                               \
    X(LensFlare, get_flare)                                                                                            \
    X(LensFlare, set_flare)                                                                                            \
    X(LensFlare, get_brightness)                                                                                       \
    X(LensFlare, set_brightness)                                                                                       \
    X(LensFlare, get_fadeSpeed)                                                                                        \
    X(LensFlare, set_fadeSpeed)                                                                                        \
    X(LensFlare, INTERNAL_get_color)                                                                                   \
    X(LensFlare, INTERNAL_set_color)                                                                                   \
    X(GUITexture, INTERNAL_get_color)                                                                                  \
    X(GUITexture, INTERNAL_set_color)                                                                                  \
    X(GUITexture, get_texture)                                                                                         \
    X(GUITexture, set_texture)                                                                                         \
    X(GUITexture, INTERNAL_get_pixelInset)                                                                             \
    X(GUITexture, INTERNAL_set_pixelInset)                                                                             \
    X(GUITexture, get_border)                                                                                          \
    X(GUITexture, set_border)                                                                                          \
    X(GUIElement, INTERNAL_CALL_HitTest)                                                                               \
    X(GUIElement, INTERNAL_CALL_GetScreenRect)                                                                         \
    X(GUILayer, INTERNAL_CALL_HitTest)

#define SORVI_LEGACY_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
#define SORVI_LEGACY_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
const char* const kBindingNames[] = {SORVI_LEGACY_EFFECTS_BINDINGS(SORVI_LEGACY_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_LEGACY_EFFECTS_BINDINGS(SORVI_LEGACY_BINDING_FUNCTION) nullptr};
#undef SORVI_LEGACY_BINDING_FUNCTION
#undef SORVI_LEGACY_BINDING_NAME

} // namespace

void ProvideLegacyEffectsBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
