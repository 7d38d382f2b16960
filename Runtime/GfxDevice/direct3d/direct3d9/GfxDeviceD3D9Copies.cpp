/*
 * Copies texture contents on Direct3D 9, as whole textures, single faces and levels, or
 * rectangles, and also grabs part of the current render target into a texture. The three texture
 * copies turn their ids into D3D9 textures and run one shared validation, which also fills in the
 * two level descriptions that later choices rest on. The memory pool then picks the path: managed
 * textures are locked and copied by the CPU, while default pool colour render textures go through
 * StretchRect, which the region copy does not offer. No state is kept between calls, so each lock
 * and each surface reference taken here is given back before returning.
 */
#include <algorithm>
#include <cstring>
#include <functional>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeError);
}

// One level of a texture as the copies compare them (volumes: no size).
struct LevelDesc
{
    // The defaults double as the description of a level that could not be read: unknown format,
    // default pool, no usage and zero size.
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE type = static_cast<D3DRESOURCETYPE>(0);
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    UINT width = 0;
    UINT height = 0;
};

// Reads the description through the interface that matches the resource type. The results of the
// GetLevelDesc calls are not checked. For a mip the texture does not have, the zeroed structure
// stays, so the level reads as zero sized, default pool and without usage. A volume keeps width
// and height at 0, so two volumes of different size still compare as equal here.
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

// Null both for an id without an entry and for an entry that holds no texture; callers test just
// the pointer.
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
    // Both pointers have to be tested before ReadLevelDesc, which calls GetType on them straight
    // away. The outputs are left untouched when either one is null.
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
    from = ReadLevelDesc(source, sourceMip);
    to = ReadLevelDesc(destination, destinationMip);
    // The type is checked before the other fields because ReadLevelDesc fills in nothing but the
    // type for a resource it does not know.
    for (const LevelDesc* level : {&from, &to})
        if (level->type != D3DRTYPE_TEXTURE && level->type != D3DRTYPE_VOLUMETEXTURE &&
            level->type != D3DRTYPE_CUBETEXTURE)
        {
            LogError(FormatString("Graphics.CopyTexture called on unknown D3D resource type (d3dtype=%i)",
                                  static_cast<int>(level->type)));
            return false;
        }
    // Compares the sizes of the chosen mips, not of the textures: mip 1 of a 256x256 texture
    // matches mip 0 of a 128x128 one. A volume against a 2D texture normally ends here too, since
    // the volume reports 0x0.
    if (from.width != to.width || from.height != to.height)
    {
        LogError(FormatString("Graphics.CopyTexture with different D3D9 texture/mip sizes (src %ix%i dst %ix%i)",
                              from.width, from.height, to.width, to.height));
        return false;
    }
    // Neither path converts pixels. The managed one moves raw bytes, so a differing format would
    // be reinterpreted rather than translated.
    if (from.format != to.format)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same texture formats (srcfmt=%i "
                              "dstfmt=%i)",
                              static_cast<int>(from.format), static_cast<int>(to.format)));
        return false;
    }
    if (from.pool != to.pool)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same memory pools, e.g. can not "
                              "copy Texture2D into a RenderTexture (srcpool=%i dstpool=%i)",
                              static_cast<int>(from.pool), static_cast<int>(to.pool)));
        return false;
    }
    // Usage must match as a whole, so a later test for the render target flag gives the same
    // answer for both sides.
    if (from.usage != to.usage)
    {
        LogError(FormatString("Graphics.CopyTexture on D3D9 can only copy between same resource usage, e.g. can not "
                              "copy Texture2D into a RenderTexture (srcusage=%i dstusage=%i)",
                              static_cast<int>(from.usage), static_cast<int>(to.usage)));
        return false;
    }
    return true;
}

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
    // Cleared first so that pBits is null after a failed lock, which is what CopyRows looks for.
    // Volumes must not get here, because whatever is not a cube is cast to a 2D texture.
    locked = {};
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        return static_cast<IDirect3DCubeTexture9*>(texture)->LockRect(static_cast<D3DCUBEMAP_FACES>(face), mip, &locked,
                                                                      rect, flags);
    return static_cast<IDirect3DTexture9*>(texture)->LockRect(mip, &locked, rect, flags);
}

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
    // A lock that failed in CopyManagedLevel arrives here as a null pBits, so this is also where
    // lock failures get logged.
    if (from.pBits == nullptr || to.pBits == nullptr)
    {
        LogError(FormatString("Graphics.CopyTexture failed to copy texture mip level (mip height %i)", height));
        return;
    }
    // The two locks may pad their rows differently. With pitches of 512 and 528, each step copies
    // 512 bytes and then moves on by 512 in the source and 528 in the destination, so neither row
    // is overrun.
    const size_t rowBytes = static_cast<size_t>(std::min(from.Pitch, to.Pitch));
    const auto* source = static_cast<const uint8_t*>(from.pBits);
    auto* destination = static_cast<uint8_t*>(to.pBits);
    // Counts in pixel rows but advances one lock row each time. A height of 10 with a step of 4
    // visits 0, 4 and 8, which is three block rows, the last one partly used. A level 1 or 2
    // pixels high still copies its single block row.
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
    // The source is locked read-only, so the runtime does not mark it as changed. The destination
    // uses no flags, which marks the level dirty and lets Direct3D upload the managed copy again.
    const bool lockedSource = SUCCEEDED(LockLevel(source, sourceFace, sourceMip, nullptr, D3DLOCK_READONLY, from));
    const bool lockedDestination = SUCCEEDED(LockLevel(destination, destinationFace, destinationMip, nullptr, 0, to));
    CopyRows(from, to, height, rowStep);
    // The locks are tracked separately because one may succeed while the other fails. Just the
    // successful ones are undone, and a level left locked would refuse later locks.
    if (lockedSource)
        UnlockLevel(source, sourceFace, sourceMip);
    if (lockedDestination)
        UnlockLevel(destination, destinationFace, destinationMip);
}

UINT FaceOf(const LevelDesc& level, int32_t element)
{
    // The element has a meaning for cubes alone, where it is clamped to the six faces: -1 becomes
    // face 0 and 7 becomes face 5. For other types it is ignored.
    return level.type == D3DRTYPE_CUBETEXTURE ? static_cast<UINT>(std::clamp(element, 0, 5)) : 0u;
}

// A 2D or cube render texture of colour, whose levels StretchRect copies.
bool IsColorRenderTarget(const LevelDesc& level)
{
    // Within ValidateCopy's rules a zeroed description, as left by a mip that does not exist,
    // fails this test because its usage is 0.
    return (level.usage & D3DUSAGE_RENDERTARGET) != 0 && (level.usage & D3DUSAGE_DEPTHSTENCIL) == 0 &&
           (level.type == D3DRTYPE_TEXTURE || level.type == D3DRTYPE_CUBETEXTURE);
}

void LogUnsupportedDefaultPool(const LevelDesc& from, const LevelDesc& to)
{
    LogError(FormatString("Unsupported Graphics.CopyTexture default pool case D3D9 (src type=%i usage=%i dst "
                          "type=%i usage=%i)",
                          static_cast<int>(from.type), static_cast<int>(from.usage), static_cast<int>(to.type),
                          static_cast<int>(to.usage)));
}

// The surface of a face (cubes) and level of a 2D or cube texture, which the
// caller releases; null when it has none.
IDirect3DSurface9* SurfaceOf(IDirect3DBaseTexture9* texture, UINT face, UINT mip)
{
    // Stays null when the level does not exist, since the getters write it on success only. On
    // success they add a reference, which is the one the caller has to release.
    IDirect3DSurface9* surface = nullptr;
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), mip,
                                                                        &surface);
    else
        static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(mip, &surface);
    return surface;
}

// One face and level of a render texture into one of another of the same
// size and format; false (logged) when the copy failed.
bool CopyRenderTargetLevel(IDirect3DBaseTexture9* source, UINT sourceFace, UINT sourceMip,
                           IDirect3DBaseTexture9* destination, UINT destinationFace, UINT destinationMip)
{
    IDirect3DSurface9* fromSurface = SurfaceOf(source, sourceFace, sourceMip);
    IDirect3DSurface9* toSurface = SurfaceOf(destination, destinationFace, destinationMip);
    // Starts as a failure, so a missing surface or device is logged and returned in the same way
    // as a failed StretchRect.
    HRESULT result = D3DERR_INVALIDCALL;
    // Null rectangles take both surfaces whole. Their sizes are equal after ValidateCopy, so
    // nothing is scaled and no filter is needed.
    if (fromSurface != nullptr && toSurface != nullptr && GetD3D9Device() != nullptr)
        result = GetD3D9Device()->StretchRect(fromSurface, nullptr, toSurface, nullptr, D3DTEXF_NONE);
    if (FAILED(result))
        LogError(FormatString("Graphics.CopyTexture failed to copy render texture surfaces on D3D9 (hr=0x%x)",
                              static_cast<unsigned>(result)));
    if (fromSurface != nullptr)
        fromSurface->Release();
    if (toSurface != nullptr)
        toSurface->Release();
    return SUCCEEDED(result);
}
} // namespace

void GfxDeviceD3D9::CopyTexture(DeviceTextureId sourceId, DeviceTextureId destinationId)
{
    IDirect3DBaseTexture9* source = TextureOf(sourceId);
    IDirect3DBaseTexture9* destination = TextureOf(destinationId);
    LevelDesc from, to;
    if (!ValidateCopy(source, destination, 0, 0, from, to))
        return;
    // ValidateCopy lets a cube and a 2D texture of equal size through, as a single face may be
    // copied between them. A whole texture copy pairs up all faces, so here the types have to
    // agree.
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
        // Validation looked at level 0 only. Equal level counts, together with equal top sizes,
        // make each lower level match as well, so the loop can use one height for both sides.
        if (source->GetLevelCount() != destination->GetLevelCount())
        {
            LogError(FormatString("Graphics.CopyTexture with different mip counts (src %i dst %i)",
                                  static_cast<int>(source->GetLevelCount()),
                                  static_cast<int>(destination->GetLevelCount())));
            return;
        }
        const UINT faces = from.type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
        const UINT rowStep = IsBlockFormat(from.format) ? 4 : 1;
        // Follows the height of the current mip, halved and rounded down but never below 1: 20
        // gives 20, 10, 5, 2, 1. The clamp matters for wide textures, whose height reaches 1 while
        // levels are still left; a height of 0 would copy no rows.
        UINT height = from.height;
        for (UINT mip = 0; mip < source->GetLevelCount(); ++mip, height = std::max(1u, height / 2))
            for (UINT face = 0; face < faces; ++face)
                CopyManagedLevel(source, face, mip, destination, face, mip, height, rowStep);
        return;
    }
    if (from.pool == D3DPOOL_DEFAULT && to.pool == D3DPOOL_DEFAULT)
    {
        if (!IsColorRenderTarget(from) || !IsColorRenderTarget(to))
        {
            LogUnsupportedDefaultPool(from, to);
            return;
        }
        // Every face of every level both have (the levels of a render
        // texture with mips, the faces of a cube).
        const UINT faces = from.type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
        // Unlike the managed path, differing level counts are accepted here. A source with 9
        // levels and a destination with 1 copies just the top level.
        const UINT levels = std::min(source->GetLevelCount(), destination->GetLevelCount());
        // The first failure ends the copy, already logged by CopyRenderTargetLevel. Faces and
        // levels copied before it keep their new contents.
        for (UINT mip = 0; mip < levels; ++mip)
            for (UINT face = 0; face < faces; ++face)
                if (!CopyRenderTargetLevel(source, face, mip, destination, face, mip))
                    return;
        return;
    }
    LogUnsupportedPools(from, to);
}

// Copies one face and level into another. The types may differ, so a cube face can go into a 2D
// texture or back, and the two mips may have different indices as long as their sizes match. The
// unnamed parameters are not used.
void GfxDeviceD3D9::CopyTextureElement(DeviceTextureId sourceId, int32_t sourceElement, int32_t sourceMip, int32_t,
                                       DeviceTextureId destinationId, int32_t destinationElement,
                                       int32_t destinationMip, int32_t)
{
    IDirect3DBaseTexture9* source = TextureOf(sourceId);
    IDirect3DBaseTexture9* destination = TextureOf(destinationId);
    LevelDesc from, to;
    // A negative mip turns into a very large unsigned index, which no texture has, so its
    // description stays zeroed.
    if (!ValidateCopy(source, destination, static_cast<UINT>(sourceMip), static_cast<UINT>(destinationMip), from, to))
        return;
    if (from.pool == D3DPOOL_MANAGED && to.pool == D3DPOOL_MANAGED)
    {
        // Volumes in the managed pool are skipped without a message, because LockLevel handles 2D
        // and cube textures only. The height is that of the chosen mip, not of the whole texture.
        if (from.type != D3DRTYPE_VOLUMETEXTURE && to.type != D3DRTYPE_VOLUMETEXTURE)
            CopyManagedLevel(source, FaceOf(from, sourceElement), static_cast<UINT>(sourceMip), destination,
                             FaceOf(to, destinationElement), static_cast<UINT>(destinationMip), from.height,
                             IsBlockFormat(from.format) ? 4 : 1);
        return;
    }
    if (from.pool != D3DPOOL_DEFAULT || to.pool != D3DPOOL_DEFAULT)
    {
        LogUnsupportedPools(from, to);
        return;
    }
    if (!IsColorRenderTarget(from) || !IsColorRenderTarget(to))
    {
        LogUnsupportedDefaultPool(from, to);
        return;
    }
    CopyRenderTargetLevel(source, FaceOf(from, sourceElement), static_cast<UINT>(sourceMip), destination,
                          FaceOf(to, destinationElement), static_cast<UINT>(destinationMip));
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
    // After ValidateCopy has logged its own refusals, the remaining conditions return silently.
    // ValidateCopy compares the complete levels, so both must have the same size even when the
    // region is small. The pool test also rejects zeroed descriptions, which keeps the level width
    // used as a divisor below from being 0.
    if (!ValidateCopy(source, destination, static_cast<UINT>(sourceMip), static_cast<UINT>(destinationMip), from, to) ||
        from.pool != D3DPOOL_MANAGED || to.pool != D3DPOOL_MANAGED || from.type != to.type ||
        from.type == D3DRTYPE_VOLUMETEXTURE || width <= 0 || height <= 0 || sourceX < 0 || sourceY < 0 ||
        destinationX < 0 || destinationY < 0)
        return;
    const RECT fromRect = {sourceX, sourceY, sourceX + width, sourceY + height};
    const RECT toRect = {destinationX, destinationY, destinationX + width, destinationY + height};
    const UINT sourceFace = FaceOf(from, sourceElement);
    const UINT destinationFace = FaceOf(to, destinationElement);
    // This first lock serves only to learn the pitch of the full level, and it is released before
    // the region is locked because a level cannot be locked twice at once.
    D3DLOCKED_RECT whole = {};
    if (FAILED(LockLevel(source, sourceFace, static_cast<UINT>(sourceMip), nullptr, D3DLOCK_READONLY, whole)))
        return;
    UnlockLevel(source, sourceFace, static_cast<UINT>(sourceMip));
    const UINT block = IsBlockFormat(from.format) ? 4 : 1;
    // Bytes per pixel or per block come from the pitch instead of a format table. A block format
    // level 256 wide has 64 blocks per row, so a pitch of 512 gives 8 bytes each. A region 10 wide
    // then rounds up to 3 blocks, or 24 bytes per row.
    const UINT unitBytes = static_cast<UINT>(whole.Pitch) / ((from.width + block - 1) / block);
    const size_t rowBytes = static_cast<size_t>((static_cast<UINT>(width) + block - 1) / block) * unitBytes;
    D3DLOCKED_RECT fromLock = {}, toLock = {};
    const bool lockedSource =
        SUCCEEDED(LockLevel(source, sourceFace, static_cast<UINT>(sourceMip), &fromRect, D3DLOCK_READONLY, fromLock));
    const bool lockedDestination =
        SUCCEEDED(LockLevel(destination, destinationFace, static_cast<UINT>(destinationMip), &toRect, 0, toLock));
    // Locking with a rectangle makes pBits point at its top left corner, so offsets start at 0 on
    // both sides. For blocks, row 8 is lock row 2. If either lock failed, nothing is copied.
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

// Copies a rectangle of render target 0 into level 0 of the texture behind the colour surface. The
// second surface handle is not used, and textures other than 2D ones are left alone.
void GfxDeviceD3D9::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || color.object == nullptr)
        return;
    auto* texture = static_cast<IDirect3DTexture9*>(TextureOf(color.object->textureID));
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* level = nullptr;
    // Both getters add a reference, so the two releases at the end are needed even when only one
    // of the surfaces was obtained.
    device->GetRenderTarget(0, &target);
    texture->GetSurfaceLevel(0, &level);
    if (target != nullptr && level != nullptr)
    {
        D3DSURFACE_DESC desc = {};
        target->GetDesc(&desc);
        // The rectangle's rows count from the bottom of the picture: the back
        // buffer holds its rows from the top, a render texture (drawn with
        // the projection inverted) from the bottom.
        const auto targetHeight = static_cast<LONG>(desc.Height);
        // For a back buffer 600 high, y = 0 and height = 100 give top = 500, so rows 500 to 600
        // are read. For a render texture the same request reads rows 0 to 100.
        const LONG top = target == GetD3D9MainColorSurface() ? targetHeight - y - height : y;
        const RECT rect = {x, top, x + width, top + height};
        // The null destination rectangle means all of level 0, so a rectangle of another size is
        // stretched to fit it.
        device->StretchRect(target, &rect, level, nullptr, D3DTEXF_NONE);
    }
    if (target != nullptr)
        target->Release();
    if (level != nullptr)
        level->Release();
}
