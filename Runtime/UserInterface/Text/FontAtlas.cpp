// The dynamic glyph atlas of a font: requests, placement, growth, rebuilds.
// Glyph pixels go into the texture's CPU image, which is uploaded once at the
// end of a request (and once per rebuild).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"
#include "Runtime/UserInterface/Text/RichText.h"

namespace
{
constexpr uint32_t kMaxAtlasSize = 4096;
// Counts the text refreshes under way in RequestCharactersInTexture. A refresh can lead to another
// request, so the script callback is held back until the count is back at zero.
int s_RebuildDepth = 0;

// Smallest power of two not below the value: 160 gives 256, and zero or less gives 1. The cap of 1
// << 30 keeps the result inside int32_t.
int32_t NextPowerOfTwo(int64_t value)
{
    int64_t p = 1;
    while (p < value)
        p <<= 1;
    return int32_t(std::min<int64_t>(p, 1 << 30));
}

uint32_t MaxAtlasSize()
{
    const int device = GetGraphicsCaps().maxTextureSize;
    // A device limit of zero or less counts as unknown and falls back to kMaxAtlasSize. A limit of
    // 2048 gives 2048, one of 16384 gives 4096.
    return device > 0 ? std::min<uint32_t>(kMaxAtlasSize, uint32_t(device)) : kMaxAtlasSize;
}

Texture2D* AtlasTexture(const FontImpl& font)
{
    return ObjectCast<Texture2D>(font.GetTexture());
}
} // namespace

// Starts an empty tile whose one candidate position is its corner. Positions are relative to the
// tile, so this runs again for every new tile. m_Cursor has to be reassigned because clearing the
// set invalidates it.
void FontImpl::ResetPacker()
{
    m_Placed.clear();
    m_FreePositions.clear();
    m_Cursor = m_FreePositions.insert({0, 0}).first;
}

bool FontImpl::RectFits(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    // The sums are widened to 64 bits so a huge rectangle cannot wrap around and appear to fit.
    if (x < 0 || y < 0 || int64_t(x) + w > m_TileSize || int64_t(y) + h > m_TileSize)
        return false;
    // Edges are half open: a rectangle at x = 10 may touch one that covers 0 to 10.
    for (const PlacedRect& p : m_Placed)
        if (x < p.x + p.w && y < p.y + p.h && p.x < x + w && p.y < y + h)
            return false;
    return true;
}

// Doubles the smaller side, height first on a tie: 256x256 becomes 256x512, then 512x512. Only the
// bookkeeping changes here; UpdateDynamicFontTexture must follow to resize the texture and restart
// the packer.
void FontImpl::GrowTexture(int32_t glyphSize)
{
    if (m_AtlasWidth < m_AtlasHeight)
        m_AtlasWidth *= 2;
    else
        m_AtlasHeight *= 2;
    // A tile should span at least four glyphs: size 100 asks for 400, rounded up to 512. The clamp
    // below then limits it to the atlas width, so at least one tile fits in a row.
    if (glyphSize > 0)
        m_TileSize = std::max(m_TileSize, NextPowerOfTwo(int64_t(glyphSize) * 4));
    m_TileSize = std::min(m_TileSize, int32_t(m_AtlasWidth));
}

bool FontImpl::UpdateDynamicFontTexture()
{
    if (!IsDynamic())
        return true;
    const uint32_t maxSize = MaxAtlasSize();
    if (m_AtlasWidth > maxSize || m_AtlasHeight > maxSize)
    {
        ErrorStringObject(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not "
                                       "fit onto a single texture (max size %i). Try using less text or a smaller "
                                       "font size.",
                                       m_Owner.GetName(), int(maxSize)),
                          &m_Owner);
        // Growth may have stepped past the limit, for example to 4096x8192. Going back to the
        // limit lets a later request retry from a legal size.
        m_AtlasWidth = m_AtlasHeight = maxSize;
        // The texture keeps its old size until a rebuild succeeds: place nothing.
        m_AtlasFull = true;
        return false;
    }
    // The stored UVs point into the image about to be wiped, so both glyph tables are emptied
    // before it. Glyphs still needed must be added again by the caller.
    m_CharacterRects.Clear();
    m_Lookup.clear();
    Texture2D* texture = AtlasTexture(*this);
    if (texture == nullptr)
        return false;
    texture->SetIsReadable(true);
    const bool sizeDiffers = uint32_t(texture->GetDataWidth()) != m_AtlasWidth ||
                             uint32_t(texture->GetDataHeight()) != m_AtlasHeight ||
                             texture->GetTextureFormat() != kTexFormatAlpha8 || texture->GetImageData() == nullptr;
    // The texture is reallocated only when size, format or CPU image do not match; otherwise the
    // same image is zeroed and reused.
    if (sizeDiffers && !texture->InitTexture(int(m_AtlasWidth), int(m_AtlasHeight), kTexFormatAlpha8, 0, 1, 1))
        return false;
    ImageView image;
    if (!texture->GetWriteImageReference(image, 0, 0))
        return false;
    for (int y = 0; y < image.GetHeight(); ++y)
        std::fill_n(image.GetRowPtr(y), image.GetWidth(), uint8_t(0));
    texture->UploadTexture();
    ResetPacker();
    m_TileIndex = 0;
    m_TileSize = std::max(m_TileSize, NextPowerOfTwo(int64_t(8) * std::max(GetFontSize(), 0)));
    m_TileSize = std::min(m_TileSize, int32_t(m_AtlasWidth));
    // Reached only after every step succeeded, so a failed rebuild leaves a full atlas marked as
    // full.
    m_AtlasFull = false;
    return true;
}

// Next-fit search over candidate positions, resuming at m_Cursor and wrapping around once. When
// the current tile has no room it moves on to the next and never returns to earlier ones. False
// means the last tile is exhausted, which makes the caller rebuild. The resulting x and y are
// relative to the tile.
bool FontImpl::PlaceRect(int32_t w, int32_t h, int32_t& x, int32_t& y)
{
    for (;;)
    {
        const bool fromStart = m_Cursor == m_FreePositions.begin();
        auto found =
            std::find_if(m_Cursor, m_FreePositions.end(),
                         [&](const std::pair<int32_t, int32_t>& p) { return RectFits(p.first, p.second, w, h); });
        if (found == m_FreePositions.end() && !fromStart)
            found =
                std::find_if(m_FreePositions.begin(), m_FreePositions.end(),
                             [&](const std::pair<int32_t, int32_t>& p) { return RectFits(p.first, p.second, w, h); });
        if (found != m_FreePositions.end())
        {
            x = found->first;
            y = found->second;
            // Candidates are corners of earlier rectangles, so there may be a gap beside them.
            // Sliding left and then towards y = 0 closes it; RectFits rejects negative
            // coordinates, which ends both loops.
            while (RectFits(x - 1, y, w, h))
                --x;
            while (RectFits(x, y - 1, w, h))
                --y;
            m_Placed.push_back({x, y, w, h});
            // Erasing yields the following position, where the next search resumes. The inserts
            // below do not invalidate set iterators, so the cursor stays usable.
            m_Cursor = m_FreePositions.erase(found);
            if (x + w < m_TileSize)
                m_FreePositions.insert({x + w, y});
            if (y + h < m_TileSize)
                m_FreePositions.insert({x, y + h});
            if (m_Cursor == m_FreePositions.end())
                m_Cursor = m_FreePositions.begin();
            return true;
        }
        // Whole tiles in the atlas: 256x512 with tiles of 128 gives 4 * 2 = 8.
        const int64_t tiles = int64_t(m_AtlasHeight / uint32_t(m_TileSize)) * (m_AtlasWidth / uint32_t(m_TileSize));
        if (m_TileIndex + 1 >= tiles)
            return false;
        ++m_TileIndex;
        ResetPacker();
    }
}

// Copies tightly packed rows, with a stride equal to width, into the CPU image. Coordinates are
// absolute atlas pixels, and a rectangle that leaves the image is rejected before anything is
// written.
bool FontImpl::UploadGlyph(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t rows)
{
    Texture2D* texture = AtlasTexture(*this);
    ImageView image;
    if (texture == nullptr || !texture->GetWriteImageReference(image, 0, 0))
        return false;
    if (x < 0 || y < 0 || x + width > image.GetWidth() || y + rows > image.GetHeight())
        return false;
    for (int32_t j = 0; j < rows; ++j)
        std::copy_n(pixels + size_t(j) * size_t(width), width, image.GetRowPtr(y + j) + x);
    m_TextureChanged = true;
    return true;
}

bool FontImpl::AddCharacterToTexture(uint16_t c, int32_t size, float scale, int32_t style)
{
    if (m_AtlasFull)
        return false;
    RenderedGlyph glyph;
    // The result can be ignored: on failure the glyph stays empty, and an empty glyph still gets a
    // padded cell and a table entry, so it is found next time instead of being rendered again.
    RenderGlyph(c, size, scale, style | int32_t(m_DefaultStyle), glyph);
    int32_t width = glyph.width, rows = glyph.rows;
    if (glyph.pixels == nullptr && width * rows != 0)
        width = rows = 0, glyph.advance = 0.0f;
    std::vector<uint8_t> packed;
    const uint8_t* pixels = glyph.pixels;
    bool flipped = false;
    if (pixels != nullptr && width > rows)
    {
        packed.resize(size_t(width) * size_t(rows));
        // Wide glyphs are stored upright. Source column i becomes row width - 1 - i and source row
        // j becomes column rows - 1 - j; in a 3x2 glyph the first pixel lands at index 5, the
        // last. The flipped flag records this for whoever maps the quad.
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < width; ++i)
                packed[size_t(width - i) * size_t(rows) - size_t(j) - 1] = pixels[size_t(j) * size_t(glyph.pitch) + i];
        std::swap(width, rows);
        pixels = packed.data();
        flipped = true;
    }
    else if (pixels != nullptr && glyph.pitch != width)
    {
        packed.resize(size_t(width) * size_t(rows));
        for (int32_t j = 0; j < rows; ++j)
            std::copy_n(pixels + size_t(j) * size_t(glyph.pitch), width, packed.data() + size_t(j) * size_t(width));
        pixels = packed.data();
    }
    Rectf vert = glyph.vert;
    // Padding is in texture pixels while the quad is unscaled, so padding 1 at scale 2 adds 0.5
    // per side. The height is negative, so subtracting enlarges it.
    const float pad = float(float(m_CharacterPadding) / scale);
    vert.x -= pad;
    vert.y += pad;
    vert.width += 2 * pad;
    vert.height -= 2 * pad;
    const int32_t w = m_CharacterSpacing + 2 * m_CharacterPadding + width;
    const int32_t h = m_CharacterSpacing + 2 * m_CharacterPadding + rows;
    int32_t x = 0, y = 0;
    if (!PlaceRect(w, h, x, y))
        return false;
    // Tiles run along the width and then wrap: width 256, tile 128 and index 3 give corner 384,
    // hence an offset of 128, 128.
    const int64_t corner = int64_t(m_TileSize) * m_TileIndex;
    const int32_t tx = x + int32_t(corner % m_AtlasWidth);
    const int32_t ty = y + int32_t(m_TileSize * (corner / m_AtlasWidth));
    if (pixels != nullptr)
        UploadGlyph(pixels, tx + m_CharacterPadding, ty + m_CharacterPadding, width, rows);
    const float A = float(m_AtlasWidth), B = float(m_AtlasHeight);
    const int32_t p = m_CharacterPadding;
    CharacterInfo info;
    // Unsigned wrap-around is harmless for characters below the offset, because
    // RequestCharactersInTexture adds the same offset back and narrows to 16 bits.
    info.index = uint32_t(c) - uint32_t(m_AsciiStartOffset);
    // Starts at the far edge with a negative height, matching vert. Padding is included, but
    // m_CharacterSpacing is not, so it remains a gap between cells.
    info.uv = Rectf(float(tx) / A, float(ty + 2 * p + rows) / B, float(width + 2 * p) / A, -float(2 * p + rows) / B);
    info.vert = vert;
    info.advance = glyph.advance;
    info.size = size == 0 ? GetFontSize() : size;
    // The style as requested, without m_DefaultStyle, which only affects rendering; otherwise a
    // lookup with the caller's style would miss this entry.
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentRenderedFrame();
    info.flipped = flipped;
    m_CharacterRects.PushBack(info);
    InsertIntoLookup(info);
    return true;
}

// Collects the distinct glyphs of the text, adds the absent ones, and on a full atlas rebuilds and
// starts over with the whole set. Runs must be sorted by start. A false result leaves before the
// final upload and the text refresh.
bool FontImpl::RequestCharactersInTexture(const uint16_t* chars, int32_t count, int32_t size, float scale,
                                          int32_t style, const std::vector<RichTextTag>* runs)
{
    if (!IsDynamic())
        return true;
    if (GetTexture() == nullptr && !UpdateDynamicFontTexture())
        return false;
    std::set<CharacterInfo, CharacterInfoOrder> requested;
    int32_t maxSize = 0;
    int64_t sizeArea = 0;
    auto addKey = [&](const CharacterInfo& key)
    {
        if (requested.insert(key).second)
        {
            maxSize = std::max(maxSize, key.size);
            sizeArea += int64_t(key.size) * key.size;
        }
    };
    std::vector<TextFormat> stack(1);
    stack[0].style = style;
    stack[0].size = size;
    size_t nextRun = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Tag characters are skipped, not rendered. The loop handles adjacent tags: one at 0 of
        // length 3 moves i to 3, where a second may start. A tag may also end the text, hence the
        // check that follows.
        while (runs != nullptr && nextRun < runs->size() && (*runs)[nextRun].start <= i)
        {
            i += (*runs)[nextRun].length;
            ApplyTagToFormat(stack, (*runs)[nextRun]);
            ++nextRun;
        }
        if (i >= count)
            break;
        addKey(MakeLookupKey(chars[i], stack.back().size, stack.back().style, scale, nullptr));
    }
    m_TextureChanged = false;
    bool rebuilt = false;
    int rebuilds = 0;
    for (;;)
    {
        bool full = false;
        for (const CharacterInfo& key : requested)
        {
            const uint16_t c = uint16_t(key.index + uint32_t(m_AsciiStartOffset));
            // Characters the font lacks are passed over, since treating them as failures would
            // trigger endless growth.
            if (!HasCharacter(c) || HasCharacterInTexture(c, key.size, key.style, scale))
                continue;
            if (!AddCharacterToTexture(c, key.size, scale, key.style))
            {
                full = true;
                break;
            }
        }
        if (!full)
            break;
        if (rebuilds++ == 0)
        {
            int64_t total = 0;
            const int32_t frame = CurrentRenderedFrame();
            for (const CharacterInfo& entry : m_Lookup)
            {
                total += int64_t(entry.size) * entry.size;
                // Glyphs added this frame may already be used by other text, so they join the set
                // before the rebuild empties the lookup.
                if (entry.lastUsedFrame == frame)
                    addKey(entry);
            }
            // Estimates the area from how densely the old glyphs packed, plus ten percent. With
            // 256x256, a stored total of 32768 gives density 0.5; a requested 40000 then needs
            // about 88000, so one growth to 256x512 is enough. If the estimate already fits, the
            // first rebuild keeps the size and just drops stale glyphs.
            const float density = total > 0 ? float(total) / float(int64_t(m_AtlasWidth) * m_AtlasHeight) : 2.0f;
            const int64_t needed = int64_t(std::floor(float(sizeArea) / density * 1.1f + 0.5f));
            while (needed > int64_t(m_AtlasWidth) * m_AtlasHeight && m_AtlasWidth <= kMaxAtlasSize &&
                   m_AtlasHeight <= kMaxAtlasSize)
                GrowTexture(int32_t(std::lround(float(maxSize) * scale)));
        }
        else
            GrowTexture(int32_t(std::lround(float(maxSize) * scale)));
        if (!UpdateDynamicFontTexture())
            return false;
        rebuilt = true;
    }
    Texture2D* texture = AtlasTexture(*this);
    if ((m_TextureChanged || rebuilt) && texture != nullptr)
        texture->UploadTexture();
    if (rebuilt)
    {
        // A rebuild moves every glyph, so meshes with old UVs must be regenerated. That can
        // re-enter this method; only the outermost call notifies scripts, after the refresh.
        ++s_RebuildDepth;
        RefreshAllTextMeshes();
        --s_RebuildDepth;
        if (s_RebuildDepth == 0)
            m_Owner.InvokeTextureRebuilt();
    }
    return true;
}
