/*
 * Builds Direct3D 9 textures, vertex and index buffers and vertex declarations on top of Direct3D
 * 11 objects. The Create functions check their arguments, make the resource beneath unless the
 * pool is system memory, and pass it to a wrapper object that owns it from then on. A lock hands
 * out a pointer into a memory copy, and the matching unlock of a write sends that copy to the
 * device, so written data reaches the device only once the lock is closed. The textures and
 * buffers share one D3D9LayerHome, which supplies the device and context and lists the living
 * default-pool resources. The getters at the end go back from an interface pointer to its wrapper
 * by GetType, so they must be given objects made here.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerHome.h"

namespace
{
using dxgi::Counted;

// The bytes of one texel, or of one 4x4 block, of a format beneath.
struct TexelSize
{
    DXGI_FORMAT format;
    UINT bytes;
    // The edge of a block in texels: 4 for the BC formats and 1 for the rest, so the same pitch
    // and offset arithmetic serves both kinds.
    UINT block;
};

// Creation looks its format up here, so a format added to the layer's format table also needs a
// row in this one before textures can be made of it.
constexpr TexelSize kTexelSizes[] = {
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1}, {DXGI_FORMAT_R10G10B10A2_UNORM, 4, 1}, {DXGI_FORMAT_R16G16B16A16_UNORM, 8, 1},
    {DXGI_FORMAT_R16_FLOAT, 2, 1},      {DXGI_FORMAT_R16G16_FLOAT, 4, 1},      {DXGI_FORMAT_R16G16B16A16_FLOAT, 8, 1},
    {DXGI_FORMAT_R32_FLOAT, 4, 1},      {DXGI_FORMAT_R32G32_FLOAT, 8, 1},      {DXGI_FORMAT_R32G32B32A32_FLOAT, 16, 1},
    {DXGI_FORMAT_A8_UNORM, 1, 1},       {DXGI_FORMAT_R8_UNORM, 1, 1},          {DXGI_FORMAT_R8G8_UNORM, 2, 1},
    {DXGI_FORMAT_BC1_UNORM, 8, 4},      {DXGI_FORMAT_BC2_UNORM, 16, 4},        {DXGI_FORMAT_BC3_UNORM, 16, 4},
    {DXGI_FORMAT_BC4_UNORM, 8, 4},      {DXGI_FORMAT_BC5_UNORM, 16, 4},        {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, 8, 1},
    {DXGI_FORMAT_D16_UNORM, 2, 1},
};

// Null for a format without a row, which CreateD3D9LayerTexture turns into an invalid call.
const TexelSize* FindTexelSize(DXGI_FORMAT format)
{
    for (const TexelSize& size : kTexelSizes)
        if (size.format == format)
            return &size;
    return nullptr;
}

// Halves per level, rounds down and stops at 1: an extent of 10 gives 10, 5, 2, 1 and then 1
// again. The stop matters for textures that are not square, whose short side runs out before the
// long one.
UINT LevelExtent(UINT extent, UINT mip)
{
    return std::max(1u, extent >> mip);
}

// Counts the halvings of the largest extent down to 1, plus the first level. A 256x64 texture has
// 9 levels, and an extent of 5 gives 3 (5, 2, 1).
UINT FullChain(UINT width, UINT height, UINT depth)
{
    UINT levels = 1;
    for (UINT largest = std::max({width, height, depth}); largest > 1; largest >>= 1)
        ++levels;
    return levels;
}

// Keeps a default-pool resource on the home's list while it lives.
class PoolEntry
{
public:
    // The list gets a plain pointer without a reference, so being listed does not keep a resource
    // alive. For other pools m_Resource stays null and the entry only holds the home.
    PoolEntry(std::shared_ptr<D3D9LayerHome> home, IUnknown* resource, D3DPOOL pool)
        : m_Home(std::move(home)), m_Resource(pool == D3DPOOL_DEFAULT ? resource : nullptr)
    {
        if (m_Resource != nullptr)
            m_Home->defaultResources.push_back(m_Resource);
    }
    // Takes the pointer off the list again, so that the list holds no resource that has been
    // destroyed.
    ~PoolEntry()
    {
        if (m_Resource != nullptr)
            std::erase(m_Home->defaultResources, m_Resource);
    }
    PoolEntry(const PoolEntry&) = delete;
    PoolEntry& operator=(const PoolEntry&) = delete;
    D3D9LayerHome& Home() const { return *m_Home; }

private:
    // Shared ownership keeps the home, and with it the list the destructor edits, alive until the
    // last resource is gone.
    std::shared_ptr<D3D9LayerHome> m_Home;
    IUnknown* m_Resource;
};

// What a texture of any kind is: its description, the resource beneath
// (null in the system pool) and, where the CPU may lock it, one copy of each
// subresource (mip + face x levels) in Direct3D 9's layout.
struct TextureDesc
{
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    DXGI_FORMAT dxgi;
    DWORD usage;
    D3DPOOL pool;
    UINT width;
    UINT height;
    UINT depth;
    UINT levels;
    // 6 for a cube texture, else 1. It is also the array size of the 2D texture beneath.
    UINT faces;
    TexelSize size;
    // The levels beneath: the full chain of an automatically mipmapped
    // render target, whose one level Direct3D 9 shows, else `levels`.
    UINT levelsBeneath;
};

// Owns the resource beneath, its views and the memory copies, and does the locking for 2D, cube
// and volume textures alike. A 2D or cube level is treated as a box of depth 1.
class TextureStore
{
public:
    // Takes over the caller's reference to the resource without adding one, and the destructor
    // releases it. Copies are made only when the texture can be locked, and they start zeroed. The
    // lock states are made in either case.
    TextureStore(const TextureDesc& desc, ID3D11Resource* resource) : m_Desc(desc), m_Resource(resource)
    {
        if (Lockable())
        {
            m_Copies.resize(static_cast<size_t>(desc.levels) * desc.faces);
            for (UINT face = 0; face < desc.faces; ++face)
                for (UINT mip = 0; mip < desc.levels; ++mip)
                    m_Copies[Subresource(face, mip)].resize(static_cast<size_t>(SlicePitch(mip)) *
                                                            LevelExtent(desc.depth, mip));
        }
        m_Locks.assign(static_cast<size_t>(desc.levels) * desc.faces, 0);
    }
    ~TextureStore()
    {
        for (ID3D11ShaderResourceView* view : m_Views)
            if (view != nullptr)
                view->Release();
        if (m_Resource != nullptr)
            m_Resource->Release();
    }
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    const TextureDesc& Desc() const { return m_Desc; }
    ID3D11Resource* Resource() const { return m_Resource; }
    // The sampled view of the whole texture, linear or sRGB, kept once made.
    ID3D11ShaderResourceView*& View(bool sRGB) { return m_Views[sRGB ? 1 : 0]; }
    // The same numbering as Direct3D 11's own, so one index serves the copies, the locks and
    // UpdateSubresource. That holds because a texture with more levels beneath than it shows is a
    // render target, which has no copies to upload. With 4 levels, face 2 and mip 1 give 1 + 2 * 4
    // = 9.
    UINT Subresource(UINT face, UINT mip) const { return mip + face * m_Desc.levels; }

    UINT RowPitch(UINT mip) const
    {
        // Rounds up to whole blocks before multiplying by the bytes of one. BC1 at width 10 takes
        // (10 + 3) / 4 = 3 blocks, or 24 bytes; a 4-byte format at the same width takes 40.
        return (LevelExtent(m_Desc.width, mip) + m_Desc.size.block - 1) / m_Desc.size.block * m_Desc.size.bytes;
    }
    UINT SlicePitch(UINT mip) const
    {
        // Rows are counted in blocks as well: BC1 at 10x6 has 2 rows of blocks, so a slice takes 2
        // * 24 = 48 bytes.
        return RowPitch(mip) * ((LevelExtent(m_Desc.height, mip) + m_Desc.size.block - 1) / m_Desc.size.block);
    }

    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const
    {
        // Levels are checked against the shown count, so an automatically mipmapped texture
        // answers for level 0 only.
        if (desc == nullptr || level >= m_Desc.levels)
            return D3DERR_INVALIDCALL;
        *desc = {m_Desc.format,
                 D3DRTYPE_SURFACE,
                 m_Desc.usage,
                 m_Desc.pool,
                 D3DMULTISAMPLE_NONE,
                 0,
                 LevelExtent(m_Desc.width, level),
                 LevelExtent(m_Desc.height, level)};
        return S_OK;
    }

    // A box of texels (a rectangle when front and back are 0 and 1); null
    // locks the whole level. Block formats lock whole blocks.
    HRESULT Lock(UINT face, UINT mip, const D3DBOX* box, DWORD flags, D3DLOCKED_BOX* locked)
    {
        if (locked == nullptr || face >= m_Desc.faces || mip >= m_Desc.levels || !Lockable())
            return D3DERR_INVALIDCALL;
        const UINT index = Subresource(face, mip);
        // A subresource takes one lock at a time, for reading too. Other mips and faces have locks
        // of their own and may be held together.
        if (m_Locks[index] != 0)
            return D3DERR_INVALIDCALL;
        const UINT width = LevelExtent(m_Desc.width, mip);
        const UINT height = LevelExtent(m_Desc.height, mip);
        const UINT depth = LevelExtent(m_Desc.depth, mip);
        const D3DBOX whole = {0, 0, width, height, 0, depth};
        const D3DBOX& part = box != nullptr ? *box : whole;
        // Empty and inverted boxes are refused along with those that leave the level. Left and Top
        // must lie on a block edge, since the pointer can only address a whole block. Right and
        // Bottom are only bounded by the level, which lets a 2x2 mip of a block format be locked
        // whole.
        if (part.Left >= part.Right || part.Top >= part.Bottom || part.Front >= part.Back || part.Right > width ||
            part.Bottom > height || part.Back > depth || part.Left % m_Desc.size.block != 0 ||
            part.Top % m_Desc.size.block != 0)
            return D3DERR_INVALIDCALL;
        // Whole slices, then rows of blocks, then blocks. In a 64-wide BC1 level the row pitch is
        // 128, so Left 8 and Top 4 give 1 * 128 + 2 * 8 = 144.
        const size_t offset = static_cast<size_t>(part.Front) * SlicePitch(mip) +
                              static_cast<size_t>(part.Top / m_Desc.size.block) * RowPitch(mip) +
                              static_cast<size_t>(part.Left / m_Desc.size.block) * m_Desc.size.bytes;
        // The pitches are those of the full level even when only a part is locked, because the
        // pointer leads into the full copy.
        locked->RowPitch = static_cast<INT>(RowPitch(mip));
        locked->SlicePitch = static_cast<INT>(SlicePitch(mip));
        locked->pBits = m_Copies[index].data() + offset;
        // Only the read-only flag counts here. It decides whether Unlock uploads anything.
        m_Locks[index] = (flags & D3DLOCK_READONLY) != 0 ? kReadLock : kWriteLock;
        return S_OK;
    }

    // A level written through a lock goes to the device at once.
    HRESULT Unlock(UINT face, UINT mip, ID3D11DeviceContext* context)
    {
        if (face >= m_Desc.faces || mip >= m_Desc.levels)
            return D3DERR_INVALIDCALL;
        const UINT index = Subresource(face, mip);
        if (m_Locks[index] == 0)
            return D3DERR_INVALIDCALL;
        const bool written = m_Locks[index] == kWriteLock;
        // Cleared before the early returns, so read locks and system-pool textures are unlocked as
        // well.
        m_Locks[index] = 0;
        if (!written || m_Resource == nullptr)
            return S_OK;
        // The whole subresource is sent even if a small box was locked. The copy still holds the
        // texels from earlier locks, so nothing outside the box is lost.
        const std::vector<uint8_t>& copy = m_Copies[index];
        if (!SwapsRedAndBlue())
        {
            context->UpdateSubresource(m_Resource, index, nullptr, copy.data(), RowPitch(mip), SlicePitch(mip));
            return S_OK;
        }
        // Direct3D 9's 32-bit colours are BGRA; the texture beneath is RGBA.
        std::vector<uint8_t> swapped = copy;
        // Swaps bytes 0 and 2 of each texel, turning B, G, R, A into R, G, B, A. It works on a
        // second buffer because m_Copies must stay in Direct3D 9's order for the next lock.
        // UpdateSubresource has read its source by the time it returns, so the buffer may be
        // local.
        for (size_t i = 0; i + 3 < swapped.size(); i += 4)
            std::swap(swapped[i], swapped[i + 2]);
        context->UpdateSubresource(m_Resource, index, nullptr, swapped.data(), RowPitch(mip), SlicePitch(mip));
        return S_OK;
    }

private:
    static constexpr uint8_t kReadLock = 1;
    static constexpr uint8_t kWriteLock = 2;

    // Render targets and depth textures live on the device only; other
    // default-pool textures lock when made dynamic.
    bool Lockable() const
    {
        if ((m_Desc.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0)
            return false;
        return m_Desc.pool != D3DPOOL_DEFAULT || (m_Desc.usage & D3DUSAGE_DYNAMIC) != 0;
    }
    bool SwapsRedAndBlue() const { return m_Desc.format == D3DFMT_A8R8G8B8 || m_Desc.format == D3DFMT_X8R8G8B8; }

    TextureDesc m_Desc;
    ID3D11Resource* m_Resource;
    // Index 0 is the linear view and 1 the sRGB one, each null until it is filled through View().
    ID3D11ShaderResourceView* m_Views[2] = {};
    // Indexed by Subresource() and left empty when the texture cannot be locked. Pointers handed
    // out by Lock lead into these vectors, so they must not be resized after construction.
    std::vector<std::vector<uint8_t>> m_Copies;
    // One state for each shown subresource: 0 when unlocked, else kReadLock or kWriteLock.
    std::vector<uint8_t> m_Locks;
};

// The parts every texture kind shares; Interface is the kind's interface.
template <class Interface> class TextureBase : public Counted<Interface>
{
public:
    TextureBase(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner, const TextureDesc& desc,
                ID3D11Resource* resource)
        : m_Entry(home, this, desc.pool), m_Owner(owner), m_Store(desc, resource)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out,
                            {&SORVI_IID(Interface), &SORVI_IID(IDirect3DBaseTexture9), &SORVI_IID(IDirect3DResource9),
                             &SORVI_IID(IUnknown)});
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        // The reference added here belongs to the caller, who must release it.
        m_Owner->AddRef();
        *device = m_Owner;
        return S_OK;
    }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return m_Store.Desc().type; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return m_Store.Desc().levels; }
    TextureStore& Store() { return m_Store; }

protected:
    // Turns a rectangle into a box one slice deep and leaves the other checks to
    // TextureStore::Lock. On failure `locked` is left as it was.
    HRESULT LockRectOf(UINT face, UINT mip, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    {
        if (locked == nullptr)
            return D3DERR_INVALIDCALL;
        D3DBOX box = {};
        if (rect != nullptr)
        {
            // Must come before the casts to UINT, which would turn -1 into 4294967295.
            if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0)
                return D3DERR_INVALIDCALL;
            box = {static_cast<UINT>(rect->left),
                   static_cast<UINT>(rect->top),
                   static_cast<UINT>(rect->right),
                   static_cast<UINT>(rect->bottom),
                   0,
                   1};
        }
        D3DLOCKED_BOX lockedBox = {};
        const HRESULT result = m_Store.Lock(face, mip, rect != nullptr ? &box : nullptr, flags, &lockedBox);
        if (SUCCEEDED(result))
            *locked = {lockedBox.RowPitch, lockedBox.pBits};
        return result;
    }
    HRESULT UnlockOf(UINT face, UINT mip) { return m_Store.Unlock(face, mip, m_Entry.Home().context); }
    // Makes a surface for one level of a render target or depth texture; other textures are
    // refused, and `surface` is then null. The cast to ID3D11Texture2D holds because creation
    // refuses volumes with either usage. The last value passed on is true when the chain beneath
    // is longer than the one shown, as automatic mips make it.
    HRESULT SurfaceOf(UINT face, UINT mip, IDirect3DSurface9** surface)
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        const TextureDesc& desc = m_Store.Desc();
        D3DSURFACE_DESC level = {};
        if (face >= desc.faces || FAILED(m_Store.LevelDesc(mip, &level)) ||
            (desc.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0)
            return D3DERR_INVALIDCALL;
        *surface =
            m_Entry.Home().MakeLevelSurface(m_Owner, level, static_cast<ID3D11Texture2D*>(m_Store.Resource()),
                                            {mip, face, desc.levelsBeneath, this, desc.levelsBeneath > desc.levels});
        return S_OK;
    }

private:
    // Declared before m_Store and so destroyed after it: the views and the resource are released
    // while the home is still held.
    PoolEntry m_Entry;
    // Kept without a reference, so the texture does not keep its device alive. The device must
    // still exist when GetDevice or SurfaceOf uses it.
    IDirect3DDevice9* m_Owner;
    TextureStore m_Store;
};

// A 2D texture has a single face, so face 0 goes to each shared method.
class Texture9 final : public TextureBase<IDirect3DTexture9>
{
public:
    using TextureBase::TextureBase;
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        return Store().LevelDesc(level, desc);
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        return SurfaceOf(0, level, surface);
    }
    HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        return LockRectOf(0, level, locked, rect, flags);
    }
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override { return UnlockOf(0, level); }
};

// The face value is used directly as the array slice, since both APIs order the faces +X, -X, +Y,
// -Y, +Z, -Z. The store refuses a face past the sixth.
class CubeTexture9 final : public TextureBase<IDirect3DCubeTexture9>
{
public:
    using TextureBase::TextureBase;
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        return Store().LevelDesc(level, desc);
    }
    HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override
    {
        return SurfaceOf(face, level, surface);
    }
    HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                       DWORD flags) override
    {
        return LockRectOf(face, level, locked, rect, flags);
    }
    HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return UnlockOf(face, level); }
};

// Passes its boxes straight to the store, without the rectangle step of the other two kinds, and
// fills its own level description because that one carries a depth.
class VolumeTexture9 final : public TextureBase<IDirect3DVolumeTexture9>
{
public:
    using TextureBase::TextureBase;
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override
    {
        const TextureDesc& texture = Store().Desc();
        if (desc == nullptr || level >= texture.levels)
            return D3DERR_INVALIDCALL;
        *desc = {texture.format,
                 D3DRTYPE_VOLUME,
                 texture.usage,
                 texture.pool,
                 LevelExtent(texture.width, level),
                 LevelExtent(texture.height, level),
                 LevelExtent(texture.depth, level)};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override
    {
        return Store().Lock(0, level, box, flags, locked);
    }
    HRESULT STDMETHODCALLTYPE UnlockBox(UINT level) override { return UnlockOf(0, level); }
};

// A vertex or index buffer: a copy in memory the locks hand out, written to
// the buffer beneath on Unlock. Dynamic buffers are renamed beneath on a
// discarding lock and written in place, range by range, on a
// non-overwriting one.
template <class Interface, class Desc> class Buffer9 final : public Counted<Interface>
{
public:
    // Takes over the reference to the buffer beneath, which is null for the system pool. The
    // memory copy starts zeroed at its full size.
    Buffer9(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner, const Desc& desc, ID3D11Buffer* buffer)
        : m_Entry(home, this, desc.Pool), m_Owner(owner), m_Desc(desc), m_Buffer(buffer), m_Bytes(desc.Size)
    {
    }
    ~Buffer9() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out, {&SORVI_IID(Interface), &SORVI_IID(IDirect3DResource9), &SORVI_IID(IUnknown)});
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        m_Owner->AddRef();
        *device = m_Owner;
        return S_OK;
    }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return m_Desc.Type; }
    HRESULT STDMETHODCALLTYPE GetDesc(Desc* desc) override
    {
        if (desc == nullptr)
            return D3DERR_INVALIDCALL;
        *desc = m_Desc;
        return S_OK;
    }
    // A size of 0 locks from the offset to the end.
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        // The offset is checked first so that the subtraction below cannot wrap. An offset equal
        // to the size passes and, with a size of 0, gives an empty lock.
        if (data == nullptr || m_Locked || offset > m_Desc.Size)
            return D3DERR_INVALIDCALL;
        const UINT length = size == 0 ? m_Desc.Size - offset : size;
        // Compares with what is left instead of adding offset and size, a sum that could overflow.
        // In a 100-byte buffer, offset 80 with size 0 locks 20 bytes, and with size 30 it is
        // refused.
        if (length > m_Desc.Size - offset)
            return D3DERR_INVALIDCALL;
        m_Locked = true;
        m_LockOffset = offset;
        m_LockLength = length;
        // Kept because the flags take effect in Unlock. The pointer handed out leads into the same
        // memory copy whatever they are, so earlier contents stay readable even under a discarding
        // lock.
        m_LockFlags = flags;
        *data = m_Bytes.data() + offset;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock() override
    {
        if (!m_Locked)
            return D3DERR_INVALIDCALL;
        // The lock ends here, whatever becomes of the upload below.
        m_Locked = false;
        if (m_Buffer == nullptr || (m_LockFlags & D3DLOCK_READONLY) != 0)
            return S_OK;
        ID3D11DeviceContext* context = m_Entry.Home().context;
        if ((m_Desc.Usage & D3DUSAGE_DYNAMIC) == 0)
        {
            // The layer beneath updates whole buffers only.
            context->UpdateSubresource(m_Buffer, 0, nullptr, m_Bytes.data(), 0, 0);
            return S_OK;
        }
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Writing in place sends only the locked range, so the storage must already hold the rest.
        // m_Renamed says that a full copy has gone in once. Until then, or if this Map fails, the
        // discarding branch runs instead. Any dynamic write lock without D3DLOCK_NOOVERWRITE takes
        // that branch too.
        if ((m_LockFlags & D3DLOCK_NOOVERWRITE) != 0 && m_Renamed &&
            SUCCEEDED(context->Map(m_Buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped)))
        {
            memcpy(static_cast<uint8_t*>(mapped.pData) + m_LockOffset, m_Bytes.data() + m_LockOffset, m_LockLength);
        }
        else if (SUCCEEDED(context->Map(m_Buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        {
            // Fresh storage holds nothing: the whole copy goes in.
            memcpy(mapped.pData, m_Bytes.data(), m_Bytes.size());
            m_Renamed = true;
        }
        else
            return D3DERR_INVALIDCALL;
        context->Unmap(m_Buffer, 0);
        return S_OK;
    }
    // Lends the pointer without adding a reference.
    ID3D11Buffer* Buffer() const { return m_Buffer; }

private:
    PoolEntry m_Entry;
    IDirect3DDevice9* m_Owner;
    Desc m_Desc;
    ID3D11Buffer* m_Buffer;
    std::vector<uint8_t> m_Bytes;
    bool m_Locked = false;
    // Set by the first successful discarding Map and not cleared after that.
    bool m_Renamed = false;
    UINT m_LockOffset = 0;
    UINT m_LockLength = 0;
    DWORD m_LockFlags = 0;
};

using VertexBuffer9 = Buffer9<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer9 = Buffer9<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class Declaration9 final : public Counted<IDirect3DVertexDeclaration9>
{
public:
    explicit Declaration9(std::vector<D3DVERTEXELEMENT9> elements) : m_Elements(std::move(elements)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3DVertexDeclaration9), &SORVI_IID(IUnknown)});
    }
    // The count includes the closing element. It is only written, not read as a capacity, so a
    // caller first asks with null elements and then passes room for that many.
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        if (count == nullptr)
            return D3DERR_INVALIDCALL;
        *count = static_cast<UINT>(m_Elements.size());
        if (elements != nullptr)
            std::copy(m_Elements.begin(), m_Elements.end(), elements);
        return S_OK;
    }

private:
    // With the closing element.
    std::vector<D3DVERTEXELEMENT9> m_Elements;
};

// What a texture asks of the format table for its usage.
UINT NeededFormatFlags(DWORD usage)
{
    // Depth is tested first and wins if both usages are set. The caller requires all the returned
    // flags, so a target's format must be usable as a texture too.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        return kD3D9FormatDepth | kD3D9FormatTexture;
    if ((usage & D3DUSAGE_RENDERTARGET) != 0)
        return kD3D9FormatColor | kD3D9FormatTexture;
    return kD3D9FormatTexture;
}

HRESULT MakeTextureBeneath(ID3D11Device* device, const TextureDesc& desc, ID3D11Resource** resource)
{
    *resource = nullptr;
    // Success with a null resource is the normal outcome here; the store and the getters treat
    // null as memory only.
    if (desc.pool == D3DPOOL_SYSTEMMEM)
        return S_OK;
    UINT bind = D3D11_BIND_SHADER_RESOURCE;
    if ((desc.usage & D3DUSAGE_RENDERTARGET) != 0)
        bind |= D3D11_BIND_RENDER_TARGET;
    // Assigned, not added: a depth texture is made with the depth bind alone.
    if ((desc.usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        bind = D3D11_BIND_DEPTH_STENCIL;
    HRESULT result = S_OK;
    if (desc.type == D3DRTYPE_VOLUMETEXTURE)
    {
        const D3D11_TEXTURE3D_DESC volume = {
            desc.width, desc.height, desc.depth, desc.levelsBeneath, desc.dxgi, D3D11_USAGE_DEFAULT, bind, 0, 0};
        ID3D11Texture3D* made = nullptr;
        result = device->CreateTexture3D(&volume, nullptr, &made);
        *resource = made;
    }
    else
    {
        const bool cube = desc.type == D3DRTYPE_CUBETEXTURE;
        // Longer beneath than shown means automatic mips. Direct3D 11 allows the mip flag only
        // with both the render-target and shader-resource binds, and the caller admits automatic
        // mips for render targets only.
        const UINT misc = (cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u) |
                          (desc.levelsBeneath > desc.levels ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0u);
        const D3D11_TEXTURE2D_DESC planar = {desc.width, desc.height, desc.levelsBeneath,  desc.faces,
                                             desc.dxgi,  {1, 0},      D3D11_USAGE_DEFAULT, bind,
                                             0,          misc};
        ID3D11Texture2D* made = nullptr;
        result = device->CreateTexture2D(&planar, nullptr, &made);
        *resource = made;
    }
    // Any failure of the device is reported as running out of video memory.
    return FAILED(result) ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
}
} // namespace

HRESULT CreateD3D9LayerTexture(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner,
                               D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, IUnknown** texture)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
    // Stays null both for an unknown format and for one without a known size. The check below
    // tests it before reading the entry's flags, and that order keeps a null entry from being
    // read.
    const TexelSize* size = entry != nullptr ? FindTexelSize(entry->dxgi) : nullptr;
    const bool renders = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // Automatic mips are made of the colour a render target is given.
    const bool autoMips = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    if (autoMips && ((usage & D3DUSAGE_RENDERTARGET) == 0 || type == D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_INVALIDCALL;
    // Render targets and depth live in the default pool, and not in volumes.
    if (width == 0 || height == 0 || depth == 0 || size == nullptr ||
        (entry->flags & NeededFormatFlags(usage)) != NeededFormatFlags(usage) || pool == D3DPOOL_SCRATCH ||
        (renders && (pool != D3DPOOL_DEFAULT || type == D3DRTYPE_VOLUMETEXTURE)) ||
        (size->block > 1 && type == D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_INVALIDCALL;
    const UINT chain = FullChain(width, height, depth);
    // A count of 0 asks for the full chain and a larger one is cut to it: for 256x256, both 0 and
    // 20 give 9. Automatic mips ignore the count, showing 1 level with 9 beneath.
    const UINT shown = autoMips ? 1u : (levels == 0 ? chain : std::min(levels, chain));
    const TextureDesc desc = {type,
                              format,
                              entry->Storage(),
                              usage,
                              pool,
                              width,
                              height,
                              depth,
                              shown,
                              type == D3DRTYPE_CUBETEXTURE ? 6u : 1u,
                              *size,
                              autoMips ? chain : shown};
    ID3D11Resource* resource = nullptr;
    const HRESULT result = MakeTextureBeneath(home->device, desc, &resource);
    if (FAILED(result))
        return result;
    // The wrapper takes over the resource. Its class must match `type`, because StoreOf picks its
    // cast from what GetType returns.
    if (type == D3DRTYPE_TEXTURE)
        *texture = static_cast<IDirect3DTexture9*>(new Texture9(home, owner, desc, resource));
    else if (type == D3DRTYPE_CUBETEXTURE)
        *texture = static_cast<IDirect3DCubeTexture9*>(new CubeTexture9(home, owner, desc, resource));
    else
        *texture = static_cast<IDirect3DVolumeTexture9*>(new VolumeTexture9(home, owner, desc, resource));
    return S_OK;
}

HRESULT CreateD3D9LayerBuffer(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner, bool index,
                              UINT length, DWORD usage, DWORD formatOrFVF, D3DPOOL pool, IUnknown** buffer)
{
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // `formatOrFVF` is checked only for index buffers, where it is the index format. For vertex
    // buffers it is kept as the FVF in the description.
    if (length == 0 || pool == D3DPOOL_SCRATCH ||
        (index && formatOrFVF != D3DFMT_INDEX16 && formatOrFVF != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    ID3D11Buffer* beneath = nullptr;
    if (pool != D3DPOOL_SYSTEMMEM)
    {
        // This must agree with Buffer9::Unlock, which reads the same flag: dynamic buffers are
        // mapped, which needs CPU write access, and the others go through UpdateSubresource, which
        // Direct3D 11 does not allow on dynamic ones.
        const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
        const D3D11_BUFFER_DESC desc = {length,
                                        dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT,
                                        index ? static_cast<UINT>(D3D11_BIND_INDEX_BUFFER)
                                              : static_cast<UINT>(D3D11_BIND_VERTEX_BUFFER),
                                        dynamic ? static_cast<UINT>(D3D11_CPU_ACCESS_WRITE) : 0u,
                                        0,
                                        0};
        if (FAILED(home->device->CreateBuffer(&desc, nullptr, &beneath)))
            return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (index)
    {
        const D3DINDEXBUFFER_DESC desc = {static_cast<D3DFORMAT>(formatOrFVF), D3DRTYPE_INDEXBUFFER, usage, pool,
                                          length};
        *buffer = new IndexBuffer9(home, owner, desc, beneath);
    }
    else
    {
        const D3DVERTEXBUFFER_DESC desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, formatOrFVF};
        *buffer = new VertexBuffer9(home, owner, desc, beneath);
    }
    return S_OK;
}

HRESULT CreateD3D9LayerDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    if (elements == nullptr || declaration == nullptr)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    // Direct3D 9 reads at most 64 elements before the closing one.
    constexpr size_t kMostElements = 65;
    std::vector<D3DVERTEXELEMENT9> kept;
    for (size_t i = 0;; ++i)
    {
        // Tested before the element is read, so a list with no closing element stops after 65
        // reads.
        if (i == kMostElements)
            return D3DERR_INVALIDCALL;
        const D3DVERTEXELEMENT9& element = elements[i];
        kept.push_back(element);
        // The stream number alone marks the end. This comes after the push, so the closing element
        // is kept, and before the checks below, which its stream of 255 and unused type would
        // fail. Two elements and the end give a stored count of 3.
        if (element.Stream == D3DDECL_END.Stream)
            break;
        if (element.Type >= D3DDECLTYPE_UNUSED || element.Usage > D3DDECLUSAGE_SAMPLE || element.Stream >= 16)
            return D3DERR_INVALIDCALL;
    }
    *declaration = new Declaration9(std::move(kept));
    return S_OK;
}

// The casts are unchecked and rely on GetType, so the buffer must come from CreateD3D9LayerBuffer.
// The result carries no added reference, and is null for the system pool or for a resource that is
// not a buffer.
ID3D11Buffer* GetD3D9LayerBuffer(IDirect3DResource9* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetType() == D3DRTYPE_VERTEXBUFFER)
        return static_cast<VertexBuffer9*>(static_cast<IDirect3DVertexBuffer9*>(buffer))->Buffer();
    if (buffer->GetType() == D3DRTYPE_INDEXBUFFER)
        return static_cast<IndexBuffer9*>(static_cast<IDirect3DIndexBuffer9*>(buffer))->Buffer();
    return nullptr;
}

namespace
{
// Goes through the exact interface to reach the class that implements it. The store is part of the
// texture, so the pointer is good only while the texture lives.
TextureStore* StoreOf(IDirect3DBaseTexture9* texture)
{
    if (texture == nullptr)
        return nullptr;
    switch (texture->GetType())
    {
    case D3DRTYPE_TEXTURE:
        return &static_cast<Texture9*>(static_cast<IDirect3DTexture9*>(texture))->Store();
    case D3DRTYPE_CUBETEXTURE:
        return &static_cast<CubeTexture9*>(static_cast<IDirect3DCubeTexture9*>(texture))->Store();
    case D3DRTYPE_VOLUMETEXTURE:
        return &static_cast<VolumeTexture9*>(static_cast<IDirect3DVolumeTexture9*>(texture))->Store();
    default:
        return nullptr;
    }
}
} // namespace

ID3D11Resource* GetD3D9LayerTexture(IDirect3DBaseTexture9* texture)
{
    TextureStore* store = StoreOf(texture);
    return store != nullptr ? store->Resource() : nullptr;
}

// Returns the address of the slot so that the caller can fill it on first use; the slot itself may
// still hold null. The store releases whatever view is left there, so the slot must own a
// reference to it.
ID3D11ShaderResourceView** GetD3D9LayerTextureView(IDirect3DBaseTexture9* texture, bool sRGB)
{
    TextureStore* store = StoreOf(texture);
    return store != nullptr && store->Resource() != nullptr ? &store->View(sRGB) : nullptr;
}
