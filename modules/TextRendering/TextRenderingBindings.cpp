// The script bindings of the legacy text components, fonts and the script
// text generator: the value properties of TextMesh and GUIText (one list,
// TextComponentProperties.def), their text, colour and font, GUIText's
// material and pixel offset, a font's metrics, names and character table,
// and the generator's population and results.
#include <cmath>
#include <iterator>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/UserInterface/Text/OSFonts.h"
#include "Runtime/UserInterface/Text/TextGenerator.h"
#include "modules/TextRendering/ScriptListFill.h"
#include "modules/TextRendering/TextRenderingBindings.h"
#include "modules/TextRendering/TextScriptingClasses.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Clamps a channel to 0..1 and rounds it to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128
// and 1.0 gives floor(255.5) = 255, so the cast stays in range. fmax returns its other argument
// when one is NaN, so a NaN channel becomes 0.
uint8_t ToByte(float v)
{
    return uint8_t(std::floor(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// Lossy in two ways: a channel in 0..1 can move by up to half a step, 1/510, and one outside that
// range is clamped, so 3.0 comes back from ToColor as 1.0.
ColorRGBA32 ToColor32(const ColorRGBA& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// Undoes ToColor32 for byte values: 128 / 255 is about 0.50196, which ToByte turns back into 128.
// A script that reads a colour and writes it back therefore doesn't make it drift.
ColorRGBA ToColor(ColorRGBA32 c)
{
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Makes one getter and one setter for a list entry. The getter and setter arguments are pasted as
// code, so they can use c, the native component, and the setter also v, the new value. With no
// native component the getter returns Type(), which is 0 or false for plain values, and the setter
// does nothing. The names it builds, such as GUIText_get_fontSize, are the ones the binding table
// refers to.
#define TEXT_COMPONENT_PROPERTY(Class, property, Type, Stored, getter, setter)                                         \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* c = NativeObjectOrRaise<Class>(self);                                                                   \
        return c != nullptr ? Type(getter) : Type();                                                                   \
    }                                                                                                                  \
    void Class##_set_##property(ScriptingObjectPtr self, Type v)                                                       \
    {                                                                                                                  \
        if (Class* c = NativeObjectOrRaise<Class>(self))                                                               \
            setter;                                                                                                    \
    }
// Puts the component class in front and passes the entry's own arguments on unchanged, so both
// kinds of entry share one expansion. TEXT_COMPONENT_PROPERTY has to stay defined until the list
// has been included, as it is expanded there.
#define GUITEXT_PROPERTY(...) TEXT_COMPONENT_PROPERTY(GUIText, __VA_ARGS__)
#define TEXTMESH_PROPERTY(...) TEXT_COMPONENT_PROPERTY(TextMesh, __VA_ARGS__)
#include "modules/TextRendering/TextComponentProperties.def"
#undef TEXT_COMPONENT_PROPERTY

// Text, colour and font, the same for both components.
template <class T> ScriptingStringPtr GetText(ScriptingObjectPtr self)
{
    T* c = NativeObjectOrRaise<T>(self);
    // A missing component gives a null string, which a script can tell apart from the empty string
    // of a component without text.
    return c != nullptr ? ScriptingStringNewUTF8(c->GetText().CStr()) : nullptr;
}
template <class T> void SetText(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    // The converted UTF-8 string is a temporary that lives until the end of the whole statement,
    // so the pointer from CStr() is valid during the SetText call and no longer. Splitting this
    // into two statements with only the pointer kept would leave it dangling. A null script string
    // is set as empty text.
    if (T* c = NativeObjectOrRaise<T>(self))
        c->SetText(text != nullptr ? ScriptingStringToUTF8(text).CStr() : "");
}
template <class T> void GetColor(ScriptingObjectPtr self, ColorRGBA* value)
{
    // The colour is handed back through the pointer. When the component is missing nothing is
    // written, and the caller's value stays as it was.
    if (T* c = NativeObjectOrRaise<T>(self))
        *value = ToColor(c->GetColor());
}
template <class T> void SetColor(ScriptingObjectPtr self, const ColorRGBA* value)
{
    // The colour is read only after the component has been found, then narrowed to bytes, which is
    // the form the component takes.
    if (T* c = NativeObjectOrRaise<T>(self))
        c->SetColor(ToColor32(*value));
}
template <class T> ScriptingObjectPtr GetFont(ScriptingObjectPtr self)
{
    T* c = NativeObjectOrRaise<T>(self);
    // Scripts hold managed objects, so the native font is exchanged for its wrapper here. SetFont
    // goes the opposite way.
    return c != nullptr ? GetScriptingWrapper(c->GetFont()) : nullptr;
}
template <class T> void SetFont(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // Only self goes through the raising lookup. The font is an optional argument: a null one is
    // passed on as null, and any other is taken to its native object and cast to Font, because the
    // managed reference arrives here without a static type.
    if (T* c = NativeObjectOrRaise<T>(self))
        c->SetFont(font != nullptr ? ObjectCast<Font>(ScriptingObjectGetNativeObject(font)) : nullptr);
}

ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    GUIText* c = NativeObjectOrRaise<GUIText>(self);
    return c != nullptr ? GetScriptingWrapper(c->GetMaterial()) : nullptr;
}
void GUIText_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Handled like the font in SetFont: null is a legal value and reaches the component as a null
    // material, without an exception for the argument.
    if (GUIText* c = NativeObjectOrRaise<GUIText>(self))
        c->SetMaterial(material != nullptr ? ObjectCast<Material>(ScriptingObjectGetNativeObject(material)) : nullptr);
}
void GUIText_Internal_GetPixelOffset(ScriptingObjectPtr self, Vector2f* value)
{
    // Follows the same contract as GetColor: the offset is written only when there is a component
    // to read it from.
    if (GUIText* c = NativeObjectOrRaise<GUIText>(self))
        *value = c->GetPixelOffset();
}
void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    if (GUIText* c = NativeObjectOrRaise<GUIText>(self))
        c->SetPixelOffset(*value);
}

// A font's metrics: ascent and line height truncated toward zero.
int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    return f != nullptr ? f->GetFontSize() : 0;
}
// The cast drops the fraction: an ascent of 12.8 is reported as 12, and a value of -3.6 would
// become -3, not -4.
int32_t Font_get_ascent(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    return f != nullptr ? int32_t(f->GetAscent()) : 0;
}
// Reports the font's line spacing. The lost fraction adds up when a script multiplies the result:
// with a spacing of 17.9 it sees 17, so ten lines come to 170 where the font's own figure gives
// 179.
int32_t Font_get_lineHeight(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    return f != nullptr ? int32_t(f->GetLineSpacing()) : 0;
}
bool Font_get_dynamic(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    // The test order matters, since IsDynamic may only be called on an existing font. A missing
    // font reads as not dynamic.
    return f != nullptr && f->IsDynamic();
}
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    return f != nullptr ? GetScriptingWrapper(f->GetMaterial()) : nullptr;
}

void Font_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // The lookup of self comes first, so with no native font the material argument isn't examined
    // at all.
    if (Font* f = NativeObjectOrRaise<Font>(self))
        f->SetMaterial(material != nullptr ? ObjectCast<Material>(ScriptingObjectGetNativeObject(material)) : nullptr);
}

// New fonts bound to the managed object that asked for them.
void Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A null name is treated as an empty one. As in SetText, the converted string lives only until
    // this statement ends, so the pointer is good for the call itself.
    Font* font = Font::CreateFont(name != nullptr ? ScriptingStringToUTF8(name).CStr() : "");
    // Here self is the managed object being constructed and has no native font yet, which is why
    // it isn't looked up first as in the other font functions. The later calls on the same object
    // depend on this binding to find the font.
    BindScriptingWrapper(self, font);
}
void Font_Internal_CreateDynamicFont(ScriptingObjectPtr self, ScriptingArrayPtr names, int32_t size)
{
    std::vector<String> fontNames;
    // The names are gathered in array order into a native vector before the font is made, so the
    // creating call doesn't deal with managed strings.
    ScriptingStringArrayToVector(names, fontNames);
    BindScriptingWrapper(self, Font::CreateDynamicFont(fontNames, size));
}

ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    // The names are kept by the font's implementation object, not by Font itself. A null array
    // means there was no font, as opposed to an empty array for a font without names.
    return f != nullptr ? ScriptingStringArrayFromVector(f->GetImpl().GetFontNames()) : nullptr;
}
void Font_set_fontNames(ScriptingObjectPtr self, ScriptingArrayPtr names)
{
    if (Font* f = NativeObjectOrRaise<Font>(self))
    {
        // The managed strings are converted only once the font is known to exist, so a failed
        // lookup costs no conversion.
        std::vector<String> fontNames;
        ScriptingStringArrayToVector(names, fontNames);
        f->SetFontNames(fontNames); // a static font logs and keeps its names
    }
}
// Takes a single UTF-16 unit, so a character beyond U+FFFF, which needs a surrogate pair, can't be
// asked for as a whole. This asks about the font itself; Font_GetCharacterInfo asks about its
// texture.
bool Font_HasCharacter(ScriptingObjectPtr self, uint16_t c)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    return f != nullptr && f->GetImpl().HasCharacter(c);
}

// The script's CharacterInfo (52 bytes; the font's own record keeps two
// more words the scripts never see).
struct ScriptCharacterInfo
{
    // The order and types of the fields are a contract with the managed struct, as arrays of it
    // are read and written as raw memory. The sizes add up as 4 for the index, 16 for each
    // rectangle, 4 each for advance, size and style, and 1 for the flag, giving 49, which
    // alignment pads to 52.
    int32_t index;
    Rectf uv;
    Rectf vert;
    float advance;
    int32_t size;
    int32_t style;
    bool flipped;
};
// Stops the build if a field or a rectangle changes size. Otherwise the element stride used below
// would no longer match the managed array, and each record after the first would be read from the
// wrong place.
static_assert(sizeof(ScriptCharacterInfo) == 52);

ScriptingArrayPtr Font_get_characterInfo(ScriptingObjectPtr self)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    if (f == nullptr)
        return nullptr;
    // The font's records are larger than the script's, so they can't be passed on as one block.
    // They are converted one by one into a second buffer of the same length.
    DynamicArray<CharacterInfo> infos = f->GetImpl().GetCharacterInfos();
    std::vector<ScriptCharacterInfo> out(infos.Size());
    for (size_t i = 0; i < infos.Size(); ++i)
    {
        const CharacterInfo& c = infos[i];
        // Brace initialisation goes by position, so the values must follow the field order of
        // ScriptCharacterInfo. The two rectangles have the same type, and swapping uv and vert
        // would compile without complaint.
        out[i] = ScriptCharacterInfo{int32_t(c.index), c.uv, c.vert, c.advance, c.size, c.style, c.flipped};
    }
    // The element class comes from the class cache, and asking for it fills the cache if this is
    // the first use. A font with no records gives an array of length 0, not null.
    return NewScriptingValueArray(GetTextRenderingScriptingClasses().characterInfo, out.data(), out.size());
}
// Replaces the table: an index of -1 becomes the record's position and a
// size of 0 the font's own size, then the lookup is rebuilt.
void Font_set_characterInfo(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    if (f == nullptr)
        return;
    // A null array counts as length 0. The loop is then skipped and the font receives an empty
    // table, so assigning null clears the records.
    size_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    DynamicArray<CharacterInfo> infos(kMemTempAlloc);
    infos.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The stride is passed explicitly and must be the size of the script's struct, not that of
        // the larger native CharacterInfo.
        const auto* in =
            static_cast<const ScriptCharacterInfo*>(ScriptingArrayElementPtr(array, i, sizeof(ScriptCharacterInfo)));
        CharacterInfo& c = infos[i];
        // With -1 in the third record (i = 2) the character code becomes 2, so a table filled in
        // order needs no explicit codes. Only -1 is special; other values are converted to
        // unsigned as they are.
        c.index = in->index == -1 ? uint32_t(i) : uint32_t(in->index);
        c.uv = in->uv;
        c.vert = in->vert;
        c.advance = in->advance;
        // For a font of size 16, a record with size 0 is stored with 16, while one with size 24
        // keeps 24. The stored size is therefore what Font_get_characterInfo may later report, not
        // the 0 that was assigned.
        c.size = in->size == 0 ? f->GetFontSize() : in->size;
        c.style = in->style;
        c.flipped = in->flipped;
    }
    // The whole table is handed over in one call after the loop, so the font never sees a
    // half-converted one.
    f->GetImpl().SetCharacterInfos(infos);
}
void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size,
                                     int32_t style)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    // A missing font is dealt with by the lookup above, whereas a null string is simply ignored:
    // there is nothing to request.
    if (f == nullptr || characters == nullptr)
        return;
    // The string is passed as its own UTF-16 units with an explicit length, so it needs no
    // conversion and may contain zero characters. The scale is fixed at 1.0, the same value
    // Font_GetCharacterInfo uses for its queries.
    f->GetImpl().RequestCharactersInTexture(ScriptingStringChars(characters), ScriptingStringLength(characters), size,
                                            1.0f, style);
}
bool Font_GetCharacterInfo(ScriptingObjectPtr self, uint16_t ch, ScriptCharacterInfo* info, int32_t size, int32_t style)
{
    Font* f = NativeObjectOrRaise<Font>(self);
    if (f == nullptr)
        return false;
    FontImpl& impl = f->GetImpl();
    // The character must already be in the texture at exactly this size and style, at scale 1.0;
    // this function doesn't request it. Scripts call RequestCharactersInTexture first. On false,
    // info is left untouched.
    if (!impl.HasCharacterInTexture(ch, size, style, 1.0f))
        return false;
    // Size, code and style echo the request, while the rectangles, the flag and the advance come
    // from the font.
    info->size = size;
    info->index = ch;
    info->style = style;
    // The vertex rectangle is passed before the texture rectangle, the reverse of their order in
    // the struct. Both are Rectf, so a mix-up would not be caught by the compiler.
    impl.GetCharacterRenderInfo(ch, size, style, 1.0f, info->vert, info->uv, info->flipped);
    info->advance = impl.GetCharacterWidth(ch, size, style, 1.0f);
    return true;
}
ScriptingArrayPtr Font_GetOSInstalledFontNames()
{
    // Concerns the system and not a particular font, so it takes no self and has no lookup that
    // could fail.
    return ScriptingStringArrayFromVector(GetOSInstalledFontNames());
}

// ---- TextGenerator (a handle class over a native generator) ----

TextGenerator* GeneratorOf(ScriptingObjectPtr self)
{
    // Generators aren't engine objects with a wrapper: the managed object stores a native pointer
    // in a slot. The callers test the result for null, which is what remains after
    // TextGenerator_Dispose_cpp.
    return ManagedRecordOf<TextGenerator>(self);
}
void TextGenerator_Init(ScriptingObjectPtr self)
{
    // The managed object owns the generator from here on, and TextGenerator_Dispose_cpp is what
    // releases it. The slot is a void pointer, so the type given here must be the one used in
    // GeneratorOf and in the cast on disposal.
    if (void** slot = ManagedRecordSlot(self))
        *slot = CreateManagedRecord<TextGenerator>();
}
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    // Covers both an object without a slot and a slot that is already empty. As the slot is
    // cleared after the generator is destroyed, a second call ends here and destroys nothing
    // twice.
    if (slot == nullptr || *slot == nullptr)
        return;
    // The cast restores the type lost in the void slot, which is needed to run the right
    // destructor.
    DestroyManagedRecord(static_cast<TextGenerator*>(*slot));
    *slot = nullptr;
}
// The arguments arrive by position, so their order is fixed by the managed declaration. Several
// neighbours share a type: minSize precedes maxSize and verticalOverflow precedes
// horizontalOverflow, and swapping a pair would compile and only show up as wrong layout.
bool TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(ScriptingObjectPtr self, ScriptingStringPtr text,
                                                       ScriptingObjectPtr font, const ColorRGBA* color,
                                                       int32_t fontSize, float scaleFactor, float lineSpacing,
                                                       int32_t fontStyle, bool richText, bool resizeForBestFit,
                                                       int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                                                       int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                                                       float extentsX, float extentsY, float pivotX, float pivotY,
                                                       bool generateOutOfBounds, bool alignByGeometry, int32_t* error)
{
    TextGenerationSettings settings;
    // Null text is laid out as an empty string and isn't an error, unlike a null font.
    settings.text = text != nullptr ? ScriptingStringToUTF8(text) : String();
    settings.color = ToColor32(*color);
    Font* native = font != nullptr ? ObjectCast<Font>(ScriptingObjectGetNativeObject(font)) : nullptr;
    // Tests the native font, so it catches both a null argument and a managed object that yields
    // no native Font.
    if (native == nullptr)
    {
        RaiseNullReferenceExceptionForObject(font);
        return false;
    }
    // Looked up after the font, so when both are missing it is the font that gets reported. On
    // either early return the error value isn't written.
    TextGenerator* generator = GeneratorOf(self);
    if (generator == nullptr)
        return false;
    // The settings hold a plain pointer into the font object, so the font has to stay alive at
    // least until Populate returns.
    settings.font = &native->GetImpl();
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.resizeForBestFit = resizeForBestFit;
    settings.minSize = minSize;
    settings.maxSize = maxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    // Fixed here and not offered as a script parameter, so script callers always get false.
    settings.swizzleColors = false;
    settings.generateOutOfBounds = generateOutOfBounds;
    settings.alignByGeometry = alignByGeometry;
    // Starts at 0 so that the caller receives a defined code even if Populate has nothing to
    // report.
    int32_t code = 0;
    generator->Populate(settings, code);
    *error = code;
    // The result is the generator's own state after the run, not a test of the code. The caller
    // gets both and can tell a failure from its cause.
    return generator->IsPopulated();
}
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* rect)
{
    // The rectangle starts at the origin and takes its size from the extents: extents of (200, 50)
    // give (0, 0, 200, 50). Without a generator the caller's rectangle is left alone.
    if (TextGenerator* generator = GeneratorOf(self))
        *rect = Rectf(0, 0, generator->GetExtents().x, generator->GetExtents().y);
}
int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self)
{
    TextGenerator* generator = GeneratorOf(self);
    // Asks the generator for its own count, where the character and line counts below take the
    // size of an array and check IsPopulated themselves.
    return generator != nullptr ? generator->GetVertexCount() : 0;
}
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    TextGenerator* generator = GeneratorOf(self);
    // Elements are counted only while the generator is populated; otherwise the script sees 0, the
    // same answer as for a missing generator.
    return generator != nullptr && generator->IsPopulated() ? int32_t(generator->GetCharacters().Size()) : 0;
}
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    TextGenerator* generator = GeneratorOf(self);
    return generator != nullptr && generator->IsPopulated() ? int32_t(generator->GetLines().Size()) : 0;
}
int32_t TextGenerator_get_fontSizeUsedForBestFit(ScriptingObjectPtr self)
{
    TextGenerator* generator = GeneratorOf(self);
    return generator != nullptr ? generator->GetFontSizeUsedForBestFit() : 0;
}

// The generated elements, as kept, into a script's list (a null list is an
// argument error before the handle is looked at) or into a new array.
template <class T> using Elements = const DynamicArray<T>& (TextGenerator::*)() const;
// Shared by the three list bindings. The accessor and the managed class are both passed as member
// pointers, so the class is read from the cache at the moment of the call. That matters because
// the cache is filled again after a domain load, and a class value kept from earlier would be out
// of date.
template <class T>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list, Elements<T> elements,
              ScriptingClassPtr TextRenderingScriptingClasses::*klass)
{
    if (list == nullptr)
    {
        RaiseArgumentException("The results list cannot be null");
        return;
    }
    if (TextGenerator* generator = GeneratorOf(self))
    {
        const DynamicArray<T>& values = (generator->*elements)();
        // The elements go out as a raw block with a count, without the conversion CharacterInfo
        // needs, so the native element must have the memory layout of its managed struct.
        FillScriptList(list, GetTextRenderingScriptingClasses().*klass, values.Data(), values.Size());
    }
}
template <class T>
ScriptingArrayPtr NewArray(ScriptingObjectPtr self, Elements<T> elements,
                           ScriptingClassPtr TextRenderingScriptingClasses::*klass)
{
    TextGenerator* generator = GeneratorOf(self);
    if (generator == nullptr)
        return nullptr;
    const DynamicArray<T>& values = (generator->*elements)();
    // An unpopulated generator gives an array of length 0 whatever it holds, while null is kept
    // for a missing generator.
    size_t count = generator->IsPopulated() ? values.Size() : 0;
    return NewScriptingValueArray(GetTextRenderingScriptingClasses().*klass, values.Data(), count);
}
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // The element type, accessor and managed class must be chosen together. The compiler ties the
    // first two to each other, but nothing ties the managed class to them.
    FillList<UIVertex>(self, list, &TextGenerator::GetVertices, &TextRenderingScriptingClasses::uiVertex);
}
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList<UICharInfo>(self, list, &TextGenerator::GetCharacters, &TextRenderingScriptingClasses::uiCharInfo);
}
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList<UILineInfo>(self, list, &TextGenerator::GetLines, &TextRenderingScriptingClasses::uiLineInfo);
}
ScriptingArrayPtr TextGenerator_GetVerticesArray(ScriptingObjectPtr self)
{
    return NewArray<UIVertex>(self, &TextGenerator::GetVertices, &TextRenderingScriptingClasses::uiVertex);
}
ScriptingArrayPtr TextGenerator_GetCharactersArray(ScriptingObjectPtr self)
{
    return NewArray<UICharInfo>(self, &TextGenerator::GetCharacters, &TextRenderingScriptingClasses::uiCharInfo);
}
ScriptingArrayPtr TextGenerator_GetLinesArray(ScriptingObjectPtr self)
{
    return NewArray<UILineInfo>(self, &TextGenerator::GetLines, &TextRenderingScriptingClasses::uiLineInfo);
}

// The whole text table: GUIText, TextMesh, Font, TextGenerator.
#define TEXT_BINDINGS(X)                                                                                               \
    X(GUIText, get_text, GetText<GUIText>)                                                                             \
    X(GUIText, set_text, SetText<GUIText>)                                                                             \
    X(GUIText, get_font, GetFont<GUIText>)                                                                             \
    X(GUIText, set_font, SetFont<GUIText>)                                                                             \
    X(GUIText, get_material, GUIText_get_material)                                                                     \
    X(GUIText, set_material, GUIText_set_material)                                                                     \
    X(GUIText, Internal_GetPixelOffset, GUIText_Internal_GetPixelOffset)                                               \
    X(GUIText, INTERNAL_CALL_Internal_SetPixelOffset, GUIText_INTERNAL_CALL_Internal_SetPixelOffset)                   \
    GUITEXT_VALUES(X)                                                                                                  \
    X(GUIText, INTERNAL_get_color, GetColor<GUIText>)                                                                  \
    X(GUIText, INTERNAL_set_color, SetColor<GUIText>)                                                                  \
    X(TextMesh, get_text, GetText<TextMesh>)                                                                           \
    X(TextMesh, set_text, SetText<TextMesh>)                                                                           \
    X(TextMesh, get_font, GetFont<TextMesh>)                                                                           \
    X(TextMesh, set_font, SetFont<TextMesh>)                                                                           \
    TEXTMESH_VALUES(X)                                                                                                 \
    X(TextMesh, INTERNAL_get_color, GetColor<TextMesh>)                                                                \
    X(TextMesh, INTERNAL_set_color, SetColor<TextMesh>)                                                                \
    X(Font, Internal_CreateFont, Font_Internal_CreateFont)                                                             \
    X(Font, Internal_CreateDynamicFont, Font_Internal_CreateDynamicFont)                                               \
    X(Font, get_material, Font_get_material)                                                                           \
    X(Font, set_material, Font_set_material)                                                                           \
    X(Font, get_fontNames, Font_get_fontNames)                                                                         \
    X(Font, set_fontNames, Font_set_fontNames)                                                                         \
    X(Font, HasCharacter, Font_HasCharacter)                                                                           \
    X(Font, get_dynamic, Font_get_dynamic)                                                                             \
    X(Font, get_ascent, Font_get_ascent)                                                                               \
    X(Font, get_lineHeight, Font_get_lineHeight)                                                                       \
    X(Font, get_fontSize, Font_get_fontSize)                                                                           \
    X(Font, get_characterInfo, Font_get_characterInfo)                                                                 \
    X(Font, set_characterInfo, Font_set_characterInfo)                                                                 \
    X(Font, RequestCharactersInTexture, Font_RequestCharactersInTexture)                                               \
    X(Font, GetCharacterInfo, Font_GetCharacterInfo)                                                                   \
    X(Font, GetOSInstalledFontNames, Font_GetOSInstalledFontNames)                                                     \
    X(TextGenerator, Init, TextGenerator_Init)                                                                         \
    X(TextGenerator, Dispose_cpp, TextGenerator_Dispose_cpp)                                                           \
    X(TextGenerator, INTERNAL_CALL_Populate_Internal_cpp, TextGenerator_INTERNAL_CALL_Populate_Internal_cpp)           \
    X(TextGenerator, INTERNAL_get_rectExtents, TextGenerator_INTERNAL_get_rectExtents)                                 \
    X(TextGenerator, get_vertexCount, TextGenerator_get_vertexCount)                                                   \
    X(TextGenerator, get_characterCount, TextGenerator_get_characterCount)                                             \
    X(TextGenerator, get_lineCount, TextGenerator_get_lineCount)                                                       \
    X(TextGenerator, get_fontSizeUsedForBestFit, TextGenerator_get_fontSizeUsedForBestFit)                             \
    X(TextGenerator, GetVerticesInternal, TextGenerator_GetVerticesInternal)                                           \
    X(TextGenerator, GetCharactersInternal, TextGenerator_GetCharactersInternal)                                       \
    X(TextGenerator, GetLinesInternal, TextGenerator_GetLinesInternal)                                                 \
    X(TextGenerator, GetVerticesArray, TextGenerator_GetVerticesArray)                                                 \
    X(TextGenerator, GetCharactersArray, TextGenerator_GetCharactersArray)                                             \
    X(TextGenerator, GetLinesArray, TextGenerator_GetLinesArray)

// The value properties of the .def list, as entries of the table.
#define GUITEXT_VALUES(X)                                                                                              \
    X(GUIText, get_fontSize, GUIText_get_fontSize)                                                                     \
    X(GUIText, set_fontSize, GUIText_set_fontSize)                                                                     \
    X(GUIText, get_fontStyle, GUIText_get_fontStyle)                                                                   \
    X(GUIText, set_fontStyle, GUIText_set_fontStyle)                                                                   \
    X(GUIText, get_alignment, GUIText_get_alignment)                                                                   \
    X(GUIText, set_alignment, GUIText_set_alignment)                                                                   \
    X(GUIText, get_anchor, GUIText_get_anchor)                                                                         \
    X(GUIText, set_anchor, GUIText_set_anchor)                                                                         \
    X(GUIText, get_lineSpacing, GUIText_get_lineSpacing)                                                               \
    X(GUIText, set_lineSpacing, GUIText_set_lineSpacing)                                                               \
    X(GUIText, get_tabSize, GUIText_get_tabSize)                                                                       \
    X(GUIText, set_tabSize, GUIText_set_tabSize)                                                                       \
    X(GUIText, get_richText, GUIText_get_richText)                                                                     \
    X(GUIText, set_richText, GUIText_set_richText)
// Like the GUIText rows, these name functions generated from the property list, so a new property
// there needs its get and set rows here too. Defining this after TEXT_BINDINGS is fine, since
// macros are expanded only where the arrays are built.
#define TEXTMESH_VALUES(X)                                                                                             \
    X(TextMesh, get_fontSize, TextMesh_get_fontSize)                                                                   \
    X(TextMesh, set_fontSize, TextMesh_set_fontSize)                                                                   \
    X(TextMesh, get_fontStyle, TextMesh_get_fontStyle)                                                                 \
    X(TextMesh, set_fontStyle, TextMesh_set_fontStyle)                                                                 \
    X(TextMesh, get_offsetZ, TextMesh_get_offsetZ)                                                                     \
    X(TextMesh, set_offsetZ, TextMesh_set_offsetZ)                                                                     \
    X(TextMesh, get_characterSize, TextMesh_get_characterSize)                                                         \
    X(TextMesh, set_characterSize, TextMesh_set_characterSize)                                                         \
    X(TextMesh, get_lineSpacing, TextMesh_get_lineSpacing)                                                             \
    X(TextMesh, set_lineSpacing, TextMesh_set_lineSpacing)                                                             \
    X(TextMesh, get_tabSize, TextMesh_get_tabSize)                                                                     \
    X(TextMesh, set_tabSize, TextMesh_set_tabSize)                                                                     \
    X(TextMesh, get_richText, TextMesh_get_richText)                                                                   \
    X(TextMesh, set_richText, TextMesh_set_richText)                                                                   \
    X(TextMesh, get_alignment, TextMesh_get_alignment)                                                                 \
    X(TextMesh, set_alignment, TextMesh_set_alignment)                                                                 \
    X(TextMesh, get_anchor, TextMesh_get_anchor)                                                                       \
    X(TextMesh, set_anchor, TextMesh_set_anchor)

// Adjacent literals join into one name: the first row becomes "SorviEngine.GUIText::get_text". The
// comma belongs to the macro, so the rows need no separators and the closing nullptr can follow
// directly.
#define TEXT_BINDING_NAME(Class, Name, Function) "SorviEngine." #Class "::" #Name,
const char* const kNames[] = {TEXT_BINDINGS(TEXT_BINDING_NAME) nullptr};
// The cast drops the signature, so the compiler can't check a function against its managed
// declaration; parameter types must be kept in step by hand. Taking the address also instantiates
// templates such as GetText<GUIText>.
#define TEXT_BINDING_FUNCTION(Class, Name, Function) reinterpret_cast<const void*>(&Function),
const void* const kFunctions[] = {TEXT_BINDINGS(TEXT_BINDING_FUNCTION) nullptr};
// Both arrays expand the same list, which keeps name and function at the same index. This guards
// that pairing if one of them is ever edited separately.
static_assert(std::size(kNames) == std::size(kFunctions));
// 24 rows for GUIText, 24 for TextMesh, 16 for Font and 14 for TextGenerator make 78, and the
// closing nullptr makes 79. Adding or removing a row means changing this number.
static_assert(std::size(kNames) == 79, "the text table has 78 bindings");
} // namespace

void TextRenderingModule::RegisterBindings()
{
    // No count is passed along, so the closing nullptr is what marks the end of the table.
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetTextRenderingBindingNames()
{
    // Returns the very array used for registration, which lives as long as the program; callers
    // must not free it.
    return kNames;
}
