// The script bindings of the legacy text components and fonts: the value
// properties of TextMesh and GUIText (one list, TextComponentProperties.def),
// their text, colour and font, GUIText's material and pixel offset, and a
// font's metrics.
#include <cmath>
#include <iterator>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "modules/TextRendering/TextRenderingBindings.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* object = self != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (object == nullptr)
        RaiseNullReferenceException();
    return object;
}

uint8_t ToByte(float v)
{
    return uint8_t(std::floor(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f));
}

ColorRGBA32 ToColor32(const ColorRGBA& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

ColorRGBA ToColor(ColorRGBA32 c)
{
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

#define TEXT_PROPERTY(Class, property, Type, Stored, getter, setter)                                                   \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* c = NativeOf<Class>(self);                                                                              \
        return c != nullptr ? Type(getter) : Type();                                                                   \
    }                                                                                                                  \
    void Class##_set_##property(ScriptingObjectPtr self, Type v)                                                       \
    {                                                                                                                  \
        if (Class* c = NativeOf<Class>(self))                                                                          \
            setter;                                                                                                    \
    }
#include "modules/TextRendering/TextComponentProperties.def"

// Text, colour and font, the same for both components.
template <class T> ScriptingStringPtr GetText(ScriptingObjectPtr self)
{
    T* c = NativeOf<T>(self);
    return c != nullptr ? ScriptingStringNewUTF8(c->GetText().CStr()) : nullptr;
}
template <class T> void SetText(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (T* c = NativeOf<T>(self))
        c->SetText(text != nullptr ? ScriptingStringToUTF8(text).CStr() : "");
}
template <class T> void GetColor(ScriptingObjectPtr self, ColorRGBA* value)
{
    if (T* c = NativeOf<T>(self))
        *value = ToColor(c->GetColor());
}
template <class T> void SetColor(ScriptingObjectPtr self, const ColorRGBA* value)
{
    if (T* c = NativeOf<T>(self))
        c->SetColor(ToColor32(*value));
}
template <class T> ScriptingObjectPtr GetFont(ScriptingObjectPtr self)
{
    T* c = NativeOf<T>(self);
    return c != nullptr ? GetScriptingWrapper(c->GetFont()) : nullptr;
}
template <class T> void SetFont(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    if (T* c = NativeOf<T>(self))
        c->SetFont(font != nullptr ? ObjectCast<Font>(ScriptingObjectGetNativeObject(font)) : nullptr);
}

ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    GUIText* c = NativeOf<GUIText>(self);
    return c != nullptr ? GetScriptingWrapper(c->GetMaterial()) : nullptr;
}
void GUIText_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    if (GUIText* c = NativeOf<GUIText>(self))
        c->SetMaterial(material != nullptr ? ObjectCast<Material>(ScriptingObjectGetNativeObject(material)) : nullptr);
}
void GUIText_Internal_GetPixelOffset(ScriptingObjectPtr self, Vector2f* value)
{
    if (GUIText* c = NativeOf<GUIText>(self))
        *value = c->GetPixelOffset();
}
void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    if (GUIText* c = NativeOf<GUIText>(self))
        c->SetPixelOffset(*value);
}

// A font's metrics: ascent and line height truncated toward zero.
int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    Font* f = NativeOf<Font>(self);
    return f != nullptr ? f->GetFontSize() : 0;
}
int32_t Font_get_ascent(ScriptingObjectPtr self)
{
    Font* f = NativeOf<Font>(self);
    return f != nullptr ? int32_t(f->GetAscent()) : 0;
}
int32_t Font_get_lineHeight(ScriptingObjectPtr self)
{
    Font* f = NativeOf<Font>(self);
    return f != nullptr ? int32_t(f->GetLineSpacing()) : 0;
}
bool Font_get_dynamic(ScriptingObjectPtr self)
{
    Font* f = NativeOf<Font>(self);
    return f != nullptr && f->IsDynamic();
}
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font* f = NativeOf<Font>(self);
    return f != nullptr ? GetScriptingWrapper(f->GetMaterial()) : nullptr;
}

const char* const kNames[] = {
#define TEXT_PROPERTY(Class, property, Type, Stored, getter, setter)                                                   \
    "SorviEngine." #Class "::get_" #property, "SorviEngine." #Class "::set_" #property,
#include "modules/TextRendering/TextComponentProperties.def"
    "SorviEngine.TextMesh::get_text",
    "SorviEngine.TextMesh::set_text",
    "SorviEngine.TextMesh::INTERNAL_get_color",
    "SorviEngine.TextMesh::INTERNAL_set_color",
    "SorviEngine.TextMesh::get_font",
    "SorviEngine.TextMesh::set_font",
    "SorviEngine.GUIText::get_text",
    "SorviEngine.GUIText::set_text",
    "SorviEngine.GUIText::INTERNAL_get_color",
    "SorviEngine.GUIText::INTERNAL_set_color",
    "SorviEngine.GUIText::get_font",
    "SorviEngine.GUIText::set_font",
    "SorviEngine.GUIText::get_material",
    "SorviEngine.GUIText::set_material",
    "SorviEngine.GUIText::Internal_GetPixelOffset",
    "SorviEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
    "SorviEngine.Font::get_fontSize",
    "SorviEngine.Font::get_ascent",
    "SorviEngine.Font::get_lineHeight",
    "SorviEngine.Font::get_dynamic",
    "SorviEngine.Font::get_material",
    nullptr,
};
const void* const kFunctions[] = {
#define TEXT_PROPERTY(Class, property, Type, Stored, getter, setter)                                                   \
    reinterpret_cast<const void*>(&Class##_get_##property), reinterpret_cast<const void*>(&Class##_set_##property),
#include "modules/TextRendering/TextComponentProperties.def"
    reinterpret_cast<const void*>(&GetText<TextMesh>),
    reinterpret_cast<const void*>(&SetText<TextMesh>),
    reinterpret_cast<const void*>(&GetColor<TextMesh>),
    reinterpret_cast<const void*>(&SetColor<TextMesh>),
    reinterpret_cast<const void*>(&GetFont<TextMesh>),
    reinterpret_cast<const void*>(&SetFont<TextMesh>),
    reinterpret_cast<const void*>(&GetText<GUIText>),
    reinterpret_cast<const void*>(&SetText<GUIText>),
    reinterpret_cast<const void*>(&GetColor<GUIText>),
    reinterpret_cast<const void*>(&SetColor<GUIText>),
    reinterpret_cast<const void*>(&GetFont<GUIText>),
    reinterpret_cast<const void*>(&SetFont<GUIText>),
    reinterpret_cast<const void*>(&GUIText_get_material),
    reinterpret_cast<const void*>(&GUIText_set_material),
    reinterpret_cast<const void*>(&GUIText_Internal_GetPixelOffset),
    reinterpret_cast<const void*>(&GUIText_INTERNAL_CALL_Internal_SetPixelOffset),
    reinterpret_cast<const void*>(&Font_get_fontSize),
    reinterpret_cast<const void*>(&Font_get_ascent),
    reinterpret_cast<const void*>(&Font_get_lineHeight),
    reinterpret_cast<const void*>(&Font_get_dynamic),
    reinterpret_cast<const void*>(&Font_get_material),
    nullptr,
};
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void TextRenderingModule::RegisterBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetTextRenderingBindingNames()
{
    return kNames;
}
