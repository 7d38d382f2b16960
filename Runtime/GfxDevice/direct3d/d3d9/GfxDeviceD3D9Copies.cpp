/*
 * Copies pixels between Direct3D 9 textures and takes pixels from render target 0. The copy
 * methods look up both textures and let ValidateCopy compare the two levels; the memory pool then
 * picks the route: managed textures are locked and copied row by row on the CPU, while whole
 * render textures go through StretchRect on the device. Read-back passes through a system memory
 * surface and hands its rows to a callback that reorders the bytes, whereas the grab stays on the
 * device. Both take y from the bottom and flip it, as Direct3D 9 surfaces start at the top.
 * Surfaces obtained on the way carry a reference that has to be released on each path.
 */
#include <algorithm>
#include <cstring>
#include <functional>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/d3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/d3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/platform/d3d9/D3D9LayerFormats.h"

namespace
{
void LogError(const String& text)
{
    // The file and line logged are those of this helper, so the text alone must tell which check
    // failed.
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeError);
}

// One level of a texture as the copies compare them (volumes: no size).
struct LevelDesc
{
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE type = static_cast<D3DRESOURCETYPE>(0);
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // Both stay 0 for a volume, so a volume never matches a 2D level in size. Two volumes do
    // match, and the copy methods have to turn them away themselves.
    UINT width = 0;
    UINT height = 0;
};

// The type is read first because GetLevelDesc is not part of the base interface and the cast
// depends on it. For an unknown type the description stays zeroed and ValidateCopy refuses it by
// its type.
LevelDesc ReadLevelDesc(IDirect3DBaseTexture9* texture, UINT mip)
{
    LevelDesc level;
    level.type = texture->GetType();
    D3DSURFACE_DESC surface = {};
    if (level.type == D3DRTYPE_VOLUMETEXTURE)
    {
        D3DVOLUME_DESC volume = {};
        static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(mip, &volume);
        level.format = volume.Format;
        level.usage = volume.Usage;
        level.pool = volume.Pool;
        return level;
    }
    if (level.type == D3DRTYPE_TEXTURE)
        static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(mip, &surface);
    else if (level.type == D3DRTYPE_CUBETEXTURE)
        static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(mip, &surface);
    level.format = surface.Format;
    level.usage = surface.Usage;
    level.pool = surface.Pool;
    level.width = surface.Width;
    level.height = surface.Height;
    return level;
}

// The pointer is borrowed from the texture entry: no reference is added, so callers must not
// release it. An unknown id gives null.
IDirect3DBaseTexture9* TextureOf(DeviceTextureId id)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(id);
    return entry != nullptr ? entry->texture : nullptr;
}

// The checks every copy runs first; false (logged) when the two levels may
// not be copied into each other.
bool ValidateCopy(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination, UINT sourceMip,
                  UINT destinationMip, LevelDesc& from, LevelDesc& to)
{
    if (source == nullptr)
    {
        LogError("Graphics.CopyTexture could not find source D3D9 texture object. Maybe it is a RenderTexture that is "
                 "not created yet?");
        return false;
    }
    if (destination == nullptr)
    {
        LogError("Graphics.CopyTexture could not find destination D3D9 texture object. Maybe it is a RenderTexture "
                 "that is not created yet?");
        return false;
    }
    // Both pointers must be known to be non-null by now, as reading a level calls into the
    // texture. The callers rely on `from` and `to` being filled whenever this function returns
    // true.
    from = ReadLevelDesc(source, sourceMip);
    to = ReadLevelDesc(destination, destinationMip);
    for (const LevelDesc* level : {&from, &to})
        if (level->type != D3DRTYPE_TEXTURE && level->type != D3DRTYPE_VOLUMETEXTURE &&
            level->type != D3DRTYPE_CUBETEXTURE)
        {
            LogError(FormatString("Graphics.CopyTexture called on unknown D3D resource type (d3dtype=%i)",
                                  static_cast<int>(level->type)));
            return false;
        }
    // The sizes compared are those of the chosen mips, not of the textures: mip 1 of a 256x256
    // texture matches mip 0 of a 128x128 one.
    if (from.width != to.width || from.height != to.height)
    {
        LogError(FormatString("Graphics.CopyTexture with different D3D9 texture/mip sizes (src %ix%i dst %ix%i)",
                              from.width, from.height, to.width, to.height));
        return false;
    }
    // Rows are later moved as raw bytes with no conversion, which only works when both sides share
    // a format.
    if (from.format != to.format)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same texture formats (srcfmt=%i "
                              "dstfmt=%i)",
                              static_cast<int>(from.format), static_cast<int>(to.format)));
        return false;
    }
    // From here on both levels share one pool, so the later pool tests amount to asking which pool
    // the pair is in.
    if (from.pool != to.pool)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same memory pools, e.g. can not "
                              "copy Texture2D into a RenderTexture (srcpool=%i dstpool=%i)",
                              static_cast<int>(from.pool), static_cast<int>(to.pool)));
        return false;
    }
    if (from.usage != to.usage)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same resource usage, e.g. can not "
                              "copy Texture2D into a RenderTexture (srcusage=%i dstusage=%i)",
                              static_cast<int>(from.usage), static_cast<int>(to.usage)));
        return false;
    }
    return true;
}

// Reached for a pair that passed ValidateCopy but lies in neither the managed nor the default
// pool, such as two system memory textures.
void LogUnsupportedPools(const LevelDesc& from, const LevelDesc& to)
{
    LogError(FormatString("Unsupported Graphics.CopyTexture case D3D9 (src type=%i pool=%i usage=%i dst type=%i "
                          "pool=%i usage=%i)",
                          static_cast<int>(from.type), static_cast<int>(from.pool), static_cast<int>(from.usage),
                          static_cast<int>(to.type), static_cast<int>(to.pool), static_cast<int>(to.usage)));
}

// Formats locked in rows of 4x4 blocks. ATI1 and ATI2 are among them: a
// lock of theirs also holds a quarter of the pixel rows.
bool IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5 || format == kD3D9FourCCATI1 ||
           format == kD3D9FourCCATI2;
}

// A 2D level or cube face locked (null rect: whole).
HRESULT LockLevel(IDirect3DBaseTexture9* texture, UINT face, UINT mip, const RECT* rect, DWORD flags,
                  D3DLOCKED_RECT& locked)
{
    // Cleared first so that a failed lock leaves pBits null, which is how CopyRows notices it.
    locked = {};
    // The face counts for cube textures only; a 2D texture ignores it. A volume must not get this
    // far, as everything that is not a cube is cast to a 2D texture.
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        return static_cast<IDirect3DCubeTexture9*>(texture)->LockRect(static_cast<D3DCUBEMAP_FACES>(face), mip, &locked,
                                                                      rect, flags);
    return static_cast<IDirect3DTexture9*>(texture)->LockRect(mip, &locked, rect, flags);
}

// Needs the same face and mip as the lock it ends.
void UnlockLevel(IDirect3DBaseTexture9* texture, UINT face, UINT mip)
{
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        static_cast<IDirect3DCubeTexture9*>(texture)->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), mip);
    else
        static_cast<IDirect3DTexture9*>(texture)->UnlockRect(mip);
}

// Rows of the smaller pitch; a block format's lock row covers 4 pixel rows.
void CopyRows(const D3DLOCKED_RECT& from, const D3DLOCKED_RECT& to, UINT height, UINT rowStep)
{
    // A failed lock on either side ends up here as a null pointer, so one message covers both.
    if (from.pBits == nullptr || to.pBits == nullptr)
    {
        LogError(FormatString("Graphics.CopyTexture failed to copy texture mip level (mip height %i)", height));
        return;
    }
    // The two pitches can differ through padding. Copying the smaller one keeps the read and the
    // write inside their rows: pitches of 256 and 320 copy 256 bytes a row, while each pointer
    // still advances by its own pitch.
    const size_t rowBytes = static_cast<size_t>(std::min(from.Pitch, to.Pitch));
    const auto* source = static_cast<const uint8_t*>(from.pBits);
    auto* destination = static_cast<uint8_t*>(to.pBits);
    // A height of 64 in steps of 4 copies 16 lock rows. A height of 2 still copies one, since a
    // small mip of a block format occupies a whole block.
    for (UINT row = 0; row < height; row += rowStep)
    {
        memcpy(destination, source, rowBytes);
        source += from.Pitch;
        destination += to.Pitch;
    }
}

// One level (face) of a managed texture into another's.
void CopyManagedLevel(IDirect3DBaseTexture9* source, UINT sourceFace, UINT sourceMip,
                      IDirect3DBaseTexture9* destination, UINT destinationFace, UINT destinationMip, UINT height,
                      UINT rowStep)
{
    D3DLOCKED_RECT from = {}, to = {};
    // Both locks are tried whatever the other gives, and each is undone only if it succeeded;
    // CopyRows in between copies nothing unless both hold.
    const bool lockedSource = SUCCEEDED(LockLevel(source, sourceFace, sourceMip, nullptr, D3DLOCK_READONLY, from));
    const bool lockedDestination = SUCCEEDED(LockLevel(destination, destinationFace, destinationMip, nullptr, 0, to));
    CopyRows(from, to, height, rowStep);
    if (lockedSource)
        UnlockLevel(source, sourceFace, sourceMip);
    if (lockedDestination)
        UnlockLevel(destination, destinationFace, destinationMip);
}

UINT FaceOf(const LevelDesc& level, int32_t element)
{
    // The element is clamped to the six cube faces, so 7 becomes 5 and -1 becomes 0. Other types
    // have a single face, 0.
    return level.type == D3DRTYPE_CUBETEXTURE ? static_cast<UINT>(std::clamp(element, 0, 5)) : 0u;
}
} // namespace

// Level 0 alone is validated. Managed textures then get their whole mip chain copied, with all
// faces of a cube, while render textures get level 0 only.
void GfxDeviceD3D9::CopyTexture(DeviceTextureId sourceId, DeviceTextureId destinationId)
{
    IDirect3DBaseTexture9* source = TextureOf(sourceId);
    IDirect3DBaseTexture9* destination = TextureOf(destinationId);
    LevelDesc from, to;
    if (!ValidateCopy(source, destination, 0, 0, from, to))
        return;
    // ValidateCopy lets a cube face and a 2D level of equal size through, but a copy of the whole
    // texture needs the same number of faces on both sides.
    if (from.type != to.type)
    {
        LogError(FormatString("Graphics.CopyTexture can not copy between different texture types on D3D9 (srctype=%i "
                              "dsttype=%i)",
                              static_cast<int>(from.type), static_cast<int>(to.type)));
        return;
    }
    if (from.pool == D3DPOOL_MANAGED && to.pool == D3DPOOL_MANAGED)
    {
        if (from.type == D3DRTYPE_VOLUMETEXTURE)
        {
            LogError("Graphics.CopyTexture not implemented for Texture3D on D3D9");
            return;
        }
        // The loop below runs over the source's levels and uses the same index in the destination.
        // Equal counts, with level 0 already equal in size, make every pair of levels match.
        if (source->GetLevelCount() != destination->GetLevelCount())
        {
            LogError(FormatString("Graphics.CopyTexture with different mip counts (src %i dst %i)",
                                  static_cast<int>(source->GetLevelCount()),
                                  static_cast<int>(destination->GetLevelCount())));
            return;
        }
        const UINT faces = from.type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
        const UINT rowStep = IsBlockFormat(from.format) ? 4 : 1;
        UINT height = from.height;
        // The height follows the mip and stops at 1. For a block format 8 pixels high the levels
        // are 8, 4, 2 and 1, which copy 2, 1, 1 and 1 lock rows.
        for (UINT mip = 0; mip < source->GetLevelCount(); ++mip, height = std::max(1u, height / 2))
            for (UINT face = 0; face < faces; ++face)
                CopyManagedLevel(source, face, mip, destination, face, mip, height, rowStep);
        return;
    }
    if (from.pool == D3DPOOL_DEFAULT && to.pool == D3DPOOL_DEFAULT)
    {
        // Only colour render targets in 2D textures can take the StretchRect route. Testing the
        // source's type is enough, because the types were found equal above.
        if ((from.usage & D3DUSAGE_RENDERTARGET) == 0 || (to.usage & D3DUSAGE_RENDERTARGET) == 0 ||
            (from.usage & D3DUSAGE_DEPTHSTENCIL) != 0 || (to.usage & D3DUSAGE_DEPTHSTENCIL) != 0 ||
            from.type != D3DRTYPE_TEXTURE)
        {
            LogError(FormatString("Unsupported Graphics.CopyTexture default pool case D3D9 (src type=%i usage=%i dst "
                                  "type=%i usage=%i)",
                                  static_cast<int>(from.type), static_cast<int>(from.usage), static_cast<int>(to.type),
                                  static_cast<int>(to.usage)));
            return;
        }
        IDirect3DSurface9* fromSurface = nullptr;
        IDirect3DSurface9* toSurface = nullptr;
        // GetSurfaceLevel adds a reference to each surface, hence the releases after the copy,
        // which run whether or not the copy succeeded.
        static_cast<IDirect3DTexture9*>(source)->GetSurfaceLevel(0, &fromSurface);
        static_cast<IDirect3DTexture9*>(destination)->GetSurfaceLevel(0, &toSurface);
        if (fromSurface != nullptr && toSurface != nullptr && GetD3D9Device() != nullptr)
        {
            // Null rectangles mean the whole surfaces. Their sizes are equal, so nothing is scaled
            // and no filter is needed.
            const HRESULT result = GetD3D9Device()->StretchRect(fromSurface, nullptr, toSurface, nullptr, D3DTEXF_NONE);
            if (FAILED(result))
                LogError(FormatString("Graphics.CopyTexture failed to copy render texture surfaces on D3D9 (hr=0x%x)",
                                      static_cast<unsigned>(result)));
        }
        if (fromSurface != nullptr)
            fromSurface->Release();
        if (toSurface != nullptr)
            toSurface->Release();
        return;
    }
    LogUnsupportedPools(from, to);
}

// Copies one level of one face. Unlike the copy of a whole texture it accepts a cube face on one
// side and a 2D texture on the other, as long as the two levels match.
void GfxDeviceD3D9::CopyTextureElement(DeviceTextureId sourceId, int32_t sourceElement, int32_t sourceMip, int32_t,
                                       DeviceTextureId destinationId, int32_t destinationElement,
                                       int32_t destinationMip, int32_t)
{
    IDirect3DBaseTexture9* source = TextureOf(sourceId);
    IDirect3DBaseTexture9* destination = TextureOf(destinationId);
    LevelDesc from, to;
    if (!ValidateCopy(source, destination, static_cast<UINT>(sourceMip), static_cast<UINT>(destinationMip), from, to))
        return;
    if (from.pool == D3DPOOL_MANAGED && to.pool == D3DPOOL_MANAGED)
    {
        // Volumes are kept away from the row copy, whose locks know only 2D textures and cube
        // faces. The source's height serves both sides, because validation found the level sizes
        // equal.
        if (from.type != D3DRTYPE_VOLUMETEXTURE && to.type != D3DRTYPE_VOLUMETEXTURE)
            CopyManagedLevel(source, FaceOf(from, sourceElement), static_cast<UINT>(sourceMip), destination,
                             FaceOf(to, destinationElement), static_cast<UINT>(destinationMip), from.height,
                             IsBlockFormat(from.format) ? 4 : 1);
        return;
    }
    if (from.pool != D3DPOOL_DEFAULT || to.pool != D3DPOOL_DEFAULT)
        LogUnsupportedPools(from, to);
}

// Copies the region between equal managed 2D textures or cube faces (block
// formats by whole blocks).
void GfxDeviceD3D9::CopyTextureRegion(DeviceTextureId sourceId, int32_t sourceElement, int32_t sourceMip, int32_t,
                                      int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                      DeviceTextureId destinationId, int32_t destinationElement, int32_t destinationMip,
                                      int32_t, int32_t destinationX, int32_t destinationY)
{
    IDirect3DBaseTexture9* source = TextureOf(sourceId);
    IDirect3DBaseTexture9* destination = TextureOf(destinationId);
    LevelDesc from, to;
    // ValidateCopy logs its own refusals; the conditions after it return silently. It also
    // compares the full levels, so a region can only be copied between levels of the same size,
    // however small the region is.
    if (!ValidateCopy(source, destination, static_cast<UINT>(sourceMip), static_cast<UINT>(destinationMip), from, to) ||
        from.pool != D3DPOOL_MANAGED || to.pool != D3DPOOL_MANAGED || from.type != to.type ||
        from.type == D3DRTYPE_VOLUMETEXTURE || width <= 0 || height <= 0 || sourceX < 0 || sourceY < 0 ||
        destinationX < 0 || destinationY < 0)
        return;
    // RECT holds exclusive right and bottom edges, so the size is added to the corner.
    const RECT fromRect = {sourceX, sourceY, sourceX + width, sourceY + height};
    const RECT toRect = {destinationX, destinationY, destinationX + width, destinationY + height};
    const UINT sourceFace = FaceOf(from, sourceElement);
    const UINT destinationFace = FaceOf(to, destinationElement);
    // This lock of the whole level serves only to learn its pitch. It is undone at once, because
    // the region of the same level is locked again below.
    D3DLOCKED_RECT whole = {};
    if (FAILED(LockLevel(source, sourceFace, static_cast<UINT>(sourceMip), nullptr, D3DLOCK_READONLY, whole)))
        return;
    UnlockLevel(source, sourceFace, static_cast<UINT>(sourceMip));
    const UINT block = IsBlockFormat(from.format) ? 4 : 1;
    // Bytes of one pixel, or of one 4x4 block, worked out from the pitch. A DXT1 level 64 wide has
    // a pitch of 128 and 16 blocks in a row, giving 8; a 32-bit level 64 wide has 256 / 64 = 4.
    const UINT unitBytes = static_cast<UINT>(whole.Pitch) / ((from.width + block - 1) / block);
    // Rounded up to whole blocks: a DXT1 region 6 pixels wide takes 2 blocks, or 16 bytes.
    const size_t rowBytes = static_cast<size_t>((static_cast<UINT>(width) + block - 1) / block) * unitBytes;
    D3DLOCKED_RECT fromLock = {}, toLock = {};
    const bool lockedSource =
        SUCCEEDED(LockLevel(source, sourceFace, static_cast<UINT>(sourceMip), &fromRect, D3DLOCK_READONLY, fromLock));
    const bool lockedDestination =
        SUCCEEDED(LockLevel(destination, destinationFace, static_cast<UINT>(destinationMip), &toRect, 0, toLock));
    // Each pBits already points at the corner of its rectangle, so rows count from 0. With blocks,
    // a height of 10 visits rows 0, 4 and 8, which are lock rows 0, 1 and 2.
    if (lockedSource && lockedDestination)
        for (UINT row = 0; row < static_cast<UINT>(height); row += block)
            memcpy(static_cast<uint8_t*>(toLock.pBits) + static_cast<size_t>(row / block) * toLock.Pitch,
                   static_cast<const uint8_t*>(fromLock.pBits) + static_cast<size_t>(row / block) * fromLock.Pitch,
                   rowBytes);
    if (lockedSource)
        UnlockLevel(source, sourceFace, static_cast<UINT>(sourceMip));
    if (lockedDestination)
        UnlockLevel(destination, destinationFace, static_cast<UINT>(destinationMip));
}

namespace
{
// How each image format takes a pixel of a 32-bit render target (B, G, R, A
// in memory): the source byte of each destination byte.
struct ReadbackLayout
{
    int32_t imageFormat;
    int32_t bytes;
    // Entries from `bytes` onwards are never read; -1 fills the place of a missing fourth byte.
    int8_t source[4];
};
// Take a pixel stored as B 10, G 20, R 30, A 40. The first layout writes 40 30 20 10, the second
// 30 20 10 40, and the third 30 20 10 without alpha.
constexpr ReadbackLayout kReadbackLayouts[] = {
    {5, 4, {3, 2, 1, 0}},
    {4, 4, {2, 1, 0, 3}},
    {3, 3, {2, 1, 0, -1}},
};

// Null for an image format with no layout; ReadbackImage then refuses the conversion.
const ReadbackLayout* FindReadbackLayout(int32_t imageFormat)
{
    for (const ReadbackLayout& layout : kReadbackLayouts)
        if (layout.imageFormat == imageFormat)
            return &layout;
    return nullptr;
}

// Render target 0 read into system memory: the rows of (x, y, width, height)
// with y from the bottom, handed out from the bottom row up. A multisampled
// target is resolved first.
bool ReadRenderTarget(int32_t x, int32_t y, int32_t width, int32_t height, D3DFORMAT& format,
                      const std::function<void(const uint8_t* row, int32_t fromBottom)>& take)
{
    // GetRenderTarget adds a reference, so each way out of this function has to release the
    // surface.
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DSurface9* target = nullptr;
    if (device == nullptr || FAILED(device->GetRenderTarget(0, &target)) || target == nullptr)
    {
        if (target != nullptr)
            target->Release();
        return false;
    }
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    // Handed out before anything else can fail, and needed by the callback to decide whether it
    // can convert the rows.
    format = desc.Format;
    // GetRenderTargetData does not accept a multisampled source, so the samples are first resolved
    // into a plain target of the same size and format.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        IDirect3DSurface9* resolved = nullptr;
        if (FAILED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              &resolved, nullptr)) ||
            FAILED(device->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE)))
        {
            if (resolved != nullptr)
                resolved->Release();
            target->Release();
            return false;
        }
        // The resolved surface takes over the variable, so the code below reads and releases one
        // surface whichever way it came.
        target->Release();
        target = resolved;
    }
    const auto targetWidth = static_cast<int32_t>(desc.Width);
    const auto targetHeight = static_cast<int32_t>(desc.Height);
    IDirect3DSurface9* copy = nullptr;
    bool done = false;
    // The area must lie wholly inside the target; one that sticks out is refused, not clipped. An
    // empty area counts as out of bounds too.
    if (x < 0 || width <= 0 || x + width > targetWidth || y < 0 || height <= 0 || y + height > targetHeight)
        LogError(FormatString("Trying to read pixel out of bounds, reading (%d, %d, %d, %d) from (%d, %d)", x, y, width,
                              height, targetWidth, targetHeight));
    else if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                           &copy, nullptr)) &&
             SUCCEEDED(device->GetRenderTargetData(target, copy)))
    {
        // Flips y from the bottom to the top: in a target 240 high, y 10 and height 50 lock rows
        // 180 to 229.
        const RECT rect = {x, targetHeight - y - height, x + width, targetHeight - y};
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, &rect, D3DLOCK_READONLY)))
        {
            // The lock's first row is the top of the area: the last from the bottom.
            for (int32_t row = 0; row < height; ++row)
                take(static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                     height - 1 - row);
            // The row pointers given to `take` end with this call, so the callback has to use or
            // copy a row before it returns.
            copy->UnlockRect();
            done = true;
        }
    }
    if (copy != nullptr)
        copy->Release();
    target->Release();
    return done;
}
} // namespace

// The area must fit the image at the given destination, since the bounds test in ReadRenderTarget
// covers only the render target.
bool GfxDeviceD3D9::ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destinationX, int32_t destinationY)
{
    if (image == nullptr || image->data == nullptr)
        return false;
    const ReadbackLayout* layout = FindReadbackLayout(image->format);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // Starts as true so that a read that fails before any row arrives is not reported as a
    // conversion problem as well.
    bool converts = true;
    const bool read =
        ReadRenderTarget(x, y, width, height, format,
                         [&](const uint8_t* row, int32_t fromBottom)
                         {
                             // The layer reads back 32-bit colour targets only.
                             converts = layout != nullptr && (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8);
                             if (!converts)
                                 return;
                             // The lowest row of the area lands at destinationY and higher ones
                             // follow it, so the image is stored from the bottom up. With 3 bytes
                             // a pixel, destinationX 2 skips 6 bytes in each row.
                             uint8_t* out = image->data +
                                            static_cast<size_t>(destinationY + fromBottom) * image->rowBytes +
                                            static_cast<size_t>(destinationX) * layout->bytes;
                             for (int32_t i = 0; i < width; ++i)
                                 for (int32_t b = 0; b < layout->bytes; ++b)
                                     out[i * layout->bytes + b] = row[i * 4 + layout->source[b]];
                         });
    // ReadRenderTarget reports success once it has handed out the rows, even if the callback
    // turned them down, so both results are needed.
    if (read && !converts)
    {
        // Reporting success for nothing written would hand the caller garbage.
        LogError(FormatString("ReadbackImage: cannot convert render target format %i into image format %i",
                              static_cast<int>(format), image->format));
        return false;
    }
    return read;
}

// Copies an area of render target 0 into level 0 of the colour surface's texture without passing
// through system memory.
void GfxDeviceD3D9::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || color.object == nullptr)
        return;
    // The cast comes before the type is known, but the pointer is used only for the base
    // interface's GetType until the next test confirms a 2D texture.
    auto* texture = static_cast<IDirect3DTexture9*>(TextureOf(color.object->textureID));
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* level = nullptr;
    device->GetRenderTarget(0, &target);
    texture->GetSurfaceLevel(0, &level);
    if (target != nullptr && level != nullptr)
    {
        D3DSURFACE_DESC desc = {};
        target->GetDesc(&desc);
        const auto targetHeight = static_cast<LONG>(desc.Height);
        // The same flip as in ReadRenderTarget, from y counted from the bottom to rows counted
        // from the top.
        const RECT rect = {x, targetHeight - y - height, x + width, targetHeight - y};
        // The null destination rectangle means the whole level, so the area is stretched to fill
        // it. The copy is one to one only when the texture has the size of the area.
        device->StretchRect(target, &rect, level, nullptr, D3DTEXF_NONE);
    }
    // Either surface may be there without the other, so each reference is given back on its own.
    if (target != nullptr)
        target->Release();
    if (level != nullptr)
        level->Release();
}
