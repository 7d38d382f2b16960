#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Font;
class Material;
class Texture;
class TypeRegistry;
struct FT_FaceRec_;
struct RichTextTag;

// Style bits shared by fonts, layout and markup.
enum FontStyleBits : int32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2
};
constexpr int32_t kMaxFontSize = 500;
// Stored atlas padding and spacing are clamped to [0, this] when read: far
// beyond any real border, and small enough that padded sizes cannot overflow.
constexpr int32_t kMaxCharacterPadding = 1024;
// m_ConvertCase of a font that renders its glyphs on demand.
constexpr int32_t kDynamicFontConvertCase = -2;

// One glyph: where it sits in the texture, its quad relative to the pen on the
// baseline (y is the top edge, the height negative) and the pen advance.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The lookup order: index ascending, size ascending, style descending, scale
// ascending; nothing else takes part.
struct CharacterInfoOrder
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const;
};

struct KerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct KerningEntry
{
    KerningPair first;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
// Ascending by (first, second); stored as a "map".
class KerningTable : public TransferVector<KerningEntry>
{
};
template <> struct SerializeTraits<KerningTable>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(KerningTable& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};
// The amount of the pair, or null (binary search).
const float* FindKerning(const KerningTable& table, uint16_t first, uint16_t second);

// A family name and style bits; ordered by name byte-wise, then style.
struct FontKey
{
    String name;
    int32_t style = 0;
    bool operator<(const FontKey& other) const;
};

// The body of a font: its glyph table and lookup, metrics, the embedded font
// file with its family names and cached faces, and the glyph atlas state.
class FontImpl
{
public:
    explicit FontImpl(Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    void Reset();
    Font& GetOwner() const { return m_Owner; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }
    int32_t GetFontSize() const;
    float GetLineSpacing() const;
    float GetAscent() const { return m_Ascent; }
    float GetDescent() const { return m_Descent; }
    float GetPixelScale() const { return m_PixelScale; }
    int32_t GetCharacterPadding() const { return m_CharacterPadding; }
    const KerningTable& GetKerningValues() const { return m_KerningValues; }
    Texture* GetTexture() const;

    // Character lookup (static and dynamic fonts alike).
    void GetCharacterRenderInfo(uint16_t c, int32_t size, int32_t style, float scale, Rectf& vert, Rectf& uv,
                                bool& flipped, int32_t* flags = nullptr) const;
    float GetCharacterWidth(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags = nullptr) const;
    bool HasCharacterInTexture(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags = nullptr);
    bool HasCharacter(uint16_t c);
    void RebuildCharacterLookup();
    int32_t CountCharactersThatFit(const uint16_t* chars, int32_t count, float maxWidth, int32_t size, int32_t style);
    DynamicArray<CharacterInfo> GetCharacterInfos() const;
    void SetCharacterInfos(const DynamicArray<CharacterInfo>& infos);
    // Inserts unless an equal entry exists; the stored entry.
    const CharacterInfo& InsertIntoLookup(const CharacterInfo& info);

    // Faces over FreeType.
    void LoadFontFaces();
    FT_FaceRec_* GetFace(const FontKey& key);
    FT_FaceRec_* GetFaceWithCharacter(const FontKey& key, uint16_t c);
    FT_FaceRec_* FindFaceForCharacter(const std::vector<String>& names, int32_t style, uint16_t c);
    bool ComputeMetricsFromFaces(const std::vector<String>& names, float& ascent, float& lineSpacing);
    struct RenderedGlyph
    {
        const uint8_t* pixels = nullptr;
        int32_t width = 0, rows = 0, pitch = 0;
        Rectf vert;
        float advance = 0.0f;
    };
    // False when no face has the glyph (the outputs are untouched).
    bool RenderGlyph(uint16_t c, int32_t size, float scale, int32_t style, RenderedGlyph& out);
    // Closes every cached face (the font data changes or the font goes away).
    void CloseFaces();
    size_t GetFaceCacheSize() const { return m_Faces.size(); }
    bool HasCachedFace(const FontKey& key) const { return m_Faces.count(key) != 0; }

    // The glyph atlas.
    bool RequestCharactersInTexture(const uint16_t* chars, int32_t count, int32_t size, float scale, int32_t style,
                                    const std::vector<RichTextTag>* runs = nullptr);
    bool AddCharacterToTexture(uint16_t c, int32_t size, float scale, int32_t style);
    bool UpdateDynamicFontTexture();
    void GrowTexture(int32_t glyphSize);
    void ResetPacker();
    bool RectFits(int32_t x, int32_t y, int32_t w, int32_t h) const;
    uint32_t GetAtlasWidth() const { return m_AtlasWidth; }
    uint32_t GetAtlasHeight() const { return m_AtlasHeight; }
    int32_t GetTileSize() const { return m_TileSize; }

    void SetFontNames(const std::vector<String>& names);
    const std::vector<String>& GetFontNames() const { return m_FontNames; }
    void SetFontData(const uint8_t* bytes, size_t size);

    // Serialized state (the font's transfer reads and writes these).
    KerningTable m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    DynamicArray<CharacterInfo> m_CharacterRects{kMemFont};
    DynamicArray<uint8_t> m_FontData{kMemFont};
    std::vector<String> m_FontNames;
    TransferVector<PPtr<Font>> m_FallbackFonts;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;

private:
    CharacterInfo MakeLookupKey(uint16_t c, int32_t size, int32_t style, float scale, int32_t* flags) const;
    const CharacterInfo* Find(const CharacterInfo& key) const;
    bool PlaceRect(int32_t w, int32_t h, int32_t& x, int32_t& y);
    bool UploadGlyph(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t rows);

    struct FreePositionOrder
    {
        bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const
        {
            const int32_t sa = a.first + a.second, sb = b.first + b.second;
            return sa != sb ? sa < sb : a.first < b.first;
        }
    };
    struct PlacedRect
    {
        int32_t x, y, w, h;
    };

    Font& m_Owner;
    std::set<CharacterInfo, CharacterInfoOrder> m_Lookup;
    std::map<FontKey, FT_FaceRec_*> m_Faces;
    std::vector<PlacedRect> m_Placed;
    std::set<std::pair<int32_t, int32_t>, FreePositionOrder> m_FreePositions;
    std::set<std::pair<int32_t, int32_t>, FreePositionOrder>::iterator m_Cursor;
    uint32_t m_AtlasWidth = 256;
    uint32_t m_AtlasHeight = 256;
    int32_t m_TileSize = 1;
    int32_t m_TileIndex = 0;
    // Set when a size check failed: nothing is placed until a rebuild succeeds.
    bool m_AtlasFull = false;
    bool m_TextureChanged = false;
};

// A font asset: static (glyphs baked into a texture) or dynamic (glyphs
// rendered on demand from its embedded font file). Registered as "Font",
// namespace "TextRendering", 128.
class Font : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Font, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    bool IsDynamic() const { return m_Impl->IsDynamic(); }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetAscent() const { return m_Impl->m_Ascent; }
    float GetDescent() const { return m_Impl->m_Descent; }
    FontImpl& GetImpl() const { return *m_Impl; }

    // The script calls Internal_CreateDynamicFont and Internal_CreateFont.
    static Font* CreateDynamicFont(const std::vector<String>& names, int32_t size);
    static Font* CreateFont(const char* name);
    void SetFontNames(const std::vector<String>& names) { m_Impl->SetFontNames(names); }
    // Tells scripts that the texture was rebuilt (through "InvokeTextureRebuilt_Internal").
    void InvokeTextureRebuilt();

    static void RegisterClass(TypeRegistry& registry);

private:
    friend class FontImpl;
    template <class TransferFunction> void TransferCharacterTable(TransferFunction& transfer);
    template <class TransferFunction> void ReadGridFont(TransferFunction& transfer);
    void FinishGridFont();

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl;
};

// Empties the generated-text cache, then every TextMesh rebuilds its mesh.
void RefreshAllTextMeshes();
// Every loaded font rebuilds its atlas; then as RefreshAllTextMeshes.
void RebuildAllDynamicFonts();
// The built-in "Arial.ttf" font, looked up on first need and kept.
Font* GetDefaultFont();
// The "_MainTex" property name.
struct FastPropertyName;
FastPropertyName MainTexPropertyName();
// A colour stored as "ColorRGBA" (version 2) holding one "rgba" word.
struct StoredColor32
{
    ColorRGBA32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        color.Transfer(transfer);
    }
};
// Every live font (the font array), in creation order.
const DynamicArray<Object*>* GetLoadedFonts();
