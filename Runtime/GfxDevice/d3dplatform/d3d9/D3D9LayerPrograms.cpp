#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerPrograms.h"

#include <cstring>
#include <string>
#include <utility>

#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"

namespace
{
using dxgi::Counted;

constexpr uint32_t kEndToken = 0x0000FFFF;
constexpr uint32_t kCommentOpcode = 0xFFFE;
// The float registers of a pixel program; vertex programs have all 256.
constexpr UINT kPixelFloatRegisters = 224;
// The most tokens a program may take before its end token.
constexpr size_t kMostTokens = size_t(1) << 20;
// D3DCMP_ALWAYS: no alpha test.
constexpr DWORD kCompareAlways = 8;
} // namespace

size_t D3D9TokenStreamSize(const DWORD* function, size_t limit)
{
    if (function == nullptr || limit == 0)
        return 0;
    // The version token, then instructions (their length in bits 24-27) and
    // comments (their length in bits 16-30) up to the end token.
    size_t at = 1;
    while (at < limit)
    {
        const uint32_t token = function[at];
        if (token == kEndToken)
            return (at + 1) * sizeof(DWORD);
        at += 1 + ((token & 0xFFFF) == kCommentOpcode ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF);
    }
    return 0;
}

// A translated program: its shader model 4.0 code and the Direct3D 11
// objects made of it (a pixel program one per alpha test).
struct D3D9LayerPrograms::Program
{
    ID3D11Device* device = nullptr;
    std::vector<uint8_t> bytes; // the shader model 2/3 stream
    bool vertex = false;
    ID3D11VertexShader* vertexShader = nullptr;
    std::vector<uint8_t> vertexCode;
    std::map<std::pair<DWORD, DWORD>, ID3D11PixelShader*> pixelShaders; // (function, reference)
    size_t* translated = nullptr;

    ~Program()
    {
        if (vertexShader != nullptr)
            vertexShader->Release();
        for (auto& [key, shader] : pixelShaders)
            shader->Release();
        device->Release();
    }

    bool Translate(const D3D9TranslationOptions& options, std::vector<uint8_t>& container) const
    {
        std::string reason;
        return TranslateD3D9Program(bytes.data(), bytes.size(), options, container, reason);
    }

    ID3D11PixelShader* PixelShader(DWORD function, DWORD reference)
    {
        if (function == kCompareAlways)
            reference = 0;
        const auto key = std::make_pair(function, reference);
        const auto found = pixelShaders.find(key);
        if (found != pixelShaders.end())
            return found->second;
        D3D9TranslationOptions options;
        options.alphaFunction = function;
        options.alphaReference = static_cast<float>(reference & 0xFF) / 255.0f;
        std::vector<uint8_t> container;
        ID3D11PixelShader* shader = nullptr;
        if (!Translate(options, container) ||
            FAILED(device->CreatePixelShader(container.data(), container.size(), nullptr, &shader)))
            return nullptr;
        ++*translated;
        pixelShaders[key] = shader;
        return shader;
    }
};

namespace
{
template <class Interface> class Shader9 final : public Counted<Interface>
{
public:
    Shader9(IDirect3DDevice9* owner, std::shared_ptr<D3D9LayerPrograms::Program> program)
        : m_Owner(owner), m_Program(std::move(program))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out, {&SORVI_IID(Interface), &SORVI_IID(IUnknown)});
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        m_Owner->AddRef();
        *device = m_Owner;
        return S_OK;
    }
    const std::shared_ptr<D3D9LayerPrograms::Program>& Program() const { return m_Program; }

private:
    IDirect3DDevice9* m_Owner;
    std::shared_ptr<D3D9LayerPrograms::Program> m_Program;
};
using VertexShader9 = Shader9<IDirect3DVertexShader9>;
using PixelShader9 = Shader9<IDirect3DPixelShader9>;
} // namespace

// One stage's bound program and constants, with a constant buffer for each
// register file, uploaded when written.
struct D3D9LayerPrograms::Stage
{
    std::shared_ptr<Program> program;
    float floats[kD3D9FloatConstantCount][4] = {};
    int32_t ints[kD3D9IntConstantCount][4] = {};
    uint32_t bools[kD3D9BoolConstantCount][4] = {};
    bool dirty[3] = {true, true, true};
    ID3D11Buffer* buffers[3] = {};
    // What the context has of this stage: its buffers bound, and the shader
    // (held, so that no other shader takes its address while it is bound).
    bool buffersBound = false;
    ID3D11DeviceChild* appliedShader = nullptr;
    bool shaderApplied = false;

    // Whether `shader` must be bound; it is the applied one from now on.
    bool ApplyShader(ID3D11DeviceChild* shader)
    {
        if (shaderApplied && shader == appliedShader)
            return false;
        if (shader != nullptr)
            shader->AddRef();
        if (appliedShader != nullptr)
            appliedShader->Release();
        appliedShader = shader;
        shaderApplied = true;
        return true;
    }

    ~Stage()
    {
        for (ID3D11Buffer* b : buffers)
            if (b != nullptr)
                b->Release();
        if (appliedShader != nullptr)
            appliedShader->Release();
    }
};

D3D9LayerPrograms::D3D9LayerPrograms(ID3D11Device* device)
    : m_Device(device), m_Vertex(std::make_unique<Stage>()), m_Pixel(std::make_unique<Stage>())
{
}

D3D9LayerPrograms::~D3D9LayerPrograms() = default;

size_t D3D9LayerPrograms::TranslatedCount() const
{
    return m_Translated;
}

HRESULT D3D9LayerPrograms::Create(IDirect3DDevice9* owner, bool vertex, const DWORD* function, void** shader)
{
    if (shader == nullptr)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    const size_t size = D3D9TokenStreamSize(function, kMostTokens);
    if (size == 0 || (function[0] >> 16) != (vertex ? 0xFFFEu : 0xFFFFu))
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes(size);
    memcpy(bytes.data(), function, size);
    std::shared_ptr<Program>& program = m_Cache[bytes];
    if (program == nullptr)
    {
        auto made = std::make_shared<Program>();
        m_Device->AddRef();
        made->device = m_Device;
        made->bytes = bytes;
        made->vertex = vertex;
        made->translated = &m_Translated;
        std::vector<uint8_t> container;
        bool ok = made->Translate({}, container);
        if (ok && vertex)
        {
            ok = SUCCEEDED(
                m_Device->CreateVertexShader(container.data(), container.size(), nullptr, &made->vertexShader));
            m_Translated += ok ? 1 : 0;
            made->vertexCode = std::move(container);
        }
        else if (ok)
            ok = made->PixelShader(kCompareAlways, 0) != nullptr;
        if (!ok)
        {
            m_Cache.erase(bytes);
            return D3DERR_INVALIDCALL;
        }
        program = std::move(made);
    }
    if (vertex)
        *shader = static_cast<IDirect3DVertexShader9*>(new VertexShader9(owner, program));
    else
        *shader = static_cast<IDirect3DPixelShader9*>(new PixelShader9(owner, program));
    return S_OK;
}

HRESULT D3D9LayerPrograms::CreateVertexShader(IDirect3DDevice9* owner, const DWORD* function,
                                              IDirect3DVertexShader9** shader)
{
    return Create(owner, true, function, reinterpret_cast<void**>(shader));
}

HRESULT D3D9LayerPrograms::CreatePixelShader(IDirect3DDevice9* owner, const DWORD* function,
                                             IDirect3DPixelShader9** shader)
{
    return Create(owner, false, function, reinterpret_cast<void**>(shader));
}

void D3D9LayerPrograms::SetVertexShader(IDirect3DVertexShader9* shader)
{
    m_Vertex->program = shader != nullptr ? static_cast<VertexShader9*>(shader)->Program() : nullptr;
}

void D3D9LayerPrograms::SetPixelShader(IDirect3DPixelShader9* shader)
{
    m_Pixel->program = shader != nullptr ? static_cast<PixelShader9*>(shader)->Program() : nullptr;
}

namespace
{
// Writes `count` registers of `perRegister` values each from `start` into a
// register file of `registers`, refusing a range past it.
template <class Value, class Register, class Convert>
HRESULT WriteRegisters(Register* file, bool& dirty, UINT registers, UINT start, const Value* data, UINT count,
                       UINT perRegister, Convert convert)
{
    if (data == nullptr || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i)
        for (UINT c = 0; c < perRegister; ++c)
            file[start + i][c] = convert(data[i * perRegister + c]);
    dirty |= count != 0;
    return S_OK;
}
} // namespace

HRESULT D3D9LayerPrograms::SetConstantF(bool vertex, UINT start, const float* data, UINT count)
{
    Stage& stage = vertex ? *m_Vertex : *m_Pixel;
    return WriteRegisters(stage.floats, stage.dirty[kD3D9FloatConstantSlot],
                          vertex ? kD3D9FloatConstantCount : kPixelFloatRegisters, start, data, count, 4,
                          [](float v) { return v; });
}

HRESULT D3D9LayerPrograms::SetConstantI(bool vertex, UINT start, const int* data, UINT count)
{
    Stage& stage = vertex ? *m_Vertex : *m_Pixel;
    return WriteRegisters(stage.ints, stage.dirty[kD3D9IntConstantSlot], kD3D9IntConstantCount, start, data, count, 4,
                          [](int v) { return int32_t(v); });
}

// One boolean a register, in its x.
HRESULT D3D9LayerPrograms::SetConstantB(bool vertex, UINT start, const BOOL* data, UINT count)
{
    Stage& stage = vertex ? *m_Vertex : *m_Pixel;
    return WriteRegisters(stage.bools, stage.dirty[kD3D9BoolConstantSlot], kD3D9BoolConstantCount, start, data, count,
                          1, [](BOOL v) { return v != 0 ? 1u : 0u; });
}

void D3D9LayerPrograms::SetAlphaTest(bool enabled, DWORD function, DWORD reference)
{
    m_AlphaTest = enabled;
    m_AlphaFunction = function;
    m_AlphaReference = reference;
}

HRESULT D3D9LayerPrograms::ApplyStage(ID3D11DeviceContext* context, Stage& stage, bool vertex)
{
    const void* files[3] = {stage.floats, stage.ints, stage.bools};
    const UINT sizes[3] = {sizeof(stage.floats), sizeof(stage.ints), sizeof(stage.bools)};
    for (int i = 0; i < 3; ++i)
    {
        if (stage.buffers[i] == nullptr)
        {
            D3D11_BUFFER_DESC desc = {};
            desc.ByteWidth = sizes[i];
            // Written whole with a discard at each draw that changed it: a
            // copy into a default buffer would order every draw after the
            // last one's reads.
            desc.Usage = D3D11_USAGE_DYNAMIC;
            desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
            desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
            if (FAILED(m_Device->CreateBuffer(&desc, nullptr, &stage.buffers[i])))
                return D3DERR_OUTOFVIDEOMEMORY;
            stage.dirty[i] = true;
        }
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (stage.dirty[i] && SUCCEEDED(context->Map(stage.buffers[i], 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        {
            memcpy(mapped.pData, files[i], sizes[i]);
            context->Unmap(stage.buffers[i], 0);
        }
        stage.dirty[i] = false;
    }
    const bool bind = !stage.buffersBound;
    stage.buffersBound = true;
    if (vertex)
    {
        ID3D11VertexShader* shader = stage.program != nullptr ? stage.program->vertexShader : nullptr;
        if (stage.ApplyShader(shader))
            context->VSSetShader(shader, nullptr, 0);
        if (bind)
            context->VSSetConstantBuffers(0, 3, stage.buffers);
        return S_OK;
    }
    ID3D11PixelShader* shader = nullptr;
    if (stage.program != nullptr)
    {
        const bool tested = m_AlphaTest && m_AlphaFunction != kCompareAlways && m_AlphaFunction != 0;
        shader = stage.program->PixelShader(tested ? m_AlphaFunction : kCompareAlways, m_AlphaReference);
        if (shader == nullptr)
            return D3DERR_INVALIDCALL;
    }
    if (stage.ApplyShader(shader))
        context->PSSetShader(shader, nullptr, 0);
    if (bind)
        context->PSSetConstantBuffers(0, 3, stage.buffers);
    return S_OK;
}

HRESULT D3D9LayerPrograms::Apply(ID3D11DeviceContext* context)
{
    const HRESULT vertex = ApplyStage(context, *m_Vertex, true);
    return FAILED(vertex) ? vertex : ApplyStage(context, *m_Pixel, false);
}

const std::vector<uint8_t>* D3D9LayerPrograms::BoundVertexCode() const
{
    return m_Vertex->program != nullptr ? &m_Vertex->program->vertexCode : nullptr;
}
