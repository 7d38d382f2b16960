#pragma once

// The Direct3D 9 layer's textures, vertex and index buffers and vertex
// declarations (included by D3D9Layer.h, whose device makes them).
//
// Pools keep Direct3D 9's meaning over the Direct3D 11 layer beneath:
// D3DPOOL_MANAGED textures and buffers keep a copy of every level in memory,
// written to the device on UnlockRect / Unlock, and survive Reset;
// D3DPOOL_DEFAULT ones live on the device only (render targets and depth
// textures, dynamic buffers) and keep Reset from running while they live;
// D3DPOOL_SYSTEMMEM ones live in memory only and are never sampled.

constexpr UINT D3DPTEXTURECAPS_MIPMAP = 0x4000;
constexpr UINT D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
constexpr UINT D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;

constexpr UINT D3DUSAGE_WRITEONLY = 0x8;
// A render target's lower levels made from its first; the texture shows one
// level. The format check answers D3DOK_NOAUTOGEN where it cannot.
constexpr UINT D3DUSAGE_AUTOGENMIPMAP = 0x400;
constexpr HRESULT D3DOK_NOAUTOGEN = static_cast<HRESULT>(0x0876086F);
constexpr UINT D3DUSAGE_DYNAMIC = 0x200;

constexpr UINT D3DLOCK_READONLY = 0x10;
constexpr UINT D3DLOCK_DISCARD = 0x2000;
constexpr UINT D3DLOCK_NOOVERWRITE = 0x1000;

enum D3DCUBEMAP_FACES : UINT
{
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

struct D3DBOX
{
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
};

struct D3DLOCKED_BOX
{
    INT RowPitch;
    INT SlicePitch;
    void* pBits;
};

struct D3DVOLUME_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
    UINT Depth;
};

struct D3DVERTEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
};

constexpr D3DFORMAT D3DFMT_INDEX16 = static_cast<D3DFORMAT>(101);
constexpr D3DFORMAT D3DFMT_INDEX32 = static_cast<D3DFORMAT>(102);

enum D3DDECLTYPE : BYTE
{
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLUSAGE : BYTE
{
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

struct D3DVERTEXELEMENT9
{
    uint16_t Stream;
    uint16_t Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};

// The element that ends a declaration.
constexpr D3DVERTEXELEMENT9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

struct IDirect3DBaseTexture9 : public IDirect3DResource9
{
    virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // A surface of one level, of textures made with D3DUSAGE_RENDERTARGET or
    // D3DUSAGE_DEPTHSTENCIL only (the others are locked through the texture).
    virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) = 0;
};

struct IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                        IDirect3DSurface9** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                               const RECT* rect, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

struct IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockBox(UINT level) = 0;
};

// D3DLOCK_DISCARD (dynamic buffers only) hands out fresh storage, leaving
// what the device may still read in place; D3DLOCK_NOOVERWRITE promises not
// to touch bytes the device reads, and keeps what was written before.
struct IDirect3DVertexBuffer9 : public IDirect3DResource9
{
    virtual HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9
{
    virtual HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DVertexDeclaration9 : public IUnknown
{
    // The elements with the closing D3DDECL_END; with null elements, only
    // their count.
    virtual HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

__CRT_UUID_DECL(IDirect3DBaseTexture9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x10)
__CRT_UUID_DECL(IDirect3DTexture9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x11)
__CRT_UUID_DECL(IDirect3DCubeTexture9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x12)
__CRT_UUID_DECL(IDirect3DVolumeTexture9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x13)
__CRT_UUID_DECL(IDirect3DVertexBuffer9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x14)
__CRT_UUID_DECL(IDirect3DIndexBuffer9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x15)
__CRT_UUID_DECL(IDirect3DVertexDeclaration9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x16)

struct ID3D11Buffer;
struct ID3D11Resource;
struct ID3D11ShaderResourceView;

// What draws bind beneath: the Direct3D 11 buffer of a vertex or index
// buffer, the texture of a 2D, cube or volume texture (null for the system
// pool).
ID3D11Buffer* GetD3D9LayerBuffer(IDirect3DResource9* buffer);
ID3D11Resource* GetD3D9LayerTexture(IDirect3DBaseTexture9* texture);
// Where the texture keeps its sampled view (linear or sRGB), which lives as
// long as the texture; null where nothing is beneath. Binding a texture
// again takes the kept view instead of making one.
ID3D11ShaderResourceView** GetD3D9LayerTextureView(IDirect3DBaseTexture9* texture, bool sRGB);
