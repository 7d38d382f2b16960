/*
 * Turns shader blobs into Direct3D 11 shader objects and pairs vertex shaders with vertex layouts.
 * A blob is stripped of its header, a vertex shader's input signature is registered, and the
 * shader is created for its stage. At draw setup, a vertex declaration built from the channel
 * layout, a registered signature and a skin kind together select an input layout, which is made on
 * first request and kept in the declaration. Signatures are shared by address, so the
 * D3D11InputSignatures object has to outlive the programs and declarations that point into it.
 * RegisterD3D11GpuProgramMaker has to run before programs can be made through the maker table.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Both ends are inclusive, and a type's row in kProgramTypes is the type minus 13, so type 16
// reads row 3. Changing either bound means changing the table with it.
constexpr int32_t kFirstProgramType = 13;
constexpr int32_t kLastProgramType = 22;

struct ProgramTypeRow
{
    int32_t stage;
    // The level at feature level 10.0 and above (0: the type is not taken
    // there); below 10.0 only the two level-1 types are.
    int32_t level;
};

// Program types 13 to 22.
constexpr ProgramTypeRow kProgramTypes[] = {
    {kShaderStageVertex, 0},   {kShaderStageFragment, 0}, {kShaderStageVertex, 4},   {kShaderStageVertex, 7},
    {kShaderStageFragment, 4}, {kShaderStageFragment, 7}, {kShaderStageGeometry, 4}, {kShaderStageGeometry, 7},
    {kShaderStageHull, 7},     {kShaderStageDomain, 7},
};

// What each stage is called in messages and names.
struct StageNames
{
    const char* word;
    const char* prefix;
};
// Indexed by stage number, so the order must follow the kShaderStage values; entry 0 is blank
// because no row of kProgramTypes uses it.
constexpr StageNames kStageNames[kShaderStageCount] = {
    {"", ""}, {"vertex", "VS"}, {"pixel", "PS"}, {"geometry", "GS"}, {"hull", "HS"}, {"domain", "DS"},
};

// The engine channels' elements: slot 0, offset 0, per vertex.
const D3D11_INPUT_ELEMENT_DESC kVertexElementTemplates[8] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// The skin stream's elements on slot 1.
const D3D11_INPUT_ELEMENT_DESC kFourBones[] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32B32A32_SINT, 1, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
// Two float weights take 8 bytes, so the indices start at offset 8; with four weights they start
// at 16. These offsets must match how the skin stream is written.
const D3D11_INPUT_ELEMENT_DESC kTwoBones[] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32_SINT, 1, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
// With a single bone there is no weight to read, only the index at the start of the slot 1 vertex.
const D3D11_INPUT_ELEMENT_DESC kOneBone[] = {
    {"BONEINDEX", 0, DXGI_FORMAT_R32_SINT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};

// Channel formats by (format, dimension - 1): 32-bit float, 16-bit float,
// colour bytes, signed bytes.
const DXGI_FORMAT kChannelFormats[4][4] = {
    {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_R16G16B16A16_FLOAT},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
    {DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM},
};

// The format must consume exactly one int; text beyond 159 characters is cut off by snprintf.
void LogNumber(const char* format, int value, uint32_t mode)
{
    char text[160];
    snprintf(text, sizeof(text), format, value);
    LogMessage(text, 0, __FILE__, __LINE__, mode);
}

// Names a layer object for debuggers: the old name cleared, then the text.
void NameObject(ID3D11DeviceChild* object, const char* format, int value)
{
    char text[64];
    // snprintf returns the length without the terminator, and that length is what gets stored. It
    // matches the buffer only while the name fits in 64 bytes; the longest one used here,
    // "InputLayout-" and an int, needs at most 23 characters.
    const int length = snprintf(text, sizeof(text), format, value);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), text);
}

// The device's create methods differ only in the interface they return, so the method is passed as
// a member pointer and the result is handed back as the common base ID3D11DeviceChild. The null
// start value means that a call which fails without writing its output still yields a null shader.
template <class Interface>
HRESULT CreateWith(HRESULT (STDMETHODCALLTYPE ID3D11Device::*create)(const void*, SIZE_T, ID3D11ClassLinkage*,
                                                                     Interface**),
                   ID3D11Device* device, const std::vector<uint8_t>& code, ID3D11DeviceChild** shader)
{
    Interface* made = nullptr;
    const HRESULT result = (device->*create)(code.data(), code.size(), nullptr, &made);
    *shader = made;
    return result;
}

HRESULT CreateStageShader(ID3D11Device* device, int32_t stage, const std::vector<uint8_t>& code,
                          ID3D11DeviceChild** shader)
{
    *shader = nullptr;
    // A missing device is reported as an ordinary failure, so the caller needs no separate path
    // for it.
    if (device == nullptr)
        return E_INVALIDARG;
    switch (stage)
    {
    case kShaderStageVertex:
        return CreateWith(&ID3D11Device::CreateVertexShader, device, code, shader);
    case kShaderStageFragment:
        return CreateWith(&ID3D11Device::CreatePixelShader, device, code, shader);
    case kShaderStageGeometry:
        return CreateWith(&ID3D11Device::CreateGeometryShader, device, code, shader);
    case kShaderStageHull:
        return CreateWith(&ID3D11Device::CreateHullShader, device, code, shader);
    // Stages come from kProgramTypes, so the only one that reaches the default is the domain
    // stage.
    default:
        return CreateWith(&ID3D11Device::CreateDomainShader, device, code, shader);
    }
}
} // namespace

// Returns the shader level and fills bytecode with the blob minus its header. An unsupported type
// only logs a warning and goes on with level 1; only an empty blob or one with nothing after the
// header gives kD3D11UndecodableLevel, and bytecode is then empty. At feature level 11.0, type 16
// gives level 7, while type 13 has level 0 in the table and so warns and gives 1.
int32_t DecodeD3D11ShaderBlob(int32_t programType, D3D_FEATURE_LEVEL featureLevel, const uint8_t* blob, size_t size,
                              std::vector<uint8_t>& bytecode)
{
    bytecode.clear();
    const bool known = programType >= kFirstProgramType && programType <= kLastProgramType;
    int32_t level = 1;
    if (featureLevel >= D3D_FEATURE_LEVEL_10_0)
    {
        // The range test must come first, since it keeps an unknown type from indexing outside the
        // table.
        if (known && kProgramTypes[programType - kFirstProgramType].level != 0)
            level = kProgramTypes[programType - kFirstProgramType].level;
        else
            LogNumber("Unsupported shader type %d found", programType, kLogModeWarningEntry);
    }
    else if (programType != 13 && programType != 14)
        LogNumber("Unsupported shader type %d found", programType, kLogModeWarningEntry);
    if (blob == nullptr || size == 0)
    {
        LogMessage("D3D shader blob is empty!", 0, __FILE__, __LINE__, kLogModeError);
        return kD3D11UndecodableLevel;
    }
    // The first byte selects the header length: zero means 1 byte, anything else means 6. A
    // 100-byte blob thus leaves 99 or 94 bytes of code, and a 6-byte blob with a nonzero first
    // byte leaves none and is refused below.
    const size_t start = blob[0] == 0 ? 1 : 6;
    if (start >= size)
    {
        LogMessage("D3D shader bytecode missing from blob!", 0, __FILE__, __LINE__, kLogModeError);
        return kD3D11UndecodableLevel;
    }
    bytecode.assign(blob + start, blob + size);
    return level;
}

D3D11GpuProgram::D3D11GpuProgram(int32_t programType, int32_t stageNumber) : stage(stageNumber)
{
    kind = programType;
}

// The program owns one reference to its shader, which is null if creation failed. The input
// signature is not freed here because it belongs to D3D11InputSignatures.
D3D11GpuProgram::~D3D11GpuProgram()
{
    if (shader != nullptr)
        shader->Release();
}

// Returns null only for a type outside 13 to 22. Every later failure still returns a program,
// marked notSupported, so callers must check that flag as well as the pointer. The caller owns the
// result.
D3D11GpuProgram* CreateD3D11GpuProgram(int32_t programType, const uint8_t* blob, size_t size, ID3D11Device* device,
                                       D3D11InputSignatures& signatures)
{
    if (programType < kFirstProgramType || programType > kLastProgramType)
        return nullptr;
    const int32_t stage = kProgramTypes[programType - kFirstProgramType].stage;
    auto* program = new D3D11GpuProgram(programType, stage);
    // Without a device the blob is still decoded, as for feature level 11.0, and a vertex
    // signature is still registered; the program then ends up notSupported when shader creation
    // fails.
    const D3D_FEATURE_LEVEL featureLevel = device != nullptr ? device->GetFeatureLevel() : D3D_FEATURE_LEVEL_11_0;
    std::vector<uint8_t> code;
    program->level = DecodeD3D11ShaderBlob(programType, featureLevel, blob, size, code);
    if (program->level == kD3D11UndecodableLevel)
    {
        PrintfConsole("Corrupt shader bytecode, couldn't decode %d bytes\n", static_cast<int>(size));
        program->notSupported = 1;
        return program;
    }
    // Input layouts are matched against the vertex stage only, so other stages keep no signature.
    // A null result does not stop the program from being made, but GetInputLayout will return null
    // for it.
    if (stage == kShaderStageVertex)
        program->inputSignature = signatures.Register(code.data(), code.size());
    const HRESULT result = CreateStageShader(device, stage, code, &program->shader);
    if (FAILED(result) || program->shader == nullptr)
    {
        char text[96];
        snprintf(text, sizeof(text), "D3D shader create error for %s shader [0x%08x]\n", kStageNames[stage].word,
                 static_cast<unsigned>(result));
        PrintfConsole("%s", text);
        program->notSupported = 1;
        return program;
    }
    char format[16];
    // The doubled percent sign survives this first pass as "VS-%d", which NameObject then fills
    // with the whole blob's size, header included: a 1200-byte vertex blob is named "VS-1200".
    snprintf(format, sizeof(format), "%s-%%d", kStageNames[stage].prefix);
    NameObject(program->shader, format, static_cast<int>(size));
    return program;
}

// Layouts are owned by the declaration that caches them. Null entries are remembered failures and
// have nothing to release.
D3D11VertexDeclaration::~D3D11VertexDeclaration()
{
    for (auto& entry : layouts)
        if (entry.second != nullptr)
            entry.second->Release();
}

void BuildD3D11VertexDeclaration(D3D11VertexDeclaration& declaration, const VertexChannelLayout& layout)
{
    // The layout is read as eight channels of four bytes each: stream, offset, format and
    // dimension. VertexChannelLayout must keep that order and size, 32 bytes in all.
    uint8_t channels[8][4];
    memcpy(channels, &layout, sizeof(channels));
    declaration.elements.clear();
    declaration.elements.reserve(8);
    for (int i = 0; i < 8; ++i)
    {
        // The template supplies the semantic name and index, so channel order here decides which
        // shader input a channel feeds.
        D3D11_INPUT_ELEMENT_DESC element = kVertexElementTemplates[i];
        const uint8_t format = channels[i][2];
        const uint8_t dimension = channels[i][3];
        if (dimension != 0)
        {
            element.InputSlot = channels[i][0];
            element.AlignedByteOffset = channels[i][1];
            // Bytes {0, 12, 0, 3} give slot 0, offset 12 and three 32-bit floats. The range test
            // guards the table; a pair it has no format for, such as 16-bit float with dimension
            // 3, becomes DXGI_FORMAT_UNKNOWN.
            element.Format =
                format < 4 && dimension <= 4 ? kChannelFormats[format][dimension - 1] : DXGI_FORMAT_UNKNOWN;
        }
        else
        {
            // Every shader input has a source: an absent channel reads the
            // first bytes of stream 0.
            element.AlignedByteOffset = 0;
            element.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        }
        declaration.elements.push_back(element);
    }
}

std::vector<D3D11_INPUT_ELEMENT_DESC> D3D11InputElementsWithSkin(const D3D11VertexDeclaration& declaration,
                                                                 int skinKind)
{
    // Works on a copy, so one declaration can serve every skin kind. Eight channel elements grow
    // to ten for kinds 4 and 2, to nine for any other nonzero kind, and stay eight for 0.
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements = declaration.elements;
    if (skinKind == 4)
        elements.insert(elements.end(), std::begin(kFourBones), std::end(kFourBones));
    else if (skinKind == 2)
        elements.insert(elements.end(), std::begin(kTwoBones), std::end(kTwoBones));
    else if (skinKind != 0)
        elements.insert(elements.end(), std::begin(kOneBone), std::end(kOneBone));
    return elements;
}

const InputSignatureBlob* D3D11InputSignatures::Register(const uint8_t* bytecode, size_t size)
{
    // The chunk table (32 + 4 x count bytes) and every chunk must lie inside
    // the container before anything of it is read.
    std::lock_guard<std::mutex> hold(m_Lock);
    std::vector<DXBCChunk> chunks;
    if (bytecode == nullptr || !ReadDXBCContainer(bytecode, size, chunks))
    {
        PrintfConsole("Corrupt shader bytecode, couldn't decode %d bytes\n", static_cast<int>(size));
        return nullptr;
    }
    // ISG1 is tried only if the first chunk kind is missing; a container with neither gives null
    // without a message.
    const DXBCChunk* chunk = FindDXBCChunk(chunks, kDXBCInputSignature);
    if (chunk == nullptr)
        chunk = FindDXBCChunk(chunks, MakeDXBCFourCC('I', 'S', 'G', '1'));
    if (chunk == nullptr)
        return nullptr;
    // Only the signature chunk is kept, rewrapped as a container of its own. Inserting a duplicate
    // returns the existing entry, so shaders with equal inputs share one address, and that address
    // is what layout caches use as their key.
    return &*m_Signatures.insert(WriteDXBCContainer(chunk, 1)).first;
}

D3D11VertexDeclaration* D3D11InputSignatures::GetDeclaration(const VertexChannelLayout& layout)
{
    Key key;
    // The layout's raw bytes are the key, and Create later reads them back as a layout, so the key
    // has to hold all of it.
    memcpy(key.words, &layout, sizeof(key.words));
    return static_cast<D3D11VertexDeclaration*>(GetOrCreate(key));
}

void* D3D11InputSignatures::Create(const Key& key)
{
    auto* declaration = new D3D11VertexDeclaration();
    BuildD3D11VertexDeclaration(*declaration, *reinterpret_cast<const VertexChannelLayout*>(key.words));
    return declaration;
}

void D3D11InputSignatures::Release(void* object)
{
    // The cast back to the concrete type matters: it runs the destructor that releases the cached
    // layouts.
    delete static_cast<D3D11VertexDeclaration*>(object);
}

// The returned layout is borrowed: the declaration keeps the reference, so a caller that holds it
// longer needs its own AddRef.
ID3D11InputLayout* D3D11InputSignatures::GetInputLayout(D3D11VertexDeclaration* declaration,
                                                        const InputSignatureBlob* signature, int skinKind)
{
    if (declaration == nullptr || signature == nullptr)
        return nullptr;
    const auto key = std::make_pair(signature, skinKind);
    const auto found = declaration->layouts.find(key);
    if (found != declaration->layouts.end())
        return found->second;
    const std::vector<D3D11_INPUT_ELEMENT_DESC> elements = D3D11InputElementsWithSkin(*declaration, skinKind);
    ID3D11InputLayout* layout = nullptr;
    if (m_Device == nullptr || FAILED(m_Device->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()),
                                                                  signature->data(), signature->size(), &layout)))
        layout = nullptr;
    if (layout != nullptr)
        NameObject(layout, "InputLayout-%d", static_cast<int>(elements.size()));
    // A failure is stored as null too, so the same signature and skin kind return null from then
    // on without asking the device again.
    declaration->layouts[key] = layout;
    return layout;
}

D3D11InputSignatures& GfxDeviceD3D11::GetInputSignatures()
{
    // The device is taken on the first call and not refreshed by later ones.
    if (m_InputSignatures == nullptr)
        m_InputSignatures = std::make_unique<D3D11InputSignatures>(GetD3D11Device());
    return *m_InputSignatures;
}

VertexDeclaration* GfxDeviceD3D11::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // The result is an opaque handle that must be cast back to D3D11VertexDeclaration before use;
    // it stays owned by the signatures object.
    return reinterpret_cast<VertexDeclaration*>(GetInputSignatures().GetDeclaration(layout));
}

void GfxDeviceD3D11::DestroyGpuProgram(GpuProgram* program)
{
    // Every stage that held the program gets none (and no parameters).
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (m_ActivePrograms[stage] == program)
        {
            // The slots are cleared before the delete so that no stage is left pointing at a freed
            // program, and the loop runs on because several stages may hold the same one.
            m_ActivePrograms[stage] = nullptr;
            m_ActiveParameters[stage] = nullptr;
        }
    delete program;
}

void RegisterD3D11GpuProgramMaker()
{
    // Starts from the current table and replaces one entry, so makers registered for other uses
    // are kept.
    GpuProgramMakers makers = GetGpuProgramMakers();
    makers.d3d11Sized = [](int32_t type, const char* source, size_t size) -> GpuProgram*
    {
        // The device is looked up at each call rather than at registration, so registering may
        // come before the device exists. With no device, or another renderer active, the maker
        // returns null.
        auto* device = static_cast<GfxDeviceD3D11*>(GetRealGfxDevice());
        if (device == nullptr || device->GetRenderer() != kGfxApiD3D11)
            return nullptr;
        return CreateD3D11GpuProgram(type, reinterpret_cast<const uint8_t*>(source), size, GetD3D11Device(),
                                     device->GetInputSignatures());
    };
    SetGpuProgramMakers(makers);
}
