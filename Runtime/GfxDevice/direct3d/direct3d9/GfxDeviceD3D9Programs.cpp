/*
 * Creates Direct3D 9 vertex and pixel programs from token streams, binds them and feeds them their
 * parameters. The registered makers construct the programs; SetShaders binds their native shaders,
 * applies the packed values and then rebuilds the table of matrix registers that drawing reads.
 * Float constants go to the device's caches and wait for a flush, while integer and boolean
 * constants are sent at once. The device keeps plain pointers to the active programs and
 * parameters, so the destroy methods clear these before the objects go.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ShaderConstants.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
// Program types 10 and 12 need shader model 3.0.
constexpr int32_t kShaderModel3Caps = 30;

// Turns a device method into a plain function that D3D9ConstantSetter can hold, with the device
// passed as context. BOOL is a 32-bit int, so the same signature serves the integer and boolean
// setters. The count keeps the method's own unit: groups of four for integers, single values for
// booleans.
template <auto Send> void SendRegisters(void* context, uint32_t first, const int32_t* values, uint32_t count)
{
    (static_cast<IDirect3DDevice9*>(context)->*Send)(first, values, count);
}

GfxDeviceD3D9* RealD3D9Device()
{
    GfxDevice* real = GetRealGfxDevice();
    // The renderer is compared first because the static_cast itself checks nothing; another
    // renderer yields null.
    return real != nullptr && real->GetRenderer() == kGfxApiD3D9 ? static_cast<GfxDeviceD3D9*>(real) : nullptr;
}
} // namespace

// The program owns the reference that the Create call returned; it is null when creation failed or
// was skipped.
D3D9GpuProgram::~D3D9GpuProgram()
{
    if (m_Shader != nullptr)
        m_Shader->Release();
}

void D3D9GpuProgram::ApplyStage(const GpuProgramParameters& parameters, const uint8_t* buffer, int32_t stage,
                                bool bindTextures)
{
    GfxDeviceD3D9* device = RealD3D9Device();
    IDirect3DDevice9* native = GetD3D9Device();
    // Needs both the engine device, for the caches, and the native one, for direct sends. Without
    // either, the buffer is left unapplied.
    if (device == nullptr || native == nullptr || buffer == nullptr)
        return;
    // The setter decides where each kind of constant ends up, so that ApplyD3D9ValueSection can
    // stay the same for both stages.
    D3D9ConstantSetter setter;
    setter.context = native;
    if (stage == kShaderStageVertex)
    {
        setter.floats = &device->VertexConstants();
        setter.ints = SendRegisters<&IDirect3DDevice9::SetVertexShaderConstantI>;
        setter.bools = SendRegisters<&IDirect3DDevice9::SetVertexShaderConstantB>;
    }
    else
    {
        setter.floats = &device->PixelConstants();
        setter.ints = SendRegisters<&IDirect3DDevice9::SetPixelShaderConstantI>;
        setter.bools = SendRegisters<&IDirect3DDevice9::SetPixelShaderConstantB>;
    }
    // The buffer holds the values first and the texture bindings after them. The call returns
    // where the values end, which is where the texture section starts.
    const uint8_t* textures = ApplyD3D9ValueSection(setter, parameters.globals, buffer);
    if (bindTextures)
        GfxDevice::ApplyTextureBindings(textures, *device, stage);
}

// The second vertex program type is the shader model 3 one. On failure the object still exists,
// with notSupported set and m_Shader null, so callers have to look at notSupported.
D3D9VertexProgram::D3D9VertexProgram(int32_t programType, const DWORD* code)
{
    kind = kVertexKind;
    const bool model3 = programType == kGpuProgramD3D9VertexFirst + 1;
    // Checked before creation, so an adapter below shader model 3 is never handed such code and no
    // error is printed for it.
    if (model3 && GetGraphicsCaps().shaderCaps < kShaderModel3Caps)
    {
        notSupported = 1;
        return;
    }
    level = model3 ? 2 : 0;
    IDirect3DDevice9* native = GetD3D9Device();
    IDirect3DVertexShader9* shader = nullptr;
    // The tests run left to right, so CreateVertexShader is reached only with a device and code.
    // It takes no length: the token stream has to carry its own end token.
    if (native == nullptr || code == nullptr || FAILED(native->CreateVertexShader(code, &shader)) || shader == nullptr)
    {
        PrintfConsole("D3D shader create error for vertex shader\n");
        notSupported = 1;
        return;
    }
    m_Shader = shader;
}

void D3D9VertexProgram::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer)
{
    // Vertex texture fetch is optional in Direct3D 9, so the texture section is skipped on
    // adapters without it.
    ApplyStage(parameters, buffer, kShaderStageVertex, GetGraphicsCaps().d3d9.hasVertexTextures);
}

// Same course as the vertex constructor, with the pixel program types and CreatePixelShader.
D3D9PixelProgram::D3D9PixelProgram(int32_t programType, const DWORD* code)
{
    kind = kPixelKind;
    const bool model3 = programType == kGpuProgramD3D9PixelFirst + 1;
    if (model3 && GetGraphicsCaps().shaderCaps < kShaderModel3Caps)
    {
        notSupported = 1;
        return;
    }
    level = model3 ? 2 : 0;
    IDirect3DDevice9* native = GetD3D9Device();
    IDirect3DPixelShader9* shader = nullptr;
    if (native == nullptr || code == nullptr || FAILED(native->CreatePixelShader(code, &shader)) || shader == nullptr)
    {
        PrintfConsole("D3D shader create error for pixel shader\n");
        notSupported = 1;
        return;
    }
    m_Shader = shader;
}

void D3D9PixelProgram::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer)
{
    // Pixel samplers exist on every adapter, so textures are bound without a capability test.
    ApplyStage(parameters, buffer, kShaderStageFragment, true);
}

GpuProgram* GfxDeviceD3D9::CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder)
{
    return GfxDevice::CreateGpuProgram(programType, source, holder);
}

// Binds the native shaders first, then applies the parameters of each stage, and rebuilds the
// matrix bindings at the end. The three arrays are indexed by stage; a null program leaves its
// stage empty.
void GfxDeviceD3D9::SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                               const uint8_t* const* values)
{
    IDirect3DDevice9* native = GetD3D9Device();
    auto* vertex = static_cast<D3D9GpuProgram*>(programs[kShaderStageVertex]);
    if (vertex != nullptr && vertex->kind == D3D9GpuProgram::kVertexKind)
    {
        IUnknown* shader = vertex->GetShader();
        // Setting the shader already in place is skipped. This relies on m_ActiveNativeShaders
        // matching the device, which is why DestroyGpuProgram clears its entry there.
        if (shader != m_ActiveNativeShaders[kShaderStageVertex] && native != nullptr)
            native->SetVertexShader(static_cast<IDirect3DVertexShader9*>(shader));
        m_ActiveNativeShaders[kShaderStageVertex] = shader;
    }
    else if (m_ActiveNativeShaders[kShaderStageVertex] != nullptr)
    {
        // A null vertex shader returns the device to fixed-function vertex processing.
        if (native != nullptr)
            native->SetVertexShader(nullptr);
        m_ActiveNativeShaders[kShaderStageVertex] = nullptr;
    }
    auto* pixel = static_cast<D3D9GpuProgram*>(programs[kShaderStageFragment]);
    // No program, or one of another kind, counts as null, so the comparison below handles binding
    // and unbinding alike.
    IUnknown* pixelShader =
        pixel != nullptr && pixel->kind == D3D9GpuProgram::kPixelKind ? pixel->GetShader() : nullptr;
    if (pixelShader != m_ActiveNativeShaders[kShaderStageFragment])
    {
        if (native != nullptr)
            native->SetPixelShader(static_cast<IDirect3DPixelShader9*>(pixelShader));
        m_ActiveNativeShaders[kShaderStageFragment] = pixelShader;
    }
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        auto* program = static_cast<D3D9GpuProgram*>(programs[stage]);
        m_ActivePrograms[stage] = program;
        // Parameters without a program are dropped, so an active parameter block implies an active
        // program at this point.
        m_ActiveParams[stage] = program != nullptr ? parameters[stage] : nullptr;
        if (program != nullptr && parameters[stage] != nullptr)
            program->ApplyGpuProgram(*parameters[stage], values[stage]);
    }
    // Must follow the loop, because it reads the m_ActiveParams entries just stored.
    BuildBuiltinMatrixBindings();
}

// Gathers, for each per-draw matrix, the registers at which the active vertex and pixel programs
// read it. UploadPerDrawMatrix and BeforeDrawCall work from this table.
void GfxDeviceD3D9::BuildBuiltinMatrixBindings()
{
    // Cleared first, or a matrix that the new programs do not read would keep the mask and
    // pointers of the old ones.
    for (D3D9MatrixBinding& binding : m_BuiltinMatrixBindings)
        binding = D3D9MatrixBinding();
    for (int stage = kShaderStageVertex; stage <= kShaderStageFragment; ++stage)
    {
        GpuProgramParameters* params = m_ActiveParams[stage];
        if (params == nullptr)
            continue;
        for (int m = 0; m < kPerDrawMatrixCount; ++m)
        {
            // Points into the parameter block instead of copying, so the table is valid only as
            // long as that block lives.
            const BuiltinMatrixBinding* current = &params->builtinMatrices.current[m];
            (stage == kShaderStageVertex ? m_BuiltinMatrixBindings[m].vertexBinding
                                         : m_BuiltinMatrixBindings[m].pixelBinding) = current;
            // A negative index means the program does not read the matrix. One read by both stages
            // ends with mask 1 | 2 = 3.
            if (current->index >= 0)
                m_BuiltinMatrixBindings[m].stageMask |= stage == kShaderStageVertex ? 1 : 2;
        }
    }
}

// Applies a property sheet to the active programs without binding them again. Stages lacking a
// program or parameters are passed over.
void GfxDeviceD3D9::ApplyShaderProperties(const PropertyValueSheet* sheet)
{
    if (sheet == nullptr)
        return;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (m_ActivePrograms[stage] == nullptr || m_ActiveParams[stage] == nullptr)
            continue;
        // The scratch buffer is shared by the stages; without the clear, the next stage would read
        // the previous one's values from its start.
        m_ScratchValues.Clear();
        m_ActiveParams[stage]->PrepareValues(reinterpret_cast<const PropertySheetData*>(sheet), m_ScratchValues);
        m_ActivePrograms[stage]->ApplyGpuProgram(*m_ActiveParams[stage], m_ScratchValues.Data());
    }
}

bool GfxDeviceD3D9::IsShaderActive(int32_t stage)
{
    // The range test comes first, so an invalid stage answers false instead of indexing outside
    // the array.
    return stage >= 0 && stage < kShaderStageCount && m_ActiveNativeShaders[stage] != nullptr;
}

void GfxDeviceD3D9::SetShadersMainThread(GpuProgram* const*, const PropertyValueSheet*, const void*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxDeviceD3D9::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Cleared before the delete, since ApplyShaderProperties calls through these pointers. The
    // same program may be active at more than one stage, so the loop does not stop at a match.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (m_ActivePrograms[stage] == program)
        {
            m_ActivePrograms[stage] = nullptr;
            m_ActiveParams[stage] = nullptr;
        }
    // Tells this backend's programs, which are freed with delete, from other kinds, which go back
    // to a memory label.
    auto* d3d9 = dynamic_cast<D3D9GpuProgram*>(program);
    if (d3d9 != nullptr)
    {
        // A bound native shader the program owned is forgotten with it.
        const int32_t stage = d3d9->kind == D3D9GpuProgram::kVertexKind ? kShaderStageVertex : kShaderStageFragment;
        // A later shader could be allocated at the same address; with the stale pointer kept,
        // SetShaders would take it for bound and skip it.
        if (d3d9->GetShader() != nullptr && m_ActiveNativeShaders[stage] == d3d9->GetShader())
            m_ActiveNativeShaders[stage] = nullptr;
        delete d3d9;
        return;
    }
    // Any other program: destroyed in place, its memory back to the label.
    program->~GpuProgram();
    LabelFree(program, kMemGfxDevice);
}

void GfxDeviceD3D9::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (m_ActiveParams[stage] == parameters)
            m_ActiveParams[stage] = nullptr;
    // Has to happen before the base class frees the block, because the binding table holds
    // pointers into it.
    BuildBuiltinMatrixBindings();
    GfxDevice::DestroyGpuProgramParameters(parameters);
}

void RegisterD3D9GpuProgramMakers()
{
    // Starts from the installed makers and replaces two entries, so the makers of other backends
    // survive.
    GpuProgramMakers makers = GetGpuProgramMakers();
    makers.d3d9[kShaderStageVertex] = [](int32_t type, const char* source) -> GpuProgram*
    { return new D3D9VertexProgram(type, reinterpret_cast<const DWORD*>(source)); };
    makers.d3d9[kShaderStageFragment] = [](int32_t type, const char* source) -> GpuProgram*
    { return new D3D9PixelProgram(type, reinterpret_cast<const DWORD*>(source)); };
    SetGpuProgramMakers(makers);
}
