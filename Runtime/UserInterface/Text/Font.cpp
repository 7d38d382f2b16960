/*
 * Implements font objects: their character lookup, loading and upgrading of stored data, creation
 * at run time and refreshing of text that uses them. FontImpl keeps character records in a stored
 * array and in an ordered lookup built from it, and the queries for width, quad and presence go
 * through one key builder. Font owns a FontImpl; Transfer reads the fields and OnCreatedOrLoaded
 * completes what needs the texture, builds the lookup and, for dynamic fonts, loads the faces. The
 * faces read the font data buffer in place, so they are closed before it changes.
 */
#include "Runtime/UserInterface/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/UserInterface/FontStartupObjects.h"
#include "Runtime/UserInterface/Text/FontFaces.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"
#include "Runtime/UserInterface/Text/TextMesh.h"

namespace
{
// Type tree data at or below versions 1, 3 and 4 is upgraded step by step in Font::Transfer.
constexpr int kFontVersion = 5;
PPtr<Font> s_DefaultFont;
// Keeps GetDefaultFont from repeating a failed search while the built-in resources are still not
// filled.
bool s_DefaultFontLookedUp = false;

// Grid-font cell counts outside this range are refused.
constexpr int32_t kMaxGridCells = 256;

// One stored pair of a grid font: a character code and the advance that replaces the default of 1
// for its cell.
struct PerCharacterKerning
{
    int32_t first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Drops the fraction, so 12.9 gives 12. NaN gives 0, and the clamp is needed because converting a
// float outside the int range is undefined; 2147483520 is the largest float below 2^31.
int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

// InvokeTextureRebuilt picks its method by position, so the first row must stay first.
const ManagedCacheEntryDescription kTextScriptingEntries[] = {
    {"Font", "InvokeTextureRebuilt_Internal", true},
};
ManagedCallbackCache& TextScriptingCache()
{
    static ManagedCallbackCache cache("SorviEngine.dll", "SorviEngine", kTextScriptingEntries, 1);
    return cache;
}
} // namespace

// ---- CharacterInfo, kerning, keys ----

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Version 1 stored the quad's width where the advance is now.
    if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(1))
        advance = vert.width;
}

// Index, size, style and scale alone identify a character; records that differ only in rectangles,
// advance or frame are equal to the lookup. Styles sort downwards as unsigned numbers, so 1 comes
// before 0.
bool CharacterInfoOrder::operator()(const CharacterInfo& a, const CharacterInfo& b) const
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return uint32_t(a.style) > uint32_t(b.style);
    return a.scale < b.scale;
}

// Binary search, so the table must be sorted by first and then by second character; in an unsorted
// one existing pairs can be missed. The result points into the table and is valid only while the
// table is unchanged.
const float* FindKerning(const KerningTable& table, uint16_t first, uint16_t second)
{
    auto it =
        std::lower_bound(table.begin(), table.end(), std::pair{first, second},
                         [](const KerningEntry& e, const std::pair<uint16_t, uint16_t>& k)
                         { return e.first.first != k.first ? e.first.first < k.first : e.first.second < k.second; });
    // The search stops at the first entry not below the pair, which may be a different pair or the
    // end.
    if (it == table.end() || it->first.first != first || it->first.second != second)
        return nullptr;
    return &it->second;
}

// Names compare byte by byte, so case counts; the style decides only between equal names.
bool FontKey::operator<(const FontKey& other) const
{
    const int c = std::strcmp(name.CStr(), other.name.CStr());
    return c != 0 ? c < 0 : style < other.style;
}

// ---- FontImpl: state and lookup ----

FontImpl::FontImpl(Font& owner) : m_Owner(owner)
{
    ResetPacker();
}

FontImpl::~FontImpl()
{
    // Must come before the members are destroyed, because the faces read from m_FontData.
    CloseFaces();
}

void FontImpl::Reset()
{
    m_Tracking = 1.0f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

int32_t FontImpl::GetFontSize() const
{
    return m_Owner.m_FontSize;
}

float FontImpl::GetLineSpacing() const
{
    return m_Owner.m_LineSpacing;
}

Texture* FontImpl::GetTexture() const
{
    return m_Owner.GetTexture();
}

// Builds the key under which a character is stored, so that all queries treat case, size and style
// alike. With upper-case conversion and an offset of 32, 'a' (97) becomes 'A' (65) and then index
// 33. A character below the offset wraps to a huge index instead of going negative: 10 - 32 gives
// 4294967274.
CharacterInfo FontImpl::MakeLookupKey(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags) const
{
    if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
        c = uint16_t(c - 'a' + 'A');
    else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
        c = uint16_t(c - 'A' + 'a');
    CharacterInfo key;
    key.index = uint32_t(c) - uint32_t(m_AsciiStartOffset);
    // Size 0 asks for the font's own size.
    if (size == 0)
        size = GetFontSize();
    size = std::min(size, kMaxFontSize);
    // A font that is not dynamic reports through flags what it cannot supply: 1 for another size,
    // 2 for a style. The bits are only added, so the caller has to clear flags first.
    if (!IsDynamic())
    {
        if (size != GetFontSize())
        {
            if (flags != nullptr)
                *flags |= 1;
            size = 0;
        }
        if (style != 0)
        {
            if (flags != nullptr)
                *flags |= 2;
            style = 0;
        }
    }
    key.size = size;
    key.style = style;
    key.scale = scale;
    key.advance = 0.0f;
    return key;
}

// The pointer leads into m_Lookup and is lost when RebuildCharacterLookup clears it.
const CharacterInfo* FontImpl::Find(const CharacterInfo& key) const
{
    auto it = m_Lookup.find(key);
    return it != m_Lookup.end() ? &*it : nullptr;
}

// If an equal key is already present, the old record stays and is returned; the new rectangles and
// advance are dropped.
const CharacterInfo& FontImpl::InsertIntoLookup(const CharacterInfo& info)
{
    return *m_Lookup.insert(info).first;
}

void FontImpl::GetCharacterRenderInfo(uint16_t c, int32_t size, int32_t style, float scale, Rectf& vert, Rectf& uv,
                                      bool& flipped, int32_t* flags) const
{
    const CharacterInfo* found = Find(MakeLookupKey(c, size, style, scale, flags));
    // A missing character gives empty rectangles and no flip; the caller gets no other sign of it.
    vert = found != nullptr ? found->vert : Rectf();
    uv = found != nullptr ? found->uv : Rectf();
    flipped = found != nullptr && found->flipped;
}

// The advance times the tracking, without kerning. A missing character gives 0, which
// CountCharactersThatFit takes as a failure.
float FontImpl::GetCharacterWidth(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags) const
{
    const CharacterInfo* found = Find(MakeLookupKey(c, size, style, scale, flags));
    return found != nullptr ? found->advance * m_Tracking : 0.0f;
}

// More than a query: a character that is found is stamped as used in the current frame.
bool FontImpl::HasCharacterInTexture(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags)
{
    const CharacterInfo* found = Find(MakeLookupKey(c, size, style, scale, flags));
    if (found == nullptr)
        return false;
    // The frame stamp takes no part in the order.
    const_cast<CharacterInfo*>(found)->lastUsedFrame = CurrentRenderedFrame();
    return true;
}

bool FontImpl::HasCharacter(uint16_t c)
{
    // A dynamic font answers without looking at its lookup, so true does not mean that the
    // character is in the texture yet.
    if (IsDynamic())
        return c >= 32;
    return HasCharacterInTexture(c, 0, 0, 1.0f);
}

// Must run after the array or the font size has been set, because the lookup holds copies. The
// defaults filled in here are written back into the array too. Of two records with equal keys the
// first one wins.
void FontImpl::RebuildCharacterLookup()
{
    m_Lookup.clear();
    for (size_t i = 0; i < m_CharacterRects.Size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // This index marks a record without one; it takes its position in the array.
        if (info.index == 0xFFFFFFFFu)
            info.index = uint32_t(i);
        if (info.size == 0)
            info.size = GetFontSize();
        m_Lookup.insert(info);
    }
}

int32_t FontImpl::CountCharactersThatFit(const uint16_t* chars, int32_t count, float maxWidth, int32_t size,
                                         int32_t style)
{
    RequestCharactersInTexture(chars, count, 0, 1.0f, 0);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float w = GetCharacterWidth(chars[i], size, style, 1.0f);
        // A width of 0, from a missing character or a zero advance, ends the count with -1,
        // whatever was summed before.
        if (w == 0.0f)
            return -1;
        sum += w;
        // With widths of 5 and a limit of 12, the third character brings the sum to 15 and the
        // result is 2. A sum equal to the limit still fits.
        if (sum > maxWidth)
            return i;
    }
    return count;
}

// Hands out a copy; edits reach the font only through SetCharacterInfos.
DynamicArray<CharacterInfo> FontImpl::GetCharacterInfos() const
{
    DynamicArray<CharacterInfo> copy{kMemFont};
    copy.Assign(m_CharacterRects.Data(), m_CharacterRects.Size());
    return copy;
}

void FontImpl::SetCharacterInfos(const DynamicArray<CharacterInfo>& infos)
{
    m_CharacterRects.Assign(infos.Data(), infos.Size());
    for (CharacterInfo& info : m_CharacterRects)
    {
        // Scale is part of the key and HasCharacter asks with 1, so another value here would hide
        // the character.
        info.scale = 1.0f;
        info.lastUsedFrame = 0;
    }
    RebuildCharacterLookup();
}

void FontImpl::SetFontNames(const std::vector<String>& names)
{
    if (!IsDynamic())
    {
        ErrorStringObject("Font.names can only be set for dynamic fonts.", &m_Owner);
        return;
    }
    // The same names in the same order cause no texture update. Comparing lengths and bytes also
    // covers names with a zero byte inside.
    const bool same =
        names.size() == m_FontNames.size() &&
        std::equal(names.begin(), names.end(), m_FontNames.begin(),
                   [](const String& a, const String& b)
                   { return a.Length() == b.Length() && std::memcmp(a.CStr(), b.CStr(), a.Length()) == 0; });
    if (same)
        return;
    m_FontNames = names;
    UpdateDynamicFontTexture();
}

void FontImpl::SetFontData(const uint8_t* bytes, size_t size)
{
    // FreeType reads the faces straight from this buffer.
    CloseFaces();
    m_FontData.Assign(bytes, size);
}

// ---- Font ----

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Impl = new FontImpl(*this);
    // Listed here so that RebuildAllDynamicFonts can reach the font; without an array the font
    // simply stays unlisted.
    if (DynamicArray<Object*>* fonts = GetFontArray())
        fonts->PushBack(this);
}

Font::~Font()
{
    if (DynamicArray<Object*>* fonts = GetFontArray())
    {
        auto it = std::find(fonts->begin(), fonts->end(), static_cast<Object*>(this));
        // The font may be absent, for instance if the array did not exist when it was constructed.
        if (it != fonts->end())
            fonts->Erase(size_t(it - fonts->begin()));
    }
    delete m_Impl;
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->Reset();
    m_LineSpacing = 0.1f;
}

void Font::SetMaterial(Material* material)
{
    m_DefaultMaterial = PPtr<Material>(material);
}

void Font::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
}

FastPropertyName MainTexPropertyName()
{
    static FastPropertyName name;
    // Init runs once, on the first call, as part of initialising this static.
    [[maybe_unused]] static const bool named = (name.Init("_MainTex"), true);
    return name;
}

Material* Font::GetMaterial() const
{
    return m_DefaultMaterial.Resolve();
}

// The font's own texture wins over the main texture of its material. Null if neither reference
// resolves, which FinishGridFont allows for.
Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture.Resolve())
        return texture;
    if (Material* material = m_DefaultMaterial.Resolve())
        return material->GetTexture(MainTexPropertyName());
    return nullptr;
}

template <class TransferFunction> void Font::TransferCharacterTable(TransferFunction& transfer)
{
    FontImpl& impl = *m_Impl;
    if (!impl.IsDynamic())
    {
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects");
        return;
    }
    // A dynamic font never takes characters from its file.
    DynamicArray<CharacterInfo> none{kMemTempAlloc};
    // A type tree build sees the real records, while ordinary writing stores an empty table.
    if constexpr (!TransferFunction::IsReading())
        if (TransferFunction::IsTypeTreeBuild())
            none.Assign(impl.m_CharacterRects.Data(), impl.m_CharacterRects.Size());
    // The field is transferred even though the result is dropped, so that the fields after it are
    // read from the right place.
    transfer.Transfer(none, "m_CharacterRects");
}

// Turns an old grid font, a texture of equal cells, into character records. The sizes stay in
// units of cells here; FinishGridFont converts them to pixels once the texture's width can be
// asked.
template <class TransferFunction> void Font::ReadGridFont(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    TransferVector<PerCharacterKerning> kerning;
    // Read before the counts are checked, so the data is consumed even when the grid is refused.
    transfer.Transfer(kerning, "m_PerCharacterKerning");
    if (countX < 1 || countX > kMaxGridCells || countY < 1 || countY > kMaxGridCells)
    {
        WarningStringObject(
            FormatString("Grid font %s has %d x %d cells; the grid is not converted.", GetName(), countX, countY),
            this);
        return;
    }
    FontImpl& impl = *m_Impl;
    // A negative scale marks the grid as unfinished and carries the column count to
    // FinishGridFont: 16 columns give -16.
    impl.m_PixelScale = -float(countX);
    const float cu = 1.0f / float(countX), cv = 1.0f / float(countY);
    const int32_t cells = countX * countY;
    for (int32_t i = 0; i < cells; ++i)
    {
        // Cells run left to right from the top row, while v grows upwards. In a 16 x 16 grid cell
        // 17 is column 1, row 1, with u = 0.0625 and v from 0.875 to 0.9375.
        const int32_t c = i % countX, r = i / countX;
        CharacterInfo info;
        info.index = uint32_t(i);
        const float u = cu * float(c);
        const float v0 = 1.0f - cv * float(r);
        const float v = v0 - cv;
        info.uv = Rectf(u, v, cu, cv);
        info.vert = Rectf(0, 0, 1, -1);
        info.advance = 1.0f;
        // The pairs hold character codes, so with an offset of 32 code 65 belongs to cell 33. If a
        // code occurs twice, the last pair counts.
        for (const PerCharacterKerning& k : kerning)
            if (k.first - impl.m_AsciiStartOffset == i)
                info.advance = k.second;
        impl.m_CharacterRects.PushBack(info);
    }
}

// The order of the calls and alignments is the stored layout. Reading also repairs values, and the
// upgrade steps at the end depend on fields read before them as well as on each other's order.
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kFontVersion);
    FontImpl& impl = *m_Impl;
    const bool typeTreeRead = IsTypeTreeReadTransfer<TransferFunction>();
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // The size is stored as a float but kept as an integer.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::IsReading())
        m_FontSize = TruncateToInt(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    if constexpr (TransferFunction::IsReading())
    {
        impl.m_CharacterSpacing = std::clamp(impl.m_CharacterSpacing, 0, kMaxCharacterPadding);
        impl.m_CharacterPadding = std::clamp(impl.m_CharacterPadding, 0, kMaxCharacterPadding);
    }
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");
    TransferCharacterTable(transfer);
    transfer.Transfer(impl.m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    // Reading m_FontData replaces the buffer that open faces still point into.
    if constexpr (TransferFunction::IsReading())
        impl.CloseFaces();
    transfer.Transfer(impl.m_FontData, "m_FontData", 1);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", 1);
    // Data up to version 4 has no descent; it is worked out at the end, after the line spacing is
    // final.
    const bool noDescent = typeTreeRead && transfer.IsVersionAtMost(4);
    if (!noDescent)
        transfer.Transfer(impl.m_Descent, "m_Descent", 1);
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", 1);
    // The names pass through a temporary list of the transferable type and are copied back only
    // when reading.
    TransferVector<String> names;
    names.assign(impl.m_FontNames.begin(), impl.m_FontNames.end());
    transfer.Transfer(names, "m_FontNames", 1);
    if constexpr (TransferFunction::IsReading())
        impl.m_FontNames.assign(names.begin(), names.end());
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");
    if (typeTreeRead && transfer.IsVersionAtMost(3))
        ReadGridFont(transfer);
    // Version 1 stored the line spacing without the basic 1, so 0.2 becomes 1.2. This must precede
    // the descent, which uses the result.
    if (typeTreeRead && transfer.IsVersionAtMost(1))
        m_LineSpacing += 1.0f;
    // An ascent of 10 with a line spacing of 12 gives a descent of -2.
    if (noDescent)
        impl.m_Descent = impl.m_Ascent - m_LineSpacing;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Font)

void Font::FinishGridFont()
{
    // Converts cell units to pixels. A texture 256 wide with 16 columns gives a scale of 16 / 256
    // = 0.0625, so quads become 16 wide and high and an advance of 1 becomes 16. Without a texture
    // or width the scale is 1 and the values stay as they are. The new scale is positive, so the
    // step does not run twice.
    FontImpl& impl = *m_Impl;
    Texture* texture = GetTexture();
    const int32_t width = texture != nullptr ? texture->GetDataWidth() : 0;
    const float scale = width > 0 ? -impl.m_PixelScale / float(width) : 1.0f;
    impl.m_PixelScale = scale;
    for (CharacterInfo& info : impl.m_CharacterRects)
    {
        info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
        info.advance /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    FontImpl& impl = *m_Impl;
    // Has to come before the lookup is built, which copies the rectangles and advances changed
    // here.
    if (impl.m_PixelScale < 0.0f)
        FinishGridFont();
    impl.RebuildCharacterLookup();
    const bool fromFile = (awakeMode & 1) != 0;
    if (impl.IsDynamic())
    {
        if (impl.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", this);
            // Gives the faces a name to load, so a font without names goes on after the error.
            impl.m_FontNames.push_back(String("Arial"));
        }
        impl.LoadFontFaces();
        impl.UpdateDynamicFontTexture();
        if (awakeMode == 0 || fromFile)
            InvokeTextureRebuilt();
    }
    // Text may already be using a font that was changed in place, so it is generated anew; a font
    // coming from a file skips this.
    if (!fromFile)
        RefreshAllTextMeshes();
}

Font* Font::CreateDynamicFont(const std::vector<String>& names, int32_t size)
{
    Font* font = Object::Produce<Font>(0, kMemBaseObject);
    Texture2D* texture = Object::Produce<Texture2D>(0, kMemBaseObject);
    Material* material = Object::Produce<Material>(0, kMemBaseObject);
    for (Object* object : {static_cast<Object*>(font), static_cast<Object*>(texture), static_cast<Object*>(material)})
        ResetAndAwakeObject(*object);
    if (!names.empty())
        for (Object* object :
             {static_cast<Object*>(font), static_cast<Object*>(texture), static_cast<Object*>(material)})
            object->SetName(names[0].CStr());
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Material>(material);
    // Only the upper end is limited; zero and negative sizes pass.
    font->m_FontSize = std::min(size, kMaxFontSize);
    FontImpl& impl = *font->m_Impl;
    // Must precede SetFontNames, which refuses names for a font that is not dynamic.
    impl.m_ConvertCase = kDynamicFontConvertCase;
    impl.SetFontNames(names);
    impl.LoadFontFaces();
    // Needed although SetFontNames can update the texture too: that happens before the faces are
    // loaded, and not at all for an empty list.
    impl.UpdateDynamicFontTexture();
    material->SetShader(static_cast<Shader*>(GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Font.shader")));
    material->SetTexture(MainTexPropertyName(), texture);
    return font;
}

Font* Font::CreateFont(const char* name)
{
    Font* font = Object::Produce<Font>(0, kMemBaseObject);
    ResetAndAwakeObject(*font);
    font->SetName(name);
    return font;
}

// Tells the script side that the texture has changed, by calling a static method with the font's
// wrapper as its one argument. Without a wrapper, a method or a scripting lookup it does nothing.
void Font::InvokeTextureRebuilt()
{
    ScriptingObjectPtr wrapper = GetScriptingHandle().GetTarget();
    if (wrapper == nullptr)
        return;
    ScriptingMethodPtr method = TextScriptingCache().Get().Entry(0).method;
    ScriptingLookup* lookup = ScriptingLookupSeam().Installed();
    if (method == nullptr || lookup == nullptr)
        return;
    void* arguments[1] = {wrapper};
    lookup->InvokeStatic(method, arguments, 1);
}

void Font::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{128, "Font", "TextRendering"};
    info.initCallback = &StartTextModule;
    info.cleanupCallback = &StopTextModule;
    RegisterObjectClass<Font>(registry, info);
}

// ---- module-wide font operations ----

void RefreshAllTextMeshes()
{
    // Generated texts go first, so that the meshes are not updated from texts made with the old
    // font state.
    DropAllGeneratedTexts();
    TextMesh::UpdateAllTextMeshes();
}

void RebuildAllDynamicFonts()
{
    if (const DynamicArray<Object*>* fonts = GetLoadedFonts())
    {
        // A rebuild may not add or remove fonts; copy anyway so it may.
        std::vector<Object*> copy(fonts->begin(), fonts->end());
        for (Object* object : copy)
            static_cast<Font*>(object)->GetImpl().UpdateDynamicFontTexture();
    }
    // One refresh after the loop serves all the fonts.
    RefreshAllTextMeshes();
}

// Returns the remembered font while its reference resolves, otherwise searches the built-in
// resources. Before those are filled only the first call searches; once they are, each call tries
// again until a font is found. Callers must expect null.
Font* GetDefaultFont()
{
    if (Font* font = s_DefaultFont.Resolve())
        return font;
    if (s_DefaultFontLookedUp && !GetBuiltinResourceManager().IsFilled())
        return nullptr;
    s_DefaultFontLookedUp = true;
    Font* font = static_cast<Font*>(GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf"));
    s_DefaultFont = PPtr<Font>(font);
    return font;
}

// Null when there is no font array, so callers have to check as RebuildAllDynamicFonts does.
const DynamicArray<Object*>* GetLoadedFonts()
{
    return GetFontArray();
}
