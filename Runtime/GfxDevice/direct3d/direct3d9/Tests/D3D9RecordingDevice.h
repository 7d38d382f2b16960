/*
 * Lets tests run the Direct3D 9 device without drawing and read what it sent as one string. The
 * recording device appends an entry for each call it tracks, and the buffers it creates write
 * their locks to the same log, so the order across shaders, buffers and draws is kept. The
 * described surface is separate and offers 16-bit texels that a test can fill or inspect.
 * ScopedD3D9NativeDevice puts a test's device in the module's slot; it does not own that device,
 * which has to outlive its use there.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

// A native device that draws nothing and writes down, as text, the calls the
// Direct3D 9 device makes on its shaders, constants and states.
class D3D9RecordingDevice : public IDirect3DDevice9
{
public:
    // Only ever grows here; a test interested in one step clears it just before that step.
    std::string log;
    // Returned whole by GetDeviceCaps. All zero at first, so a test fills in what the code under
    // test looks at before that code asks.
    D3DCAPS9 caps = {};

    // An object of ours that answers no interface and goes at its first
    // release.
    template <class... Interfaces> struct Owned : Interfaces...
    {
        // Release deletes through this type, so the destructor must be virtual for a derived
        // Buffer to free its bytes.
        virtual ~Owned() = default;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Does not count, so an added reference does not lengthen the object's life: each object
        // needs exactly one owner and one Release.
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            delete this;
            return 0;
        }
        HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    };
    // A shader of our own, identified by its first token.
    struct Shader final : Owned<IDirect3DVertexShader9, IDirect3DPixelShader9>
    {
        // Receives code[1], the word after the version token, so a test can number its shaders: a
        // vertex shader made with 7 there is logged as "VS 7" when set.
        explicit Shader(DWORD t) : token(t) {}
        DWORD token;
    };

    // The semicolon ends an entry rather than separating two, so the last one has it too: after a
    // single Unlock the log is "Unlock;".
    void Add(const std::string& text) { log += text + ";"; }
    // One constant upload: its file, first register, count and values.
    HRESULT Record(const char* file, UINT start, UINT count, const std::string& values)
    {
        // The count is in registers, not values: one float register at 4 holding 1, 0, 0, 1 is
        // logged as "VSF 4,1 1 0 0 1;".
        Add(std::string(file) + " " + std::to_string(start) + "," + std::to_string(count) + " " + values);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Deletes nothing: the device's lifetime is the test's affair, whatever the code under test
    // releases.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* out) override
    {
        *out = caps;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, void*, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, UINT, UINT, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override
    {
        return E_NOTIMPL;
    }
    // Fails without touching the out pointer or the log, as the other texture creators do, so a
    // caller has to go by the result.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                                            void*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                  IDirect3DVolumeTexture9**, void*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**,
                                                void*) override
    {
        return E_NOTIMPL;
    }
    // A buffer of bytes that writes down its locks; `refuseBuffers` makes
    // creation fail.
    template <class Interface, class Desc> struct Buffer final : Owned<Interface>
    {
        // Keeps a reference to the device for logging, so a buffer must not be locked or unlocked
        // once the device is gone. The bytes start at zero.
        Buffer(D3D9RecordingDevice& device, UINT size) : owner(device), bytes(size) {}
        D3D9RecordingDevice& owner;
        std::vector<uint8_t> bytes;
        D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
        HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override
        {
            // Flags are printed in decimal, so D3DLOCK_DISCARD, 0x2000, shows as 8192. The pointer
            // leads straight into bytes, which keep their contents from lock to lock whatever the
            // flags, and the offset must lie within the buffer's size.
            owner.Add("Lock " + std::to_string(offset) + "," + std::to_string(size) + "," + std::to_string(flags));
            *data = bytes.data() + offset;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Unlock() override
        {
            owner.Add("Unlock");
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetDesc(Desc*) override { return E_NOTIMPL; }
    };
    using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
    using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;
    // Covers vertex and index buffers alike: creation then returns D3DERR_OUTOFVIDEOMEMORY with a
    // null buffer.
    bool refuseBuffers = false;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** buffer, void*) override
    {
        // Logged before the refusal is considered, so failed attempts appear as well.
        Add("VB " + std::to_string(size) + "," + std::to_string(usage) + "," + std::to_string(fvf) + "," +
            std::to_string(pool));
        *buffer = refuseBuffers ? nullptr : new VertexBuffer(*this, size);
        return refuseBuffers ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DIndexBuffer9** buffer, void*) override
    {
        // Enumerations appear as numbers: 64 bytes, write-only usage 8, D3DFMT_INDEX16 as 101 and
        // the default pool 0 give "IB 64,8,101,0".
        Add("IB " + std::to_string(size) + "," + std::to_string(usage) + "," + std::to_string(format) + "," +
            std::to_string(pool));
        *buffer = refuseBuffers ? nullptr : new IndexBuffer(*this, size);
        return refuseBuffers ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                 IDirect3DSurface9**, void*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                        IDirect3DSurface9**, void*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                                          D3DTEXTUREFILTERTYPE) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**,
                                                          void*) override
    {
        return E_NOTIMPL;
    }
    // Target, depth surface and scene calls succeed without an entry, so expected logs do not
    // mention them.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD, IDirect3DSurface9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginScene() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndScene() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clear(DWORD, const void*, DWORD flags, DWORD, float, DWORD) override
    {
        // Only the flags are kept: target and depth together are 1 | 2, logged as "Clear 3".
        // Colour, depth, stencil and rectangles are left out.
        Add("Clear " + std::to_string(flags));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* v) override
    {
        // The viewport's depth range is not written down, so a change of MinZ or MaxZ alone
        // repeats the same entry.
        Add("VP " + std::to_string(v->X) + "," + std::to_string(v->Y) + "," + std::to_string(v->Width) + "," +
            std::to_string(v->Height));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return E_NOTIMPL; }
    // Token streams that do not start with a version token are refused.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override
    {
        *shader = code[0] == 0xFFFE0300u ? new Shader(code[1]) : nullptr;
        // Only the shader model 3.0 vertex token is accepted; other versions and pixel shader code
        // give a null shader. An accepted stream needs at least two words, since code[1] is read.
        return *shader != nullptr ? S_OK : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        // The downcast relies on the shader having come from this device's own creators.
        Add("VS " + std::string(shader != nullptr ? std::to_string(static_cast<Shader*>(shader)->token) : "null"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return Record("VSF", start, count, Floats(data, count));
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) override
    {
        return Record("VSI", start, count, Ints(data, count * 4));
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override
    {
        return Record("VSB", start, count, Ints(data, count));
    }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) override
    {
        *shader = code[0] == 0xFFFF0300u ? new Shader(code[1]) : nullptr;
        // The pixel counterpart, with its own version token, so vertex code passed here is
        // refused.
        return *shader != nullptr ? S_OK : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        // IDirect3DPixelShader9 is the second base of Shader, so static_cast has to shift the
        // pointer to reach the whole object; a reinterpret_cast would read the token from the
        // wrong place.
        Add("PS " + std::string(shader != nullptr ? std::to_string(static_cast<Shader*>(shader)->token) : "null"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return Record("PSF", start, count, Floats(data, count));
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) override
    {
        return Record("PSI", start, count, Ints(data, count * 4));
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override
    {
        return Record("PSB", start, count, Ints(data, count));
    }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // Written on each call, even when the value is unchanged, so a test can see whether the
        // caller filters repeats. D3DRS_ZENABLE is 7, so turning it on gives "RS 7=1"; states that
        // carry a float show its bit pattern as an integer.
        Add("RS " + std::to_string(state) + "=" + std::to_string(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    // Sampler states are written down only when asked for.
    bool recordSamplers = false;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        // Setting the magnification filter, type 5, to linear, 2, on sampler 0 gives "SS 0,5=2".
        // With the flag off the call still succeeds.
        if (recordSamplers)
            Add("SS " + std::to_string(sampler) + "," + std::to_string(type) + "=" + std::to_string(value));
        return S_OK;
    }
    // Buffers and textures are named by their addresses' order of first use.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                              UINT stride) override
    {
        // One numbering serves buffers, declarations and textures together: if this buffer is the
        // first object seen and an index buffer the second, they are #0 and #1, and a texture set
        // next is #2.
        Add("SSrc " + std::to_string(stream) + "," + Name(buffer) + "," + std::to_string(offset) + "," +
            std::to_string(stride));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) override
    {
        Add("Idx " + Name(buffer));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        Add("Decl " + Name(declaration));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override
    {
        Add("SetTex " + std::to_string(sampler) + "," + Name(texture));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        // The last number counts primitives, not vertices: "Draw 4,0,2" is a triangle list of two
        // triangles, or six vertices.
        Add("Draw " + std::to_string(type) + "," + std::to_string(start) + "," + std::to_string(count));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices,
                                                   UINT startIndex, UINT count) override
    {
        // Order: type, base vertex, lowest index, vertex count, first index, primitive count. A
        // cube of 24 vertices and 12 triangles is "DrawIdx 4,0,0,24,0,12".
        Add("DrawIdx " + std::to_string(type) + "," + std::to_string(base) + "," + std::to_string(minIndex) + "," +
            std::to_string(vertices) + "," + std::to_string(startIndex) + "," + std::to_string(count));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void*, UINT stride) override
    {
        // The vertex data itself is not logged, only its stride.
        Add("DrawUP " + std::to_string(type) + "," + std::to_string(count) + "," + std::to_string(stride));
        return S_OK;
    }
    // "null", or "#n" for the n-th distinct object seen.
    std::string Name(const void* object)
    {
        // Null takes no number, so unbinding something does not shift the names of later objects.
        if (object == nullptr)
            return "null";
        // Objects are told apart by address alone, so one created where a released one stood
        // inherits its number.
        for (size_t i = 0; i < m_Seen.size(); ++i)
            if (m_Seen[i] == object)
                return "#" + std::to_string(i);
        m_Seen.push_back(object);
        return "#" + std::to_string(m_Seen.size() - 1);
    }

private:
    std::vector<const void*> m_Seen;
    static std::string Floats(const float* data, UINT count)
    {
        std::string out;
        // The count is in registers of four floats, so two registers print eight values.
        for (UINT i = 0; i < count * 4; ++i)
        {
            // %g keeps six significant digits: 1/3 prints as 0.333333, and values that differ only
            // beyond that look equal in the log. The longest results, such as -1.17549e-38 with
            // its leading space, fit well within 32 characters.
            char text[32];
            // Negative zeros print as zeros.
            snprintf(text, sizeof(text), "%s%g", i == 0 ? "" : " ", data[i] + 0.0f);
            out += text;
        }
        return out;
    }
    // Takes a number of values where Floats takes registers, so callers multiply by four for
    // integer constants and pass the count as it is for booleans, which have one value per
    // register.
    static std::string Ints(const int* data, UINT count)
    {
        std::string out;
        for (UINT i = 0; i < count; ++i)
            out += (i == 0 ? "" : " ") + std::to_string(data[i]);
        return out;
    }
};

// A surface that describes itself and locks 16-bit texels of its own
// (width x height words, rows from the top).
struct D3D9DescribedSurface final : IDirect3DSurface9
{
    // The words start at zero and take two bytes per texel whatever the format says. The cast
    // comes before the multiplication, so the product is formed in size_t.
    explicit D3D9DescribedSurface(D3DFORMAT format, UINT width = 16, UINT height = 16)
        : words(static_cast<size_t>(width) * height)
    {
        desc.Format = format;
        desc.Width = width;
        desc.Height = height;
    }
    D3DSURFACE_DESC desc = {};
    std::vector<uint16_t> words;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Fixed counts that never free the surface; the test that made it keeps ownership.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* out) override
    {
        *out = desc;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override
    {
        // The pitch is in bytes, so the default width of 16 gives 32.
        locked->Pitch = static_cast<INT>(desc.Width * 2);
        // The offset is in words, not bytes: a rectangle with left 3 and top 2 on a surface 16
        // wide starts at 2 * 16 + 3 = 35. Right and bottom are not used, so the caller has to keep
        // within its rectangle.
        locked->pBits = words.data() + (rect != nullptr ? rect->top * desc.Width + rect->left : 0);
        return S_OK;
    }
    // Nothing to copy back, since LockRect hands out the words themselves and writes are visible
    // at once.
    HRESULT STDMETHODCALLTYPE UnlockRect() override { return S_OK; }
};

// A test's native device in the module's place for the helper's lifetime:
// creation, use and release of the native device all go to its slot.
class ScopedD3D9NativeDevice final : public D3D9NativeDeviceInterface
{
public:
    explicit ScopedD3D9NativeDevice(IDirect3DDevice9* device)
        : m_Device(device), m_Install(D3D9NativeDeviceSeam(), this)
    {
    }
    // Returned by reference so that the module can store and clear the device here; the value may
    // therefore differ later from the one passed in.
    IDirect3DDevice9*& NativeDeviceSlot() override { return m_Device; }

private:
    // Declared before m_Install so that the slot is filled when the seam starts pointing here, and
    // is still alive while m_Install is destroyed.
    IDirect3DDevice9* m_Device;
    ScopedSeamInstall<D3D9NativeDeviceInterface> m_Install;
};
