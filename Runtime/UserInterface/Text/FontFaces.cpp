/*
 * Starts and stops FreeType over the engine allocator, and turns a font's names, style and a
 * UTF-16 unit into an open face and then a coverage bitmap. RenderGlyph drives the path:
 * FindFaceForCharacter walks the names, GetFaceWithCharacter tests for the glyph, and GetFace
 * looks in the font's own faces, its fallback fonts and the OS font table. Faces found through the
 * OS are kept in m_Faces, and all faces depend on the one library in s_Library. StartTextModule
 * has to run before faces can be opened, and StopTextModule closes them before the library goes.
 * Converted bitmaps share a single buffer, so one glyph's pixels must be used before the next is
 * rendered.
 */
#include "Runtime/UserInterface/Text/FontFaces.h"

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/OSFonts.h"

namespace
{
FT_Library s_Library = nullptr;
FT_Memory s_LibraryMemory = nullptr; // the memory record of s_Library
bool s_FreeTypeStarted = false;
FT_Bitmap s_ConvertBitmap;
bool s_ConvertBitmapCreated = false;
int32_t s_SmoothingFlags = -1; // -1 until "FontSmoothing" is read

// FreeType passes no alignment, so 16 is fixed here and again in FontRealloc, which keeps a
// block's alignment when it grows.
void* FontAlloc(FT_Memory, long size)
{
    return LabelAlloc(size_t(size), 16, kMemFont, 0, __FILE__, __LINE__);
}
void FontFree(FT_Memory, void* block)
{
    LabelFree(block, kMemFont);
}
void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    return LabelRealloc(block, size_t(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

// May return null or the very font being worked on, so callers compare the result with m_Owner
// before borrowing from it.
Font* BuiltinFont()
{
    return GetDefaultFont();
}
} // namespace

namespace SorviFreeType
{
int FT_Init_FreeType(FT_LibraryRec_** library, const FT_MemoryRec_& functions)
{
    // The library keeps this pointer rather than a copy of the record, so the record goes on the
    // heap and has to outlive the library. The allocation option makes running out of memory come
    // back as null, which is reported as an error code.
    FT_Memory memory = static_cast<FT_Memory>(
        LabelAlloc(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return 7;
    }
    *memory = functions;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        LabelFree(memory, kMemFont);
        return error;
    }
    // A library made by FT_New_Library has no font drivers or renderers; without this step no face
    // could be opened.
    FT_Add_Default_Modules(*library);
    s_LibraryMemory = memory;
    return 0;
}

void FT_Done_FreeType(FT_LibraryRec_* library)
{
    if (library == nullptr)
        return;
    // The library frees its own blocks through the memory record, so the record can be released
    // only after this call.
    FT_Done_Library(library);
    if (s_LibraryMemory != nullptr)
        LabelFree(s_LibraryMemory, kMemFont);
    s_LibraryMemory = nullptr;
}
} // namespace SorviFreeType

void StartTextModule()
{
    CreateOSFontLists();
    FT_MemoryRec_ functions{nullptr, &FontAlloc, &FontFree, &FontRealloc};
    // A failed start leaves s_Library null. The rest of start-up still runs, and the face
    // functions test for the null library before opening anything.
    if (SorviFreeType::FT_Init_FreeType(&s_Library, functions) != 0)
    {
        s_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    s_FreeTypeStarted = true;
    RegisterRenamedField("CharacterInfo", "width", "advance");
}

void StopTextModule()
{
    // Fonts still alive hold faces of this library: close them first.
    if (const DynamicArray<Object*>* fonts = GetLoadedFonts())
        for (Object* object : *fonts)
            static_cast<Font*>(object)->GetImpl().CloseFaces();
    // The bitmap's buffer is returned through the library's allocator, so this has to come before
    // the library is destroyed.
    if (s_ConvertBitmapCreated)
        FT_Bitmap_Done(s_Library, &s_ConvertBitmap);
    s_ConvertBitmapCreated = false;
    if (s_FreeTypeStarted)
        SorviFreeType::FT_Done_FreeType(s_Library);
    s_Library = nullptr;
    s_FreeTypeStarted = false;
    DestroyOSFontTable();
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return s_Library;
}

int32_t StyleOfFreeTypeFlags(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_ITALIC) ? kFontStyleItalic : 0) |
           ((styleFlags & FT_STYLE_FLAG_BOLD) ? kFontStyleBold : 0);
}

// The result serves twice in RenderGlyph: as load flags, and through bits 16 to 19 as the render
// mode. An unknown mode is logged and handled as mode 2.
int32_t GetLoadFlagsForRenderingMode(int32_t mode)
{
    switch (mode)
    {
    case 0:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return int32_t(FT_LOAD_TARGET_MONO);
    case 3:
        // The setting is read once and cached for the life of the process, so a later change to it
        // is not noticed. The value "2" gives flags 0, which is smoothed rendering; other strings
        // give monochrome. If the value is missing or not a string, "2" is assumed.
        if (s_SmoothingFlags < 0)
        {
            PreferenceStore::ValueType type;
            DynamicArray<uint8_t> data{kMemTempAlloc};
            String value("2");
            if (PreferenceStore::GetValue("Control Panel\\Desktop", "FontSmoothing", type, data) &&
                type == PreferenceStore::kTypeString)
                value = String(reinterpret_cast<const char*>(data.Data()), data.Size(), kMemString);
            s_SmoothingFlags = std::strcmp(value.CStr(), "2") == 0 ? 0 : int32_t(FT_LOAD_TARGET_MONO);
        }
        return s_SmoothingFlags;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_TARGET_MONO;
    }
}

// ---- faces of a font ----

void FontImpl::CloseFaces()
{
    for (auto& [key, face] : m_Faces)
        if (face != nullptr)
            FT_Done_Face(face);
    m_Faces.clear();
}

// Opens the embedded font data if there is any, then fills in ascent and line spacing. An ascent
// of 0 means not computed yet, so a call that finds no metrics leaves the next one to try again.
void FontImpl::LoadFontFaces()
{
    if (!m_FontData.Empty() && m_Faces.empty() && s_Library != nullptr)
    {
        FT_Face face = nullptr;
        // FreeType reads from m_FontData in place without copying it, so the buffer must stay
        // unchanged while these faces are open.
        if (FT_New_Memory_Face(s_Library, m_FontData.Data(), FT_Long(m_FontData.Size()), 0, &face) != 0)
            ErrorStringObject("Failed to load font from memory", &m_Owner);
        else
        {
            String family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.");
            // The embedded family goes to the front so that lookups by name reach the font's own
            // data before other families.
            if (m_FontNames.empty() || std::strcmp(family.CStr(), m_FontNames[0].CStr()) != 0)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int32_t style = StyleOfFreeTypeFlags(face->style_flags);
            m_Faces[FontKey{family, style}] = face;
            // Metrics are looked up with style 0, and GetFaceWithCharacter falls back to it. A
            // bold file is therefore opened a second time under style 0; otherwise those lookups
            // would miss the embedded data and go on to the OS fonts.
            FT_Face plain = nullptr;
            if (style != 0 &&
                FT_New_Memory_Face(s_Library, m_FontData.Data(), FT_Long(m_FontData.Size()), 0, &plain) == 0)
                m_Faces[FontKey{family, 0}] = plain;
        }
    }
    if (m_Ascent != 0.0f)
        return;
    float ascent = m_Ascent, lineSpacing = m_Owner.m_LineSpacing;
    if (ComputeMetricsFromFaces(m_FontNames, ascent, lineSpacing) ||
        ComputeMetricsFromFaces(GetFallbackFontNames(), ascent, lineSpacing))
    {
        m_Ascent = ascent;
        m_Owner.m_LineSpacing = lineSpacing;
        return;
    }
    // Last resort: the built-in font's values are taken as they are, without scaling them to this
    // font's size.
    Font* builtin = BuiltinFont();
    if (builtin != nullptr && builtin != &m_Owner)
    {
        m_Ascent = builtin->GetAscent();
        m_Owner.m_LineSpacing = builtin->GetLineSpacing();
    }
}

// The first name that yields a face decides. On false the outputs are untouched, so the caller can
// go on with another list.
bool FontImpl::ComputeMetricsFromFaces(const std::vector<String>& names, float& ascent, float& lineSpacing)
{
    for (const String& name : names)
    {
        FT_Face face = GetFace(FontKey{name, 0});
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(std::max(GetFontSize(), 0)), 0);
        const double ppem = face->size != nullptr ? double(face->size->metrics.y_ppem) : 0.0;
        const double units = face->units_per_EM != 0 ? double(face->units_per_EM) : 1.0;
        // Converts font units to pixels: at 16 pixels per em, an ascender of 1536 in a 2048-unit
        // em gives 16 * 1536 / 2048 = 12.
        ascent = float(ppem * double(face->ascender) / units);
        lineSpacing = float(ppem * double(face->height) / units);
        return true;
    }
    return false;
}

FT_FaceRec_* FontImpl::GetFace(const FontKey& key)
{
    auto it = m_Faces.find(key);
    if (it != m_Faces.end())
        return it->second;
    // Only faces the fallback fonts have already opened are considered; nothing is opened on their
    // behalf. The face stays theirs and is not stored here.
    for (const PPtr<Font>& fallback : m_FallbackFonts)
    {
        Font* font = fallback.Resolve();
        if (font == nullptr || font == &m_Owner)
            continue;
        auto found = font->GetImpl().m_Faces.find(key);
        if (found != font->GetImpl().m_Faces.end())
            return found->second;
    }
    const OSFontEntry entry = GetOSFontEntry(key);
    if (entry.path.Empty() || s_Library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(s_Library, entry.path.CStr(), entry.faceIndex, &face) != 0)
        face = nullptr;
    // A failed open is stored as null too, so the file is not tried again for each character. A
    // key without an OS entry is not stored.
    m_Faces[key] = face;
    return face;
}

// Glyph index 0 is FreeType's missing glyph, so it counts as not found. When the styled face lacks
// the character, the plain face is accepted, and RenderGlyph imitates the missing style.
FT_FaceRec_* FontImpl::GetFaceWithCharacter(const FontKey& key, uint16_t c)
{
    FT_Face face = GetFace(key);
    if (face != nullptr && FT_Get_Char_Index(face, c) != 0)
        return face;
    if (key.style != 0)
    {
        face = GetFace(FontKey{key.name, 0});
        if (face != nullptr && FT_Get_Char_Index(face, c) != 0)
            return face;
    }
    return nullptr;
}

FT_FaceRec_* FontImpl::FindFaceForCharacter(const std::vector<String>& names, int32_t style, uint16_t c)
{
    for (const String& name : names)
    {
        if (FT_Face face = GetFaceWithCharacter(FontKey{name, style}, c))
            return face;
        // A name may carry its style as a word: "Foo Bold Italic" with style 0 becomes "Foo" with
        // both bits set. The full name is tried first, since a family may really be called that.
        FontKey derived{name, style};
        for (auto [word, bit] : {std::pair{" Bold", kFontStyleBold}, std::pair{" Italic", kFontStyleItalic}})
        {
            const size_t at = derived.name.Find(word, 0, std::strlen(word));
            if (at != String::npos)
            {
                derived.name.Erase(at, std::strlen(word));
                derived.style |= bit;
            }
        }
        if (FT_Face face = GetFaceWithCharacter(derived, c))
            return face;
    }
    for (const String& family : GetFallbackFontNames())
        if (FT_Face face = GetFaceWithCharacter(FontKey{family, style}, c))
            return face;
    return nullptr;
}

namespace
{
// The glyph slot's bitmap as 8-bit coverage; null on failure.
const FT_Bitmap* CoverageBitmap(FT_GlyphSlot slot)
{
    if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return &slot->bitmap;
    if (!s_ConvertBitmapCreated)
    {
        FT_Bitmap_New(&s_ConvertBitmap);
        s_ConvertBitmapCreated = true;
    }
    if (FT_Bitmap_Convert(s_Library, &slot->bitmap, &s_ConvertBitmap, 4) != 0)
        return nullptr;
    const int levels = s_ConvertBitmap.num_grays;
    if (levels != 256 && levels > 1)
    {
        // Stretches the gray levels to 0..255. A monochrome bitmap converts to 2 levels, so the
        // factor is 255 and a set pixel goes from 1 to 255.
        const float factor = float(1.0f / float(levels - 1)) * 255.0f;
        const size_t bytes = size_t(s_ConvertBitmap.rows) * size_t(std::abs(s_ConvertBitmap.pitch));
        for (size_t i = 0; i < bytes; ++i)
            s_ConvertBitmap.buffer[i] = uint8_t(float(s_ConvertBitmap.buffer[i]) * factor);
    }
    return &s_ConvertBitmap;
}
} // namespace

// A size of 0 means the font's own size. On false, out is left unwritten.
bool FontImpl::RenderGlyph(uint16_t c, int32_t size, float scale, int32_t style, RenderedGlyph& out)
{
    if (size == 0)
        size = GetFontSize();
    FT_Face face = FindFaceForCharacter(m_FontNames, style, c);
    if (face == nullptr)
    {
        Font* builtin = BuiltinFont();
        if (builtin != nullptr && builtin != &m_Owner)
            face = builtin->GetImpl().FindFaceForCharacter(builtin->GetImpl().m_FontNames, style, c);
    }
    if (face == nullptr)
        return false;
    FT_Matrix matrix;
    // 16.16 fixed point: 0x14000 widens by 1.25 for bold and 0x4000 slants by 0.25 for italic,
    // each only when the face lacks the requested style. The matrix is set even when it is the
    // identity, because a face keeps its last transform and is shared between styles.
    matrix.xx = (style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
    matrix.xy = (style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    // The size is in 26.6 points, and at 72 dpi a point is one pixel. Size 16 at scale 2 passes
    // 2048, which is 32 pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(float(float(size) * scale) * 64.0f), 72, 72);
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0)
        return false;
    const int32_t flags = GetLoadFlagsForRenderingMode(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return false;
    const FT_Bitmap* bitmap = CoverageBitmap(slot);
    if (bitmap == nullptr)
        return false;
    // The glyph was rasterised scale times larger, so its metrics are divided back to unscaled
    // units, while width, rows and pitch stay in bitmap pixels. An advance of 1248 at scale 2 is
    // 19.5 pixels, then 9.75, rounded to 10.
    const float s = 1.0f / scale;
    out.width = int32_t(bitmap->width);
    out.rows = int32_t(bitmap->rows);
    out.pitch = bitmap->pitch;
    out.vert =
        Rectf(float(slot->bitmap_left) * s, float(slot->bitmap_top) * s, float(out.width) * s, -float(out.rows) * s);
    out.advance = std::floor(float(slot->advance.x) / 64.0f * s + 0.5f);
    // Borrowed from the glyph slot or the shared conversion bitmap, so it holds only until the
    // next glyph is loaded or converted. Glyphs without area, such as a space, give null and still
    // succeed.
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}
