/*
 * Packs several 2D textures into one atlas and reports where each landed. Null and repeated inputs
 * are filtered first, so each distinct texture is placed once and its rectangle shared. Packing
 * then chooses between converting pixels and copying compressed blocks, searches for a layout by
 * varying sort order, atlas size and finally texture size, and creates the atlas before copying.
 * Applying the result is a separate last step that rebuilds mips where possible. A further entry
 * point lays out bare sizes without touching any pixels.
 */
#include "Runtime/Rendering/Textures/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Foundation/Geometry/RectanglePacker.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Rounds up, so 1000 gives 1024 and 1024 stays as it is. Zero and negative values give 1, and the
// cap at 2^30 keeps the shift from overflowing.
int NextPowerOfTwo(int64_t value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// How the pixels reach the atlas: 0 converted pixel by pixel, 1 as DXT1
// blocks, 2 as DXT5 blocks.
enum BlockCopy
{
    kPixelCopy = 0,
    kBlockCopyDXT1 = 1,
    kBlockCopyDXT5 = 2,
};

// Halves each size, keeping it at least the minimum.
void HalveAtLeast(int minimum, std::initializer_list<int*> sizes)
{
    for (int* size : sizes)
        *size = std::max(*size / 2, minimum);
}

// The width and height are the size wanted in the atlas, which can be smaller than the texture
// itself. The node belongs to the packer tree and dies with it, so the tree must outlive the
// copying.
struct Entry
{
    Texture2D* texture;
    int width, height;
    const PackerNode* node;
};

// Sorts pointers rather than the entries, so the entries keep the caller's order and each node is
// written back to its own entry. A false return can leave some nodes set from the failed attempt;
// the caller discards the tree and starts again.
bool LayOut(std::vector<Entry>& entries, int padding, bool alignTo4, int sortMode, PackerNode& root)
{
    std::vector<Entry*> order;
    for (Entry& e : entries)
        order.push_back(&e);
    std::sort(order.begin(), order.end(),
              [sortMode](const Entry* a, const Entry* b)
              {
                  // Mode 0 places the largest area first, mode 1 the widest and mode 2 the
                  // tallest, with the other side breaking ties. The area is computed in 64 bits to
                  // avoid overflow.
                  if (sortMode == 0)
                      return int64_t(a->width) * a->height > int64_t(b->width) * b->height;
                  if (sortMode == 1)
                      return a->width != b->width ? a->width > b->width : a->height > b->height;
                  return a->height != b->height ? a->height > b->height : a->width > b->width;
              });
    for (Entry* e : order)
    {
        float w = float(e->width), h = float(e->height);
        e->node = root.Insert(w, h, float(padding), float(padding), alignTo4, false);
        if (e->node == nullptr)
            return false;
    }
    return true;
}

// Copies every level that both the texture and the atlas have, converting format and scaling where
// the sizes differ.
void CopyPixels(Texture2D& atlas, const std::vector<Entry>& entries, int padding)
{
    for (const Entry& e : entries)
    {
        int x = int(e.node->x), y = int(e.node->y);
        int w = e.width, h = e.height;
        // The padding is taken back out of the node, and the result is held between 1 and the
        // entry's size. A node 68 wide with padding 4 gives 64 for an entry of 64.
        int dw = std::min(std::max(int(e.node->width) - padding, 1), w);
        int dh = std::min(std::max(int(e.node->height) - padding, 1), h);
        const int levels = std::min(atlas.CountMipmaps(), e.texture->CountMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            ImageView atlasLevel;
            if (!atlas.GetWriteImageReference(atlasLevel, 0, level))
                break;
            ImageView destination = atlasLevel.SubView(x, y, dw, dh);
            ImageView own;
            const TextureImageData* data = e.texture->GetImageData();
            if (data != nullptr && data->GetImageReference(own, 0, level))
            {
                destination.BlitImage(own, own.GetWidth() == dw && own.GetHeight() == dh ? 0 : 2);
            }
            else
            {
                // Without a directly usable image for this level, the texture is asked to extract
                // itself at the size wanted for the level.
                Image extracted(w, h, kTexFormatRGBA32);
                if (e.texture->ExtractImage(extracted, 2, true, 0))
                    destination.BlitImage(extracted, w == dw && h == dh ? 0 : 2);
            }
            // Position and size halve together, so each atlas level covers about the same fraction
            // of the image.
            x /= 2;
            y /= 2;
            HalveAtLeast(1, {&dw, &dh, &w, &h});
        }
    }
}

// Copies compressed blocks without decoding them. This relies on the layout having been aligned to
// 4 texels and on no entry having been resized.
void CopyBlocks(Texture2D& atlas, const std::vector<Entry>& entries, int atlasWidth, int atlasHeight)
{
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (const Entry& e : entries)
    {
        const TextureImageData* data = e.texture->GetImageData();
        if (data == nullptr || data->GetData() == nullptr)
        {
            ErrorStringObject(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write "
                                           "access is enabled in the texture importer advanced settings\n",
                                           e.texture->GetName())
                                  .CStr(),
                              e.texture);
            // The skipped texture keeps its rectangle, whose area stays at the zero fill, and
            // packing still succeeds.
            continue;
        }
        const TextureFormat format = e.texture->GetTextureFormat();
        const uint8_t* source = data->GetData();
        uint8_t* levelStart = atlas.GetImageData()->GetData();
        int x = int(e.node->x), y = int(e.node->y);
        int nodeWidth = int(e.node->width), nodeHeight = int(e.node->height);
        int w = e.width, h = e.height, aw = atlasWidth, ah = atlasHeight;
        const int levels = std::min(atlas.CountMipmaps(), e.texture->CountMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            // Blocks cover 4x4 texels and are stored row by row. In a 64-wide DXT1 atlas, x = 16
            // and y = 8 give (2 * 16 + 4) * 8 = 288 bytes into the level.
            uint8_t* destination = levelStart + (size_t(y / 4) * size_t(aw / 4) + size_t(x / 4)) * blockBytes;
            // Differing formats mean a DXT1 source in a DXT5 atlas, because a single DXT5 input
            // raises the whole atlas to DXT5.
            if (format == atlasFormat)
                CopyBlockCompressedImage(format, source, w, h, destination, aw, ah, false);
            else
                ExpandColorBlocksWithOpaqueAlpha(source, w, h, destination, aw);
            // Both pointers step over a whole level, so this must use the sizes from before they
            // are halved.
            source += CalculateImageSize(w, h, format);
            levelStart += CalculateImageSize(aw, ah, atlasFormat);
            x /= 2;
            y /= 2;
            nodeWidth /= 2;
            nodeHeight /= 2;
            HalveAtLeast(4, {&w, &h, &aw, &ah});
            // A block can only start on a multiple of 4. An entry at x = 8 can be copied at x = 8
            // and x = 4, but stops before x = 2.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 4 || nodeHeight < 4)
                break;
        }
    }
}
} // namespace

// Expects non-null textures and room for count rectangles. The rectangles are written only after
// the atlas has been initialised, so a false return leaves them untouched.
bool PackUniqueTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures,
                                 Rectf* outRects, int padding, bool forceMipMaps)
{
    const int limit = NextPowerOfTwo(std::max(8, maximumSize));
    std::vector<Entry> entries;
    int blockCopy = kBlockCopyDXT1;
    bool all16Bit = true;
    bool anyMips = false, anyWithoutMips = false;
    int64_t area = 0;
    int widest = 0, tallest = 0;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        int w = texture->GetDataWidth(), h = texture->GetDataHeight();
        bool halved = false;
        // Each side is halved on its own, so a texture can change proportions: 4096x512 under a
        // limit of 1024 becomes 1024x512. Only the planned size changes, not the source texture.
        while (w > limit && w > 4)
        {
            w /= 2;
            halved = true;
        }
        while (h > limit && h > 4)
        {
            h /= 2;
            halved = true;
        }
        const TextureFormat format = texture->GetTextureFormat();
        // Block copying survives only if every texture is DXT1 or DXT5 at full size. Once pixel
        // copying is chosen, no later texture can undo it, since the DXT5 case requires the state
        // to still be DXT1.
        if (halved)
            blockCopy = kPixelCopy;
        else if (format == kTexFormatDXT5 && blockCopy == kBlockCopyDXT1)
            blockCopy = kBlockCopyDXT5;
        else if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            blockCopy = kPixelCopy;
        all16Bit = all16Bit && (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444);
        (texture->HasMipMap() ? anyMips : anyWithoutMips) = true;
        entries.push_back({texture, w, h, nullptr});
        area += int64_t(w) * h;
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
    }
    // A pixel-copied atlas is uncompressed, so its lower levels can be rebuilt later, including
    // areas of textures that had no mips.
    if (anyMips && anyWithoutMips)
        blockCopy = kPixelCopy;

    // Starts near a square of the total area, but no smaller than the largest sides, up to the
    // limit. Four 256x256 textures give 512x512. Padding is not counted here, so the loop below
    // may have to grow the atlas.
    int atlasWidth = std::min(NextPowerOfTwo(std::max<int64_t>(std::llround(std::sqrt(double(area))), widest)), limit);
    int atlasHeight = std::min(NextPowerOfTwo(std::max<int64_t>(area / atlasWidth, tallest)), limit);

    PackerNode* root = nullptr;
    int sortMode = 0;
    int shrinks = 0;
    for (;;)
    {
        // Each attempt needs an empty tree, since a failed one already holds some of the entries.
        delete root;
        root = new PackerNode(0, 0, float(atlasWidth), float(atlasHeight), PackerNode::kEdgeAll);
        if (LayOut(entries, padding, blockCopy != kPixelCopy, sortMode, *root))
            break;
        // All three sort orders are tried at one size before the atlas grows. Growth doubles one
        // side at a time, for example 512x512, 512x1024, 1024x1024.
        if (++sortMode < 3)
            continue;
        sortMode = 0;
        if (atlasWidth == limit && atlasHeight == limit)
        {
            // Everything shrinks by a quarter; block copies are then no longer possible.
            for (Entry& e : entries)
                if (e.width > 4 && e.height > 4)
                {
                    e.width = e.width * 3 / 4;
                    e.height = e.height * 3 / 4;
                }
            blockCopy = kPixelCopy;
            // Bounds the search, because entries with a side of 4 or less no longer shrink and
            // might never fit.
            if (++shrinks > 100)
            {
                delete root;
                return false;
            }
        }
        else if (atlasWidth == limit)
            atlasHeight *= 2;
        else if (atlasHeight == limit || atlasWidth < atlasHeight)
            atlasWidth *= 2;
        else
            atlasHeight *= 2;
    }

    TextureFormat atlasFormat = kTexFormatARGB32;
    if (blockCopy == kBlockCopyDXT1)
        atlasFormat = kTexFormatDXT1;
    else if (blockCopy == kBlockCopyDXT5)
        atlasFormat = kTexFormatDXT5;
    else if (all16Bit && count > 0)
    {
        // Reached only with pixel copying, where 16-bit sources keep a 16-bit atlas if the device
        // supports one.
        const GraphicsCaps& caps = GetGraphicsCaps();
        atlasFormat = caps.supportsTextureFormat[kTexFormatARGB4444]   ? kTexFormatARGB4444
                      : caps.supportsTextureFormat[kTexFormatRGBA4444] ? kTexFormatRGBA4444
                                                                       : kTexFormatARGB32;
    }
    const int flags = (anyMips || forceMipMaps) ? Texture2D::kFlagMipChain : 0;
    if (!atlas.InitTexture(atlasWidth, atlasHeight, atlasFormat, flags, 1, -1))
    {
        ErrorStringObject("Unable to init atlas texture", &atlas);
        delete root;
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const Entry& e = entries[size_t(i)];
        // Rectangles are fractions of the atlas and leave out the padding. An entry 256 wide at x
        // = 512 in a 1024-wide atlas gets x = 0.5 and width 0.25.
        const float x = e.node->x / atlasWidth, y = e.node->y / atlasHeight;
        outRects[i] = Rectf(x, y, (e.width + e.node->x) / atlasWidth - x, (e.height + e.node->y) / atlasHeight - y);
    }
    atlas.UnshareTextureData();
    TextureImageData* data = atlas.GetImageData();
    // Clears the padding, the gaps between entries and any levels that the copy does not reach.
    if (data != nullptr && data->GetData() != nullptr)
        memset(data->GetData(), 0, data->GetBufferSize());

    if (blockCopy == kPixelCopy)
        CopyPixels(atlas, entries, padding);
    else
        CopyBlocks(atlas, entries, atlasWidth, atlasHeight);
    delete root;
    return true;
}

// Mips are rebuilt while the pixels are still marked readable, and the load hook runs last so that
// it sees the final state. Compressed atlases keep the levels copied into them.
void ApplyTextureImage(Texture2D& texture, bool makeNoLongerReadable)
{
    if (!IsCompressedTextureFormat(texture.GetTextureFormat()))
        texture.RebuildMipMap();
    if (makeNoLongerReadable)
        texture.SetIsReadable(false);
    texture.OnCreatedOrLoaded(kAwakeModeDefault);
}

// For inputs A, null, A, B the distinct list is A, B and the slots are 0, -1, 0, 1. With no usable
// texture nothing is packed, yet the atlas is still applied if requested and the call succeeds. If
// packing fails, only the rectangles of null inputs have been written.
bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                      int padding, bool apply, bool makeNoLongerReadable)
{
    maximumSize = std::min(maximumSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> unique;
    std::vector<int> slots(size_t(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
        {
            outRects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        const auto seen = std::find(unique.begin(), unique.end(), texture);
        // For a new texture this is the index it is about to occupy. It must be taken before the
        // push, which can invalidate the iterator.
        slots[size_t(i)] = int(seen - unique.begin());
        if (seen == unique.end())
            unique.push_back(texture);
    }
    if (!unique.empty())
    {
        std::vector<Rectf> rects(unique.size());
        if (!PackUniqueTexturesIntoAtlas(atlas, maximumSize, int(unique.size()), unique.data(), rects.data(), padding,
                                         false))
            return false;
        for (int i = 0; i < count; ++i)
            if (slots[size_t(i)] >= 0)
                outRects[i] = rects[size_t(slots[size_t(i)])];
    }
    if (apply)
        ApplyTextureImage(atlas, makeNoLongerReadable);
    return true;
}

// Succeeds only when everything fits on a single square page, and leaves the result alone
// otherwise. Rectangles keep the units and order of the input sizes, unlike the fractions
// PackTextureAtlas returns.
bool GenerateAtlas(const Vector2f* sizes, size_t count, int padding, int atlasMaximumSize, DynamicArray<Rectf>& result)
{
    DynamicArray<Vector2f> packed(kMemTempAlloc);
    if (sizes != nullptr)
        packed.Assign(sizes, count);
    DynamicArray<Vector2f> positions(kMemTempAlloc);
    DynamicArray<int> atlasIndices(kMemTempAlloc);
    positions.Resize(packed.Size());
    atlasIndices.Reserve(packed.Size());
    int atlasCount = 0;
    const float size = float(atlasMaximumSize);
    if (!PackRectanglesIntoPages(packed, size, size, float(padding), positions, atlasIndices, atlasCount, false,
                                 nullptr) ||
        atlasCount != 1)
        return false;
    result.Resize(packed.Size());
    for (size_t i = 0; i < packed.Size(); ++i)
        result[i] = Rectf(positions[i].x, positions[i].y, packed[i].x, packed[i].y);
    return true;
}
