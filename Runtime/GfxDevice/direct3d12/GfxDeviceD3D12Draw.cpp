// Programs, constant buffers, state application and draws of the recording
// device, shared by the core device and context devices.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GpuProgram.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

namespace
{
// The number of shader stages in the tracker, in slot order from vertex to domain. It is also the
// stride between the resource tables and the sampler tables in the applied state, ten in all.
constexpr int kStages = 5;
constexpr uint32_t kConstantBufferAlignment = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;

// Program types 13 to 22 are ours on this device.
D3D12GpuProgram* AsProgram(GpuProgram* program)
{
    // The range check has to come before the cast, because a program of another kind isn't this
    // class. SetShaders treats the null result as an empty stage.
    return program != nullptr && program->kind >= 13 && program->kind <= 22 ? static_cast<D3D12GpuProgram*>(program)
                                                                            : nullptr;
}

// Engine topology (0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip,
// 5 points): without tessellation, and as patch lists with it.
constexpr D3D_PRIMITIVE_TOPOLOGY kTopologies[6] = {
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
    D3D_PRIMITIVE_TOPOLOGY_LINELIST,     D3D_PRIMITIVE_TOPOLOGY_LINESTRIP,     D3D_PRIMITIVE_TOPOLOGY_POINTLIST};
// Triangles become patches of three control points, quads four, lines two and points one. Strips
// have no patch form and map to undefined.
constexpr D3D_PRIMITIVE_TOPOLOGY kPatchTopologies[6] = {D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST,
                                                        D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,
                                                        D3D_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST,
                                                        D3D_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST,
                                                        D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,
                                                        D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST};

// The engine's stage numbers (1 vertex ... 5 domain) to the tracker's slots.
int StageSlot(int32_t engineStage)
{
    // Gives 0 to 4 for a known stage and -1 otherwise, so callers must test the sign before they
    // index with it.
    return engineStage >= kShaderStageVertex && engineStage <= kShaderStageDomain ? engineStage - 1 : -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Constant buffers

GfxDeviceD3D12Base::ConstantBufferRecord* GfxDeviceD3D12Base::GetConstantBufferRecord(int32_t nameId, uint32_t size)
{
    // Name in the low half, size in the high half: name 5 with size 256 gives 0x01000005. Buffers
    // that agree in both share one record, even across stages and programs. The matrix bindings in
    // BeforeDrawCall pack their cbInfo the same way.
    const uint32_t key = (size << 16) | (uint32_t(nameId) & 0xFFFFu);
    std::unique_ptr<ConstantBufferRecord>& slot = m_ConstantBuffers[key];
    if (slot == nullptr)
    {
        // Records live behind a pointer, so the addresses kept in m_StageBuffers stay valid when
        // the map grows.
        slot = std::make_unique<ConstantBufferRecord>();
        slot->target.size = size;
        slot->target.nameId = nameId;
        // A size of zero still allocates 16 bytes, which gives the record real memory.
        slot->target.data =
            static_cast<uint8_t*>(LabelAllocAligned(size != 0 ? size : 16, kMemGfxDevice, 16, __FILE__, __LINE__));
        if (slot->target.data != nullptr)
            memset(slot->target.data, 0, size);
        slot->target.dirty = true;
    }
    return slot.get();
}

// Forgets each GPU address while keeping the CPU values. The next ApplyDrawState uploads the bound
// buffers again, and their new addresses make ApplyStageTables rewrite the tables.
void GfxDeviceD3D12Base::InvalidateConstantBuffers()
{
    for (auto& [key, record] : m_ConstantBuffers)
    {
        record->target.dirty = true;
        record->gpuAddress = 0;
    }
}

// Takes over the values of another device's buffers, but never its pointers or GPU addresses.
// Records are found or created by the same name and size, then marked for upload through this
// device.
void GfxDeviceD3D12Base::CopyConstantBuffers(const GfxDeviceD3D12Base& other)
{
    for (const auto& [key, record] : other.m_ConstantBuffers)
    {
        ConstantBufferRecord* own = GetConstantBufferRecord(record->target.nameId, record->target.size);
        if (own->target.data != nullptr && record->target.data != nullptr)
            memcpy(own->target.data, record->target.data, record->target.size);
        own->target.dirty = true;
        own->gpuAddress = 0;
    }
    // The bound programs' buffers are this device's copies.
    for (int s = 0; s < kStages; ++s)
        for (int b = 0; b < 16; ++b)
        {
            // The other device's pointer serves only to read the name and size. Storing it here
            // would tie this device to memory that the other one frees.
            const ConstantBufferRecord* theirs = other.m_StageBuffers[s][b];
            m_StageBuffers[s][b] =
                theirs != nullptr ? GetConstantBufferRecord(theirs->target.nameId, theirs->target.size) : nullptr;
        }
}

void GfxDeviceD3D12Base::ReleaseConstantBuffers()
{
    // The data was allocated by hand and isn't freed with the record, so it goes first. The stage
    // table is wiped last because its pointers now lead nowhere.
    for (auto& [key, record] : m_ConstantBuffers)
        LabelFree(record->target.data, kMemGfxDevice);
    m_ConstantBuffers.clear();
    memset(m_StageBuffers, 0, sizeof(m_StageBuffers));
}

// ---------------------------------------------------------------------------
// Programs

void GfxDeviceD3D12Base::SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                              const void* fallback)
{
    SetShadersWithPreparedValues(*this, programs, sheet, fallback);
}

// Replaces the whole program set: it rebuilds the layout key, finds the constant buffer records
// and writes any values given. Without both of the first two stages it stops with a zero key, and
// ApplyDrawState then refuses to draw.
void GfxDeviceD3D12Base::SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                                    const uint8_t* const* values)
{
    memset(m_Tracker.layoutKey, 0, sizeof(m_Tracker.layoutKey));
    memset(m_StageBuffers, 0, sizeof(m_StageBuffers));
    // All stages are filled in before any values are written, so the loop below sees the complete
    // set and the early return leaves no program of the previous set behind.
    for (int s = 0; s < kStages; ++s)
    {
        // The engine's arrays are indexed by stage number (0 unused).
        m_Tracker.programs[s] = programs != nullptr ? AsProgram(programs[s + 1]) : nullptr;
        m_Tracker.parameters[s] =
            m_Tracker.programs[s] != nullptr && parameters != nullptr ? parameters[s + 1] : nullptr;
    }
    if (m_Tracker.programs[0] == nullptr || m_Tracker.programs[1] == nullptr)
        return;
    for (int s = 0; s < kStages; ++s)
    {
        D3D12GpuProgram* program = m_Tracker.programs[s];
        if (program == nullptr)
        {
            // A stage without a program forgets its textures and samplers, so they don't come back
            // when a later program uses it. Stages that keep a program keep their bindings.
            memset(m_Tracker.textureViews[s], 0, sizeof(m_Tracker.textureViews[s]));
            memset(m_Tracker.textureResources[s], 0, sizeof(m_Tracker.textureResources[s]));
            memset(m_Tracker.samplers[s], 0, sizeof(m_Tracker.samplers[s]));
            continue;
        }
        m_Tracker.layoutKey[s] = program->srvCount;
        m_Tracker.layoutKey[5 + s] = program->cbvCount;
        m_Tracker.layoutKey[10 + s] = program->samplerCount;
        // UAVs are summed over all stages since they share one table. Bit 7 is masked off because
        // it marks compute layouts.
        m_Tracker.layoutKey[15] = uint8_t((m_Tracker.layoutKey[15] + program->uavCount) & 0x7F);
        if (const GpuProgramParameters* p = m_Tracker.parameters[s])
            for (const ConstantBufferParameters& cb : p->constantBuffers)
                if (cb.bindIndex >= 0 && cb.bindIndex < 16)
                    m_StageBuffers[s][cb.bindIndex] = GetConstantBufferRecord(cb.nameId, uint32_t(cb.size));
        if (values != nullptr)
            WriteProgramValues(s, values[s + 1]);
    }
}

// Reads a prepared value stream in its fixed order: globals, each constant buffer in the
// parameters' order, then the texture bindings. A section with nowhere to go is still read, since
// skipping it would make the next section start at the wrong byte.
void GfxDeviceD3D12Base::WriteProgramValues(int stage, const uint8_t* stream)
{
    const GpuProgramParameters* p = m_Tracker.parameters[stage];
    if (stream == nullptr || p == nullptr)
        return;
    // Direct3D 12 programs keep every value in constant buffers: the global
    // section is read and dropped.
    WriteD3D12ValueList(p->globals, stream, nullptr);
    for (const ConstantBufferParameters& cb : p->constantBuffers)
    {
        // A buffer outside the 16 slots has no record. The null target makes its values be read
        // and discarded.
        ConstantBufferRecord* record =
            cb.bindIndex >= 0 && cb.bindIndex < 16 ? m_StageBuffers[stage][cb.bindIndex] : nullptr;
        WriteD3D12ValueList(cb, stream, record != nullptr ? &record->target : nullptr);
    }
    // The tracker's slot becomes the engine's stage number again: slot 0 is stage 1.
    stream = GfxDevice::ApplyTextureBindings(stream, *this, stage + 1);
}

// Updates the values of the programs already bound. Each stage turns the sheet into a value stream
// of its own and passes it through the same path as SetShaders, so the layout key doesn't change.
void GfxDeviceD3D12Base::ApplyShaderProperties(const PropertyValueSheet* sheet)
{
    if (sheet == nullptr)
        return;
    for (int s = 0; s < kStages; ++s)
    {
        if (m_Tracker.parameters[s] == nullptr)
            continue;
        DynamicArray<uint8_t> values(kMemTempAlloc);
        m_Tracker.parameters[s]->PrepareValues(reinterpret_cast<const PropertySheetData*>(sheet), values);
        WriteProgramValues(s, values.Data());
    }
}

bool GfxDeviceD3D12Base::IsShaderActive(int32_t shaderStage)
{
    const int slot = StageSlot(shaderStage);
    return slot >= 0 && m_Tracker.programs[slot] != nullptr;
}

// Only tracks the bindings; descriptors are written when the next draw finds the table's contents
// changed. Registers outside 0 to 31 are skipped along with their sampler.
void GfxDeviceD3D12Base::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings)
{
    const int stage = StageSlot(shaderStage);
    if (stage < 0 || bindings == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t reg = bindings[i].textureRegister;
        if (reg < 0 || reg >= 32)
            continue;
        D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(bindings[i].texture);
        // A texture is not sampled while it is the first render target.
        const bool target = record != nullptr && record->surface != nullptr && m_Tracker.colorCount > 0 &&
                            m_Tracker.colors[0] == record->surface;
        const bool usable = record != nullptr && record->resource != nullptr && !target;
        m_Tracker.textureViews[stage][reg] = usable ? record->view.handle : D3D12_CPU_DESCRIPTOR_HANDLE{};
        m_Tracker.textureResources[stage][reg] = usable ? record->resource : nullptr;
        const int32_t sampler = bindings[i].samplerIndex;
        if (sampler >= 0 && sampler < 32)
            m_Tracker.samplers[stage][sampler] =
                usable ? record->sampler.descriptor.handle : D3D12_CPU_DESCRIPTOR_HANDLE{};
    }
}

// ---------------------------------------------------------------------------
// Built-in matrices

void GfxDeviceD3D12Base::BeforeDrawCall()
{
    // The view-projection product is derived from the other matrices, so it is brought up to date
    // before its address is used below.
    if (m_TransformDirtyBits != 0)
    {
        UpdateViewProjectionMatrix();
        m_TransformDirtyBits = 0;
    }
    Matrix4x4f inverseWorld;
    bool inverted = false;
    const Matrix4x4f* const view = &m_BuiltinParamValues.matrices[kBuiltinMatrixView];
    // Indexed by the per-draw matrix number. The inverse is listed by address and filled in later,
    // so the inversion is paid for only when a program asks for it.
    const Matrix4x4f* const matrices[kPerDrawMatrixCount] = {
        &m_WorldMatrix,
        &inverseWorld,
        view,
        &m_BuiltinParamValues.matrices[kBuiltinMatrixInverseView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixProjection],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection]};
    for (int s = 0; s < kStages; ++s)
    {
        const GpuProgramParameters* p = m_Tracker.parameters[s];
        if (p == nullptr)
            continue;
        // Writes matrix k at a byte offset of the buffer that cbInfo names. A negative index or a
        // zero cbInfo means the program doesn't use that matrix.
        auto write = [&](int k, int32_t index, int32_t cbInfo)
        {
            if (index < 0 || cbInfo == 0)
                return;
            // Done at most once per call, however many stages and bindings want it.
            if (k == kPerDrawWorldToObject && !inverted)
            {
                // A matrix that cannot be inverted gives zeros.
                if (!InvertMatrix4x4General3D(m_WorldMatrix, inverseWorld))
                    inverseWorld = Matrix4x4f();
                inverted = true;
            }
            const uint32_t info = uint32_t(cbInfo);
            // Only a buffer the program registered is written, and only inside it.
            for (const ConstantBufferParameters& cb : p->constantBuffers)
            {
                // Splits cbInfo into name and size: 0x01000005 looks for name 5 with 256 bytes.
                // Both must match, in the same way as the record key.
                if ((uint32_t(cb.nameId) & 0xFFFFu) != (info & 0xFFFFu) || uint32_t(cb.size) != (info >> 16) ||
                    cb.bindIndex < 0 || cb.bindIndex >= 16)
                    continue;
                ConstantBufferRecord* record = m_StageBuffers[s][cb.bindIndex];
                // A matrix takes 64 bytes, so a 256-byte buffer accepts offsets up to 192.
                if (record == nullptr || record->target.data == nullptr || uint32_t(index) + 64 > record->target.size)
                    return;
                // An unchanged matrix leaves the buffer clean, which saves a new upload and the
                // table rewrite that a new address would cause.
                if (memcmp(record->target.data + index, matrices[k]->m_Data, 64) != 0)
                {
                    memcpy(record->target.data + index, matrices[k]->m_Data, 64);
                    record->target.dirty = true;
                }
                return;
            }
        };
        const BuiltinMatrixBindings& slots = p->builtinMatrices;
        for (int k = 0; k < kPerDrawMatrixCount; ++k)
        {
            write(k, slots.current[k].index, slots.current[k].cbInfo);
            // A program can want the same matrix in more than one place, so the earlier bindings
            // are written as well as the current one.
            for (const EarlierMatrixBinding& earlier : slots.earlier[k])
                write(k, earlier.index, earlier.cbInfo);
        }
    }
}

// Compares the draw's topology with the input the geometry program expects, where 0 stands for no
// geometry program. A mismatch is counted each time but logged once, and the caller drops the
// draw.
bool GfxDeviceD3D12Base::CheckTopology(int32_t topology)
{
    const D3D12GpuProgram* geometry = m_Tracker.programs[2];
    const uint8_t input = geometry != nullptr ? geometry->geometryInput : 0;
    if (IsTopologyValidForGeometryShader(input, topology))
        return true;
    ++m_RejectedTopologies;
    LogMessageOnce(String("d3d12: the given primitive topology does not match the topology expected by the geometry "
                          "shader."),
                   kLogModeErrorEntry);
    return false;
}

// ---------------------------------------------------------------------------
// State application

bool GfxDeviceD3D12Base::ApplyStageTables(ID3D12GraphicsCommandList* list, const D3D12RootSignatureRecord& root,
                                          bool& recorded)
{
    D3D12GraphicsContext& context = *m_CurrentContext;
    D3D12GraphicsContext::AppliedState& applied = context.GetApplied();
    ID3D12Device* device = GetD3D12Device();
    std::vector<uint64_t> wanted;
    for (int s = 0; s < kStages; ++s)
    {
        const uint32_t srvs = m_Tracker.layoutKey[s], cbvs = m_Tracker.layoutKey[5 + s];
        const uint32_t samplers = m_Tracker.layoutKey[10 + s];
        for (int kind = 0; kind < 2; ++kind)
        {
            const uint8_t table = kind == 0 ? root.resourceTables[s] : root.samplerTables[s];
            // The root signature has no table of this kind for the stage, so there is nothing to
            // fill.
            if (table == kD3D12NoRootTable)
                continue;
            // What the table holds: views by handle, constant buffers by address.
            wanted.clear();
            if (kind == 0)
            {
                for (uint32_t i = 0; i < srvs; ++i)
                    wanted.push_back(m_Tracker.textureViews[s][i].ptr);
                for (uint32_t i = 0; i < cbvs; ++i)
                {
                    ConstantBufferRecord* record = i < 16 ? m_StageBuffers[s][i] : nullptr;
                    wanted.push_back(record != nullptr ? record->gpuAddress : 0);
                }
            }
            else
                for (uint32_t i = 0; i < samplers; ++i)
                    wanted.push_back(m_Tracker.samplers[s][i].ptr);
            std::vector<uint64_t>& last = applied.tables[kind * kStages + s];
            // Equal contents alone aren't enough. A zero handle means the table was dropped by a
            // new heap or root signature and must be set again. Samplers of stage 2 sit at index
            // 7, that is 1 * 5 + 2.
            if (last == wanted && applied.tableHandles[kind * kStages + s].ptr != 0)
                continue;
            recorded = true;
            const uint32_t count = uint32_t(wanted.size());
            D3D12_CPU_DESCRIPTOR_HANDLE cpu = {};
            D3D12_GPU_DESCRIPTOR_HANDLE gpu = {};
            if (!context.TakeDescriptors(kind, count, cpu, gpu))
                return false;
            const D3D12BlockAllocation& block = kind == 0 ? context.GetViewBlock() : context.GetSamplerBlock();
            // The check follows TakeDescriptors because that call may move on to a new block.
            if (applied.heaps[kind] != block.heap)
            {
                // New heaps drop every table set before: all are set again.
                applied.heaps[kind] = block.heap;
                ID3D12DescriptorHeap* heaps[2] = {applied.heaps[0], applied.heaps[1]};
                const UINT heapCount = heaps[0] != nullptr && heaps[1] != nullptr ? 2 : 1;
                if (heaps[0] == nullptr)
                    heaps[0] = heaps[1];
                list->SetDescriptorHeaps(heapCount, heaps);
                for (int t = 0; t < 10; ++t)
                    applied.tableHandles[t] = {};
                // Restarts the stage loop: the break leaves the inner loop and the increment
                // brings s back to 0. Tables set earlier in this call were written to the old
                // heap, so they have to be redone too.
                s = -1;
                break;
            }
            const D3D12_DESCRIPTOR_HEAP_TYPE type =
                kind == 0 ? D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV : D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
            const uint32_t increment = device->GetDescriptorHandleIncrementSize(type);
            for (uint32_t i = 0; i < count; ++i)
            {
                D3D12_CPU_DESCRIPTOR_HANDLE at = {cpu.ptr + SIZE_T(i) * increment};
                if (kind == 1)
                {
                    D3D12_CPU_DESCRIPTOR_HANDLE source = m_Tracker.samplers[s][i];
                    // An empty sampler slot takes a predefined sampler, as samplers have no null
                    // descriptor to copy.
                    if (source.ptr == 0 && GetSamplerCache() != nullptr)
                        source = GetSamplerCache()->GetPredefined(2).descriptor.handle;
                    device->CopyDescriptorsSimple(1, at, source, type);
                }
                else if (i < srvs)
                {
                    D3D12_CPU_DESCRIPTOR_HANDLE source = m_Tracker.textureViews[s][i];
                    if (source.ptr == 0)
                        source = g_D3D12NullDescriptors.texture.handle;
                    else if (m_Tracker.textureResources[s][i] != nullptr)
                        context.TrackResourceState(
                            m_Tracker.textureResources[s][i],
                            D3D12_RESOURCE_STATES(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
                                                  D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE));
                    device->CopyDescriptorsSimple(1, at, source, type);
                }
                else
                {
                    ConstantBufferRecord* record = m_StageBuffers[s][i - srvs];
                    if (record != nullptr && record->gpuAddress != 0)
                    {
                        // The same rounding as the upload in ApplyDrawState, so the view covers
                        // exactly the block that was filled.
                        const uint32_t size =
                            (record->target.size + kConstantBufferAlignment - 1) & ~(kConstantBufferAlignment - 1);
                        const D3D12_CONSTANT_BUFFER_VIEW_DESC view = {record->gpuAddress, size};
                        device->CreateConstantBufferView(&view, at);
                    }
                    else
                        device->CopyDescriptorsSimple(1, at, g_D3D12NullDescriptors.constantBuffer.handle, type);
                }
            }
            // Stored only after the descriptors are written, so a failed or restarted pass doesn't
            // leave contents marked as current.
            last = wanted;
            applied.tableHandles[kind * kStages + s] = gpu;
            list->SetGraphicsRootDescriptorTable(table, gpu);
        }
    }
    return true;
}

// Gathers everything a draw depends on and records only what differs from the context's applied
// state. The order matters: targets, pipeline, constant uploads, root signature, then tables and
// the remaining fixed state. False means the draw must be skipped.
bool GfxDeviceD3D12Base::ApplyDrawState(int32_t topology, VertexDeclaration* declaration,
                                        const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t viewCount,
                                        const D3D12_INDEX_BUFFER_VIEW* indexView)
{
    if (m_Tracker.programs[0] == nullptr || m_Tracker.programs[1] == nullptr || m_CurrentContext == nullptr ||
        m_CurrentFrame == nullptr || m_FreeRecord == nullptr)
        return false;
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    D3D12RootSignatureRecord* root = core != nullptr ? core->GetRootSignature(m_Tracker.layoutKey) : nullptr;
    if (root == nullptr)
        return false;
    D3D12_CPU_DESCRIPTOR_HANDLE colorViews[8] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE depthView = {};
    int colorCount = 0;
    D3D12GraphicsContext::AppliedState& applied = m_CurrentContext->GetApplied();
    // A new recording binds the targets again.
    if (!m_Tracker.targetsApplied || !applied.targets)
    {
        if (!ApplyRenderTargets(colorViews, colorCount, &depthView))
            return false;
        applied.targets = true;
    }

    D3D12GraphicsPipelineKey key = MakeZeroedPipelineKey();
    key.rootSignature = root->rootSignature;
    for (int s = 0; s < kStages; ++s)
        key.shaders[s] = m_Tracker.programs[s] != nullptr ? &m_Tracker.programs[s]->code : nullptr;
    // Depth-only color surfaces are left out and the rest close up. If the second of three targets
    // is depth-only, the third takes format slot 1. The sRGB view format is used only when sRGB
    // writing is on and the surface has one.
    for (int i = 0, bound = 0; i < m_Tracker.colorCount; ++i)
    {
        const auto* color = static_cast<const D3D12ColorSurface*>(m_Tracker.colors[i]);
        if (IsD3D12DepthOnlyColorSurface(color))
            continue;
        const bool srgb = GetSRGBWrite() && color->viewFormats[0] != 0;
        key.renderTargetFormats[bound++] = DXGI_FORMAT(srgb ? color->viewFormats[0] : color->format);
    }
    const auto* depth = static_cast<const D3D12DepthSurface*>(m_Tracker.depthSurface);
    key.depthStencilFormat =
        depth != nullptr && depth->resource != nullptr ? DXGI_FORMAT(depth->format) : DXGI_FORMAT_UNKNOWN;
    // The sample count comes from the first color target, or from depth when there is no color. A
    // missing surface or a count of zero gives 1.
    const RenderSurface* first = m_Tracker.colorCount > 0 ? m_Tracker.colors[0] : m_Tracker.depthSurface;
    key.sampleCount = first != nullptr && first->samples > 0 ? uint32_t(first->samples) : 1;
    key.declaration = reinterpret_cast<VertexDeclarationD3D12*>(declaration);
    key.blend = reinterpret_cast<const BlendStateDesc*>(m_Tracker.blend);
    key.raster = reinterpret_cast<const RasterStateDesc*>(m_Tracker.raster);
    key.depth = reinterpret_cast<const DepthStateDesc*>(m_Tracker.depth);
    key.stencil = reinterpret_cast<const StencilStateDesc*>(m_Tracker.stencil);
    key.topology = topology;
    key.globalDepthBias = m_Tracker.depthBias;
    key.globalSlopeBias = m_Tracker.slopeDepthBias;
    key.forcedCullMode = m_Tracker.forceCullMode;
    key.flags = m_Tracker.keyFlags & 0xF;
    ID3D12PipelineState* pipeline = core->GetGraphicsPipelineState(key);
    if (pipeline == nullptr)
        return false;

    // Constant buffers written since their last upload go to fresh memory.
    for (int s = 0; s < kStages; ++s)
        for (ConstantBufferRecord* record : m_StageBuffers[s])
        {
            if (record == nullptr || record->target.data == nullptr || (!record->target.dirty && record->gpuAddress))
                continue;
            const uint32_t size =
                (record->target.size + kConstantBufferAlignment - 1) & ~(kConstantBufferAlignment - 1);
            D3D12UploadAllocation memory;
            AllocateUploadMemory(m_CurrentContext->GetUploadOwner(), *m_CurrentFrame, *m_FreeRecord, memory, size,
                                 kConstantBufferAlignment);
            if (memory.cpu == nullptr)
                return false;
            // The padding up to the next 256 bytes is cleared as well, since the view makes it
            // readable to the shader.
            memset(memory.cpu, 0, size);
            memcpy(memory.cpu, record->target.data, record->target.size);
            record->gpuAddress = memory.gpu;
            record->target.dirty = false;
        }

    ID3D12GraphicsCommandList* list = m_CurrentContext->GetCommandList();
    bool recorded = false;
    if (applied.rootSignature != root->rootSignature)
    {
        list->SetGraphicsRootSignature(root->rootSignature);
        applied.rootSignature = root->rootSignature;
        // Setting a root signature drops the tables bound under the old one. The zero handles make
        // ApplyStageTables set them all again.
        for (int t = 0; t < 10; ++t)
            applied.tableHandles[t] = {};
        recorded = true;
    }
    // Tables are written when their contents changed.
    if (!ApplyStageTables(list, *root, recorded))
        return false;
    // A signature with a UAV table needs it filled even when no target is set; the missing ones
    // become null views.
    if (root->uavTable != kD3D12NoRootTable && !ApplyRandomWriteTable(list, *root, recorded))
        return false;
    if (applied.pipeline != pipeline)
    {
        list->SetPipelineState(pipeline);
        applied.pipeline = pipeline;
        recorded = true;
    }
    // Any program in slot 3 or 4 means tessellation, which takes patch lists. Topologies outside 0
    // to 5 become undefined.
    const D3D_PRIMITIVE_TOPOLOGY primitive =
        topology >= 0 && topology < 6
            ? (m_Tracker.programs[3] != nullptr || m_Tracker.programs[4] != nullptr ? kPatchTopologies[topology]
                                                                                    : kTopologies[topology])
            : D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    if (applied.topology != int32_t(primitive))
    {
        list->IASetPrimitiveTopology(primitive);
        applied.topology = int32_t(primitive);
        recorded = true;
    }
    const RectInt& v = m_Tracker.appliedViewport;
    const D3D12_VIEWPORT viewport = {float(v.x), float(v.y), float(v.width), float(v.height), 0.0f, 1.0f};
    if (memcmp(&applied.viewport, &viewport, sizeof(viewport)) != 0)
    {
        list->RSSetViewports(1, &viewport);
        applied.viewport = viewport;
        recorded = true;
    }
    const RectInt& c = m_Tracker.appliedScissor;
    // Direct3D wants edges where the engine keeps a size: x 10 with width 100 gives left 10 and
    // right 110.
    const D3D12_RECT scissor = {LONG(c.x), LONG(c.y), LONG(c.x + c.width), LONG(c.y + c.height)};
    if (memcmp(&applied.scissor, &scissor, sizeof(scissor)) != 0)
    {
        list->RSSetScissorRects(1, &scissor);
        applied.scissor = scissor;
        recorded = true;
    }
    if (applied.stencilRef != m_Tracker.stencilRef)
    {
        list->OMSetStencilRef(UINT(m_Tracker.stencilRef));
        applied.stencilRef = m_Tracker.stencilRef;
        recorded = true;
    }

    const uint32_t count = std::min(viewCount, 8u);
    // Without streams the previous vertex buffers stay bound and cached, so a following draw with
    // the same streams records nothing.
    if (count != 0 && (count != applied.streamCount || memcmp(views, applied.streams, sizeof(views[0]) * count) != 0))
    {
        list->IASetVertexBuffers(0, count, views);
        memcpy(applied.streams, views, sizeof(views[0]) * count);
        applied.streamCount = count;
        recorded = true;
    }
    if (indexView != nullptr && memcmp(indexView, &applied.index, sizeof(*indexView)) != 0)
    {
        list->IASetIndexBuffer(indexView);
        applied.index = *indexView;
        recorded = true;
    }
    // Counts the draws that needed any state recorded, not the single changes.
    if (recorded)
        ++m_AppliedStates;
    return true;
}

// ---------------------------------------------------------------------------
// Draws

void GfxDeviceD3D12Base::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                     uint32_t)
{
    if (ranges != nullptr && rangeCount > 0 &&
        ApplyStreamsAndState(ranges[0].topology, indexBuffer, streams, streamCount, declaration))
        DrawRanges(ranges, rangeCount, indexBuffer != nullptr);
}

void GfxDeviceD3D12Base::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                             int32_t streamCount, VertexDeclaration* declaration, uint32_t,
                                             int32_t topology, DeviceBufferId argsBuffer, uint32_t argsOffset)
{
    // The engine's id of a compute buffer is its handle's word.
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(uint32_t(argsBuffer.m_ID)))};
    const ComputeBufferRecord* record = FindComputeBuffer(arguments);
    // Checked up front because ExecuteIndirectDraw follows these pointers without testing them.
    if (record == nullptr || record->buffer == nullptr || record->buffer->resource == nullptr)
        return;
    if (ApplyStreamsAndState(topology, indexBuffer, streams, streamCount, declaration))
        ExecuteIndirectDraw(arguments, argsOffset, indexBuffer != nullptr);
}

void GfxDeviceD3D12Base::DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    const ComputeBufferRecord* record = FindComputeBuffer(argsBuffer);
    if (record == nullptr || record->buffer == nullptr || record->buffer->resource == nullptr)
        return;
    // No streams, index buffer or declaration: the vertex program has to make its own vertices,
    // and the arguments are read as a non-indexed draw.
    if (ApplyStreamsAndState(topology, nullptr, nullptr, 0, nullptr))
        ExecuteIndirectDraw(argsBuffer, argsOffset, false);
}

// Callers must have resolved the buffer and applied the draw state already. The argument
// transition comes after the state, right before the command that reads the buffer.
void GfxDeviceD3D12Base::ExecuteIndirectDraw(ComputeBufferHandle arguments, uint32_t offset, bool indexed)
{
    ID3D12Resource* resource = FindComputeBuffer(arguments)->buffer->resource;
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    ID3D12CommandSignature* signature = core != nullptr ? core->GetDrawIndirectSignature(indexed) : nullptr;
    if (signature == nullptr)
        return;
    m_CurrentContext->TrackResourceState(resource, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT);
    m_CurrentContext->GetCommandList()->ExecuteIndirect(signature, 1, resource, offset, nullptr, 0);
}

// The common start of draws that come with engine buffers: it checks the topology, refreshes the
// matrices, tracks each buffer and builds the views. On false, nothing may be drawn.
bool GfxDeviceD3D12Base::ApplyStreamsAndState(int32_t topology, GfxBuffer* indexBuffer,
                                              const VertexStreamSource* streams, int32_t streamCount,
                                              VertexDeclaration* declaration)
{
    // An index buffer without memory draws nothing.
    if (!CheckTopology(topology) || m_CurrentContext == nullptr ||
        (indexBuffer != nullptr && static_cast<GfxBufferD3D12*>(indexBuffer)->GetResource() == nullptr))
        return false;
    BeforeDrawCall();
    // Each bound buffer is kept until the GPU has read it.
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    // The fence value of the work being recorded. Stamping it on each buffer ties the buffer's
    // lifetime to that work.
    const uint64_t lastUse = core != nullptr ? core->GetRecordingFenceValue() : 0;
    D3D12_VERTEX_BUFFER_VIEW views[8] = {};
    const uint32_t count = streams != nullptr ? uint32_t(std::clamp(streamCount, 0, 8)) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* buffer = static_cast<GfxBufferD3D12*>(streams[i].buffer);
        // A missing buffer leaves its view zeroed but keeps its position, so the streams after it
        // don't move down a slot.
        if (buffer == nullptr || buffer->GetResource() == nullptr)
            continue;
        buffer->SetLastUseFenceValue(lastUse);
        m_CurrentContext->TrackResourceState(buffer->GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
        views[i] = {buffer->GetGpuAddress(), UINT(buffer->GetDesc().size), streams[i].stride};
    }
    D3D12_INDEX_BUFFER_VIEW indexView = {};
    auto* index = static_cast<GfxBufferD3D12*>(indexBuffer);
    const bool indexed = index != nullptr && index->GetResource() != nullptr;
    if (indexed)
    {
        index->SetLastUseFenceValue(lastUse);
        m_CurrentContext->TrackResourceState(index->GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
        // Indices are taken as 16-bit, which matches the division by two in DrawRanges.
        indexView = {index->GetGpuAddress(), UINT(index->GetDesc().size), DXGI_FORMAT_R16_UINT};
    }
    return ApplyDrawState(topology, declaration, views, count, indexed ? &indexView : nullptr);
}

// Takes views that are already built, so the fence stamps and resource states that
// ApplyStreamsAndState handles are up to the caller here.
void GfxDeviceD3D12Base::DrawPreparedBuffers(const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t viewCount,
                                             const D3D12_INDEX_BUFFER_VIEW* indexView, const DrawBuffersRange* ranges,
                                             int32_t rangeCount, VertexDeclaration* declaration)
{
    if (ranges == nullptr || rangeCount <= 0 || !CheckTopology(ranges[0].topology))
        return;
    BeforeDrawCall();
    if (ApplyDrawState(ranges[0].topology, declaration, views, viewCount, indexView))
        DrawRanges(ranges, rangeCount, indexView != nullptr);
}

// Issues one draw per range and counts it. ApplyDrawState must have succeeded just before, as the
// context is used unchecked.
void GfxDeviceD3D12Base::DrawRanges(const DrawBuffersRange* ranges, int32_t rangeCount, bool indexed)
{
    ID3D12GraphicsCommandList* list = m_CurrentContext->GetCommandList();
    GfxDeviceStats::Counters& stats = m_Stats.GetCounters();
    const bool tessellated = m_Tracker.programs[3] != nullptr || m_Tracker.programs[4] != nullptr;
    D3D12GraphicsContext::AppliedState& applied = m_CurrentContext->GetApplied();
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (range.topology >= 0 && range.topology < 6)
        {
            const D3D_PRIMITIVE_TOPOLOGY primitive =
                tessellated ? kPatchTopologies[range.topology] : kTopologies[range.topology];
            // Ranges can differ in topology. Going through the applied state keeps the cache true
            // for the next draw and skips repeats.
            if (applied.topology != int32_t(primitive))
            {
                list->IASetPrimitiveTopology(primitive);
                applied.topology = int32_t(primitive);
            }
        }
        // The first reserved word carries the instance count, and zero means an ordinary draw of
        // one instance.
        const uint32_t instances = range.reserved[0] == 0 ? 1 : range.reserved[0];
        uint32_t n;
        if (indexed)
        {
            // The start is given in bytes, while Direct3D counts indices: byte 12 is index 6.
            list->DrawIndexedInstanced(range.indexCount, instances, range.firstIndexByte / 2, INT(range.baseVertex), 0);
            n = range.indexCount;
        }
        else
        {
            list->DrawInstanced(range.vertexCount, instances, range.firstVertex, 0);
            n = range.vertexCount;
        }
        stats.triangles += PrimitiveCountOfTopology(range.topology, int(n)) * int(instances);
        stats.vertices += int(range.vertexCount * instances);
        stats.drawCalls += 1;
        // However many ranges a call has, it adds one batch, while each range adds a draw call.
        if (i == 0)
            stats.batches += 1;
    }
}

// Draws without any vertex input. The matrices are refreshed before the state is applied, as in
// the other draw paths, so that the upload includes them.
void GfxDeviceD3D12Base::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!CheckTopology(topology))
        return;
    BeforeDrawCall();
    if (m_CurrentContext == nullptr || !ApplyDrawState(topology, nullptr, nullptr, 0, nullptr))
        return;
    m_CurrentContext->GetCommandList()->DrawInstanced(UINT(vertexCount), UINT(instanceCount), 0, 0);
}
