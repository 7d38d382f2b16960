/*
 * Declares the types, constants and abstract interfaces by which a caller drives the layer.
 * Direct3DCreate9 gives an IDirect3D9, which answers what an adapter can do and makes an
 * IDirect3DDevice9 from D3DPRESENT_PARAMETERS; the device then creates resources, holds the bound
 * state, draws and presents. The interfaces derive from IUnknown, so objects live by reference
 * count, and the order of their methods fixes the virtual table that callers and implementations
 * share. The resource header is included last, where the types above are already known.
 */
#pragma once

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"
#include "Runtime/GfxDevice/d3dplatform/DXGI.h"

// Our Direct3D 9-shaped layer over the Direct3D 11-shaped one
// (d3d11/D3D11Layer.h): "d3d9.dll"'s Direct3DCreate9, the IDirect3D9 object
// (one adapter per DXGI adapter) and the IDirect3DDevice9 the Direct3D 9
// device uses, under the published names and values. Only what the device
// calls is declared. The layer keeps Direct3D 9's own rules: Reset fails
// while a D3DPOOL_DEFAULT resource lives, pixel centres sit on integers, and
// a lost device answers LOST, then NOTRESET until it is reset.

constexpr UINT D3D_SDK_VERSION = 32;

// Packs the first character into the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844. Each
// goes through unsigned char because a negative char would otherwise spread its sign over the
// higher bytes.
constexpr UINT MakeD3D9FourCC(char a, char b, char c, char d)
{
    return static_cast<UINT>(static_cast<unsigned char>(a)) | (static_cast<UINT>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<UINT>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<UINT>(static_cast<unsigned char>(d)) << 24);
}

// A value here only names a format; whether the layer can use it is for CheckDeviceFormat to say.
// Names list channels from the highest bits down, so A8R8G8B8 lies in little-endian memory as
// blue, green, red, alpha.
enum D3DFORMAT : UINT
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    // Red sits in the lowest bits here, as in A8B8G8R8; A2R10G10B10 has blue there instead. Mixing
    // up the two swaps red and blue.
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    // The F suffix marks floating-point channels, unlike the normalized integers of A16B16G16R16.
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    // Compressed in blocks of 4x4 pixels, and identified by character codes instead of small
    // numbers. A DXT1 block takes 8 bytes, one of the other two 16.
    D3DFMT_DXT1 = MakeD3D9FourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT3 = MakeD3D9FourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT5 = MakeD3D9FourCC('D', 'X', 'T', '5'),
};

// The IDirect3D9 queries that take a device type answer D3DERR_NOTAVAILABLE for anything but
// D3DDEVTYPE_HAL.
enum D3DDEVTYPE : UINT
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// CheckDeviceFormat asks for texture support for the three texture kinds; the others are judged by
// their usage alone.
enum D3DRESOURCETYPE : UINT
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// The pool decides what a reset demands: default resources must be released first, while those of
// the other pools may stay.
enum D3DPOOL : UINT
{
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// From 2 on the value is the number of samples; D3DMULTISAMPLE_NONMASKABLE is a mode and not a
// count of one. CheckDeviceMultiSampleType accepts only NONE and 4.
enum D3DMULTISAMPLE_TYPE : UINT
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

// After a discard the back buffer's contents are undefined, so a frame must not build on the one
// before. Direct3D 9 allows multisampling with this effect alone.
enum D3DSWAPEFFECT : UINT
{
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

// A timestamp is a count of ticks and needs the other two: the frequency turns it into time, and
// the disjoint query tells whether the clock held steady. With 1,000,000 ticks a second, a
// difference of 3,000 is 3 ms.
enum D3DQUERYTYPE : UINT
{
    D3DQUERYTYPE_EVENT = 8,
    D3DQUERYTYPE_OCCLUSION = 9,
    D3DQUERYTYPE_TIMESTAMP = 10,
    D3DQUERYTYPE_TIMESTAMPDISJOINT = 11,
    D3DQUERYTYPE_TIMESTAMPFREQ = 12,
};

enum D3DTEXTUREFILTERTYPE : UINT
{
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
};

// Occlusion and disjoint queries span a begin and an end; event, timestamp and frequency queries
// take the end alone.
constexpr UINT D3DISSUE_END = 0x1;
constexpr UINT D3DISSUE_BEGIN = 0x2;
// Sends queued commands to the GPU. A loop that polls GetData without it may wait for work that
// was never submitted.
constexpr UINT D3DGETDATA_FLUSH = 0x1;

constexpr UINT D3DUSAGE_RENDERTARGET = 0x1;
constexpr UINT D3DUSAGE_DEPTHSTENCIL = 0x2;
// The QUERY bits are questions for CheckDeviceFormat, not usages to create a resource with.
constexpr UINT D3DUSAGE_QUERY_SRGBREAD = 0x10000;
constexpr UINT D3DUSAGE_QUERY_SRGBWRITE = 0x40000;
constexpr UINT D3DUSAGE_QUERY_VERTEXTEXTURE = 0x100000;

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x1;
constexpr UINT D3DPRESENT_INTERVAL_TWO = 0x2;
// The top bit, hence the unsigned type. The layer's caps offer this interval and
// D3DPRESENT_INTERVAL_ONE.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr UINT D3DCLEAR_TARGET = 0x1;
constexpr UINT D3DCLEAR_ZBUFFER = 0x2;
constexpr UINT D3DCLEAR_STENCIL = 0x4;

// CreateDevice accepts these flags but does not read them, so they change nothing about the device
// made.
constexpr UINT D3DCREATE_FPU_PRESERVE = 0x2;
constexpr UINT D3DCREATE_MULTITHREADED = 0x4;
constexpr UINT D3DCREATE_PUREDEVICE = 0x10;
constexpr UINT D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr UINT D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr UINT D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr UINT D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;
// This bit and the next are restrictions, not abilities. FillD3D9LayerCaps leaves both clear,
// which is how Direct3D 9 states that textures of any size work.
constexpr UINT D3DPTEXTURECAPS_POW2 = 0x2;
constexpr UINT D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
constexpr UINT D3DPTEXTURECAPS_VOLUMEMAP = 0x2000;
constexpr UINT D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
constexpr UINT D3DPRASTERCAPS_ANISOTROPY = 0x20000;
constexpr UINT D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x02000000;
constexpr UINT D3DPRASTERCAPS_DEPTHBIAS = 0x04000000;
// Every blend factor of SrcBlendCaps and DestBlendCaps (ZERO to INVSRCCOLOR2).
constexpr UINT D3DPBLENDCAPS_ALL = 0xFFFF;
constexpr UINT D3DSTENCILCAPS_TWOSIDED = 0x100;
constexpr UINT D3DPMISCCAPS_BLENDOP = 0x800;
// Render targets bound together may differ in bits per pixel.
constexpr UINT D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS = 0x4000;
// Blending after the pixel program also works with several targets bound.
constexpr UINT D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x8000;
constexpr UINT D3DPMISCCAPS_SEPARATEALPHABLEND = 0x20000;
constexpr UINT D3DDTCAPS_FLOAT16_2 = 0x100;
constexpr UINT D3DDTCAPS_FLOAT16_4 = 0x200;

// The upper half tells the kind of program and the lower half its version: 3, 0 gives 0xFFFE0300.
// Versions compare with < and >= only within one kind.
constexpr UINT D3DVS_VERSION(UINT major, UINT minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
// As above with 0xFFFF on top: 3, 0 gives 0xFFFF0300, which is greater than any vertex version.
constexpr UINT D3DPS_VERSION(UINT major, UINT minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}

// Puts the decimal code into the low 16 bits under the failure bit and Direct3D's facility: 2156
// is 0x86C, so D3DERR_INVALIDCALL is 0x8876086C. The cast through int32_t keeps the result
// negative, and so a failure, even if HRESULT is wider than 32 bits.
#define D3D9_HRESULT(code) static_cast<HRESULT>(static_cast<int32_t>(0x88760000u | (code)))
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = D3D9_HRESULT(380);
constexpr HRESULT D3DERR_NOTAVAILABLE = D3D9_HRESULT(2154);
// Lost means wait and ask again; not reset means the device can be brought back now, by releasing
// its default resources and calling Reset.
constexpr HRESULT D3DERR_DEVICELOST = D3D9_HRESULT(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = D3D9_HRESULT(2153);
constexpr HRESULT D3DERR_INVALIDCALL = D3D9_HRESULT(2156);
constexpr HRESULT D3DERR_NOTFOUND = D3D9_HRESULT(2150);
constexpr HRESULT D3DERR_WASSTILLDRAWING = D3D9_HRESULT(540);

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    // One 64-bit number here, where the published record has a LARGE_INTEGER.
    int64_t DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

// Filled by position in ListDisplayModes, so the order of the fields matters. A RefreshRate of 0
// stands for a rate that is not known.
struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// Describes the back buffers for CreateDevice, Reset and CreateAdditionalSwapChain alike.
struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    // Must lie below the level count from CheckDeviceMultiSampleType; as that count is 1, 0 is the
    // value to use.
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    // A DXGIWindow* of our own (null: headless).
    void* hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Has a meaning only while EnableAutoDepthStencil is set.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    // For full screen only; Direct3D 9 wants 0 here in a window.
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

// The capability fields the Direct3D 9 device reads (not the full published
// record).
struct D3DCAPS9
{
    // Use this record by field name: its layout is not the published one, so the bytes of a system
    // D3DCAPS9 cannot be copied over it.
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD TextureCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxAnisotropy;
    DWORD StencilCaps;
    DWORD MaxSimultaneousTextures;
    DWORD MaxStreams;
    // Compare with a D3DVS_VERSION value, and PixelShaderVersion with a D3DPS_VERSION one; their
    // upper halves differ.
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    // The number of targets bound at once: with 4, SetRenderTarget takes indices 0 to 3.
    DWORD NumSimultaneousRTs;
    DWORD DeclTypes;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

// Pitch is the distance in bytes between rows and may exceed the pixels' own size: a row of 100
// pixels of 4 bytes fills 400 bytes, yet the next may start at 512. Row y starts at pBits + y *
// Pitch.
struct D3DLOCKED_RECT
{
    INT Pitch;
    void* pBits;
};

// Position and size are whole pixels of the render target; MinZ and MaxZ are the depths that clip
// space 0 and 1 map to.
struct D3DVIEWPORT9
{
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

// Named ahead of its definition because resources point back to the device that made them.
struct IDirect3DDevice9;

// GetDevice follows the COM rule: the device comes back with a reference that the caller must
// release, or the device outlives its owner.
struct IDirect3DResource9 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
    virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;
};

struct IDirect3DSurface9 : public IDirect3DResource9
{
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) = 0;
    // Only surfaces of D3DPOOL_SYSTEMMEM lock (read back by GetRenderTargetData).
    virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    // Ends the access LockRect gave; pBits must not be used after it.
    virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;
};

// One use runs from Issue to a GetData that returns S_OK. Issuing the query again before that
// gives up the earlier answer.
struct IDirect3DQuery9 : public IUnknown
{
    virtual D3DQUERYTYPE STDMETHODCALLTYPE GetType() = 0;
    // The bytes GetData writes for this type of query; ask for it to size the buffer.
    virtual DWORD STDMETHODCALLTYPE GetDataSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE Issue(DWORD flags) = 0;
    // S_OK with the answer, S_FALSE while the GPU has not reached it.
    virtual HRESULT STDMETHODCALLTYPE GetData(void* data, DWORD size, DWORD flags) = 0;
};

// An additional swap chain of the device (a window of its own); like a
// D3DPOOL_DEFAULT resource it keeps Reset from running while it lives.
struct IDirect3DSwapChain9 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* destination, void* window,
                                              const void* dirty, DWORD flags) = 0;
    // The surface comes with a reference. These swap chains have a single buffer, so index 0 is
    // the one to ask for.
    virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, UINT type, IDirect3DSurface9** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
};

// A type apart from the pixel one, so a program cannot be bound to the wrong stage without a cast.
struct IDirect3DVertexShader9 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
};

struct IDirect3DPixelShader9 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
};

// The render states the layer reads.
enum D3DRENDERSTATETYPE : UINT
{
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    // Direct3D 11 has no fixed alpha test, so the effect of this state, the reference and the
    // function has to come from the pixel program.
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // On a scale of 0 to 255 against an alpha of 0 to 1: 128 stands for about 0.502.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    // This state and D3DRS_DEPTHBIAS are floats passed as their bits in the DWORD: 1.0f is
    // 0x3F800000. A plain conversion would pass 1, a bias of nearly nothing.
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    // Its value "ATOC" turns alpha to coverage on, 0 off.
    D3DRS_ADAPTIVETESS_Y = 181,
    // While on, the CCW states below serve counter-clockwise triangles and the plain ones
    // clockwise triangles. The reference and both masks are shared by the two faces.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    // A colour packed as alpha, red, green, blue from the top byte down.
    D3DRS_BLENDFACTOR = 193,
    // Colour writes are encoded to sRGB (formats that have an sRGB form).
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    // While off, alpha blends with the colour's factors and operation, and the three states below
    // have no effect.
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
    // One past the highest state, so an array of this size can be indexed by the state's value.
    // The numbers have gaps, so it is not a count of states.
    D3DRS_COUNT = 210,
};

enum D3DSAMPLERSTATETYPE : UINT
{
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    // A float passed as its bits, like the depth biases.
    D3DSAMP_MIPMAPLODBIAS = 8,
    // Despite its name this is the most detailed level the sampler may use: 0 allows the full
    // size, 2 starts at a quarter of the width.
    D3DSAMP_MAXMIPLEVEL = 9,
    // Counts only with an anisotropic filter; the caps give 16 as the limit.
    D3DSAMP_MAXANISOTROPY = 10,
    // The texture is read decoded from sRGB (formats that have an sRGB form).
    D3DSAMP_SRGBTEXTURE = 11,
    // Sized for indexing by the state's value; slot 0 stays unused, as the states start at 1.
    D3DSAMP_COUNT = 12,
};

// A UINT apart from the filter enum: it goes into SetSamplerState's DWORD value, but StretchRect,
// which takes no such filter in Direct3D 9, does not accept it without a cast.
constexpr UINT D3DTEXF_ANISOTROPIC = 3;
// The vertex program's samplers follow the 16 of the pixel program.
constexpr DWORD D3DVERTEXTEXTURESAMPLER0 = 257;
// The vertex samplers are thus 257 to 260.
constexpr DWORD D3DVERTEXTEXTURESAMPLERCOUNT = 4;
// Draws count primitives, not vertices, and the type decides the conversion: 10 triangles read 30
// vertices as a list but 12 as a strip or fan; 10 lines read 20 as a list and 11 as a strip.
enum D3DPRIMITIVETYPE : UINT
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
// Names are enough for the pointers below. Passing a texture where its base type is expected needs
// the full definitions.
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DVolumeTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct D3DVERTEXELEMENT9;

// A state machine: what the Set methods bind stays until it is replaced, and a draw uses whatever
// is bound at that moment. A frame sets its targets, draws between BeginScene and EndScene, and
// then calls Present.
struct IDirect3DDevice9 : public IUnknown
{
    // Poll this after a lost device: it tells whether to keep waiting or to go on to Reset.
    virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) = 0;
    // D3DERR_INVALIDCALL while a D3DPOOL_DEFAULT resource lives.
    virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    // Its result must be checked, since this is where a device loss shows. Null rectangles mean
    // the whole surface.
    virtual HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* destination, void* window,
                                              const void* dirty) = 0;
    // The surface comes with a reference, which must be released before Reset.
    virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT index, UINT type,
                                                    IDirect3DSurface9** surface) = 0;
    // A windowed swap chain of one buffer, never multisampled.
    virtual HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                                IDirect3DSwapChain9** swapChain) = 0;
    // Textures, buffers and declarations (D3D9LayerResources.h).
    virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                    D3DPOOL pool, IDirect3DTexture9** texture, void* shared) = 0;
    // In Direct3D 9, levels of 0 asks for the whole mipmap chain, for the other texture kinds too:
    // 64x32x16 gives 7 levels, halving from 64 down to 1.
    virtual HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                          D3DFORMAT format, D3DPOOL pool,
                                                          IDirect3DVolumeTexture9** texture, void* shared) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                                                        D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                                        void* shared) = 0;
    // The length is in bytes, not vertices.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                         IDirect3DVertexBuffer9** buffer, void* shared) = 0;
    // Also in bytes: 300 indices of 16 bits need 600.
    virtual HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                        IDirect3DIndexBuffer9** buffer, void* shared) = 0;
    // The array carries no count; Direct3D 9 ends it with a closing element, and without that the
    // reader runs past its end.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                              IDirect3DVertexDeclaration9** declaration) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                         D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL lockable,
                                                         IDirect3DSurface9** surface, void* shared) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                                D3DMULTISAMPLE_TYPE samples, DWORD quality,
                                                                BOOL discard, IDirect3DSurface9** surface,
                                                                void* shared) = 0;
    // Copies without scaling or conversion: Direct3D 9 asks for a D3DPOOL_SYSTEMMEM destination of
    // the same size and format. A multisampled target must first be resolved with StretchRect.
    virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* target,
                                                          IDirect3DSurface9* destination) = 0;
    // A null rectangle means the whole surface.
    virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                                  IDirect3DSurface9* destination, const RECT* destinationRect,
                                                  D3DTEXTUREFILTERTYPE filter) = 0;
    // With D3DPOOL_SYSTEMMEM this makes the lockable surface that GetRenderTargetData fills.
    virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                                  D3DPOOL pool, IDirect3DSurface9** surface,
                                                                  void* shared) = 0;
    // In Direct3D 9 null empties a slot other than 0, and setting target 0 resets the viewport to
    // its full size, so a viewport of one's own is set afterwards.
    virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    // The caller releases the surface it gets.
    virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
    // A count of 0 with null rects clears the whole viewport. The flags choose which of the three
    // values are used.
    virtual HRESULT STDMETHODCALLTYPE Clear(DWORD count, const void* rects, DWORD flags, DWORD color, float z,
                                            DWORD stencil) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) = 0;
    // In Direct3D 9 a null query pointer only asks whether the type is supported.
    virtual HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;
    // A shader model 2.0/3.0 token stream, read up to its end token;
    // D3DERR_INVALIDCALL for one the layer cannot translate.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    // Start and count are in registers of four floats: a 4x4 matrix is a count of 4 and 16 floats
    // of data.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
    // Four ints to a register, as with floats.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) = 0;
    // One BOOL to a register, unlike the two above.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // Samplers 0-15 of pixel programs, D3DVERTEXTEXTURESAMPLER0 + 0-3 of vertex programs.
    virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    // Geometry, textures and draws (D3D9LayerDraws.h). The bindings hold
    // references; Reset lets go of them.
    virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                                      UINT stride) = 0;
    // Used by DrawIndexedPrimitive; the other draws read vertices in order.
    virtual HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // The base is added to each index after it is read and may be negative: index 5 with a base of
    // 100 reads vertex 105. Its minIndex and vertexCount describe the range of indices used,
    // before the base is added.
    virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                                           UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;
    // Vertices from memory, through a dynamic buffer of the layer's; stream 0
    // is unbound afterwards, as Direct3D 9 leaves it.
    virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                                      UINT stride) = 0;
};

// The starting point: ordinals run from 0 to GetAdapterCount() - 1, and the Check methods are
// asked before CreateDevice.
struct IDirect3D9 : public IUnknown
{
    virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                           D3DADAPTER_IDENTIFIER9* identifier) = 0;
    // Gives the bound for EnumAdapterModes' mode index under the same format.
    virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                                       D3DDISPLAYMODE* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                                      D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // Can return D3DOK_NOAUTOGEN, a success that still withholds automatic mipmaps.
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                        DWORD usage, D3DRESOURCETYPE resourceType,
                                                        D3DFORMAT format) = 0;
    // The quality pointer may be null when only support is of interest.
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                                 BOOL windowed, D3DMULTISAMPLE_TYPE samples,
                                                                 DWORD* qualityLevels) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                             D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD flags,
                                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// Identifiers of our own for the interfaces above.
__CRT_UUID_DECL(IDirect3D9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x01)
__CRT_UUID_DECL(IDirect3DDevice9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x02)
__CRT_UUID_DECL(IDirect3DResource9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x03)
__CRT_UUID_DECL(IDirect3DSurface9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x04)
__CRT_UUID_DECL(IDirect3DQuery9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x05)
__CRT_UUID_DECL(IDirect3DSwapChain9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x06)
__CRT_UUID_DECL(IDirect3DVertexShader9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x40)
__CRT_UUID_DECL(IDirect3DPixelShader9, 0x5d1e0a09, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x90, 0x41)

// "d3d9.dll"'s entry point: null for any SDK version but D3D_SDK_VERSION,
// or when the Direct3D 11 layer beneath is not loaded.
IDirect3D9* STDMETHODCALLTYPE Direct3DCreate9(UINT sdkVersion);
// Taken from the declaration itself, so the pointer type follows its signature and calling
// convention.
typedef decltype(&Direct3DCreate9) PFN_DIRECT3D_CREATE9_ENTRY;

// Tests script a device loss: the next Present answers D3DERR_DEVICELOST,
// TestCooperativeLevel then answers D3DERR_DEVICELOST once and
// D3DERR_DEVICENOTRESET until a Reset succeeds.
void LoseD3D9Device(IDirect3DDevice9* device);
// Binds the device's programs, constants and states and uploads its written
// constants, as its draws do; the count of shader model 4.0 programs it has
// translated and of the state objects it has made.
HRESULT ApplyD3D9DrawState(IDirect3DDevice9* device);
size_t CountD3D9TranslatedPrograms(IDirect3DDevice9* device);
size_t CountD3D9StateObjects(IDirect3DDevice9* device);
// The D3D11 viewport a Direct3D 9 viewport becomes: shifted half a pixel
// right and down, so pixel centres sit on integers as Direct3D 9 places them.
struct D3D9ShiftedViewport
{
    // Floats, because the shift leaves whole pixels: a viewport at 0, 0 starts at 0.5, 0.5.
    float x;
    float y;
    float width;
    float height;
};
// Depth range is not part of the result; MinZ and MaxZ have to be taken from the original
// viewport.
D3D9ShiftedViewport ShiftD3D9Viewport(const D3DVIEWPORT9& viewport);

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerResources.h"
