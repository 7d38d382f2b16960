// Programs, constant data and draws of the Vulkan device.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCompute.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKPipelineCache.h"
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

using namespace VulkanEntryPoints;

namespace
{
// Turns the engine's program, constant, texture and geometry state into recorded Vulkan draws.
// SetShaders picks the program and gives its constant buffers slices of the uniform ring; property
// values and built-in matrices are then written into those slots through WriteConstant. Each draw
// passes through PrepareDraw, which makes sure a pass is open, binds changed constants, applies
// the pipeline and binds the descriptor sets, before geometry is bound and the draw recorded.
// Constant slots and geometry bindings are remembered between draws, so unchanged state is not
// recorded again.
GpuProgramVK* AsProgram(GpuProgram* program)
{
    return program != nullptr && program->kind == kVKGpuProgramKind ? static_cast<GpuProgramVK*>(program) : nullptr;
}

// Draw entry points refuse this topology, as Vulkan has no quad primitive.
constexpr int kQuadTopology = 2;
} // namespace

// ---------------------------------------------------------------------------
// Programs and constants

void GfxDeviceVKBase::SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                           const void* fallback)
{
    SetShadersWithPreparedValues(*this, programs, sheet, fallback);
}

void GfxDeviceVKBase::SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                                 const uint8_t* const* values)
{
    // The pass comes first because the ring allocation below is made for m_CurrentRecorder, which
    // this call may replace.
    EnsureDrawPass();
    for (int i = 0; i < 6; ++i)
        m_PendingState.programs[i] = programs != nullptr ? programs[i] : nullptr;
    GpuProgramVK* program = nullptr;
    int stage = 0;
    // The first stage from vertex onward that holds a Vulkan program wins. That one object serves
    // the whole pipeline, and its stage index also selects the matching parameters and values.
    for (int i = kShaderStageVertex; i < kShaderStageCount && program == nullptr; ++i)
        if ((program = AsProgram(m_PendingState.programs[i])) != nullptr)
            stage = i;
    m_Program = program;
    m_Parameters = program != nullptr && parameters != nullptr ? parameters[stage] : nullptr;
    // Cleared before the early return, so slots of the previous program cannot be written on
    // behalf of a program that has none.
    m_Constants.clear();
    if (program == nullptr || program->noDeviceObjects)
        return;

    // Every set is assigned, including those past the program's setCount, so no layout of the
    // previous program stays behind.
    for (uint32_t s = 0; s < kVKDescriptorSetCount; ++s)
        m_Descriptors.SetSetLayout(s, program->setLayouts[s], kVKBindingsPerSet - 1, program->bindingTypes[s]);
    m_Descriptors.SetPipelineLayout(program->interface.layout, program->setCount);
    m_Descriptors.SetPushConstants(program->pushConstantWord);

    // One chunk of the frame ring holds every constant buffer of the program.
    UniformRingAllocation chunk;
    // If the allocation fails or there is no ring, the slots are still created but with null data,
    // and WriteConstant ignores them.
    if (program->totalConstantSize != 0 && m_UniformRing != nullptr)
        chunk = m_UniformRing->Allocate(program->totalConstantSize, m_CurrentRecorder);
    // Ring memory is reused and may hold old values; clearing it makes constants that nobody sets
    // read as zero.
    if (chunk.pointer != nullptr)
        memset(chunk.pointer, 0, program->totalConstantSize);
    uint64_t offset = 0;
    for (const VKProgramResources::ConstantBuffer& cb : program->resources.constantBuffers)
    {
        VKConstantSlot slot;
        slot.bindWord = cb.bindWord;
        slot.size = cb.size;
        slot.buffer = chunk.buffer;
        // offset and data describe the same slice, one as the position inside the Vulkan buffer
        // and the other as the CPU address.
        slot.offset = chunk.offset + offset;
        slot.data = chunk.pointer != nullptr ? static_cast<uint8_t*>(chunk.pointer) + offset : nullptr;
        m_Constants.push_back(slot);
        // Rounds up to the alignment Vulkan demands of uniform buffer offsets. With an alignment
        // of 256, a size of 80 advances by 256 and a size of 300 by 512. The program's
        // totalConstantSize has to cover these padded slices.
        offset += (cb.size + m_UniformAlignment - 1) / m_UniformAlignment * m_UniformAlignment;
    }
    // Writes are forced because no draw has read the new chunk yet: they go straight in, without a
    // comparison or a move to another slice.
    if (values != nullptr && m_Parameters != nullptr)
        WriteProgramValues(values[stage], true);
}

bool GfxDeviceVKBase::IsShaderActive(int32_t shaderStage)
{
    // Engine stages vertex, fragment, geometry, hull, domain.
    static const int kProgramStage[6] = {-1, 0, 1, 4, 2, 3};
    const GpuProgramVK* program = m_Program;
    // The table reorders the later stages: engine stage 3, geometry, is program stage 4, while
    // hull and domain, 4 and 5, become 2 and 3. The range check keeps the -1 entry from being
    // used.
    return program != nullptr && shaderStage >= 1 && shaderStage <= 5 && program->HasStage(kProgramStage[shaderStage]);
}

void GfxDeviceVKBase::ApplyShaderProperties(const PropertyValueSheet* sheet)
{
    // Without a program and its parameters there is no layout to pack the sheet against, so the
    // call has no effect.
    if (sheet == nullptr || m_Program == nullptr || m_Parameters == nullptr)
        return;
    EnsureDrawPass();
    DynamicArray<uint8_t> values(kMemTempAlloc);
    m_Parameters->PrepareValues(reinterpret_cast<const PropertySheetData*>(sheet), values);
    // Not forced, so values equal to the current ones cost no new ring slice.
    WriteProgramValues(values.Data(), false);
}

// Reads one packed stream in a fixed order: global values, a section for each constant buffer,
// texture bindings, then buffer bindings. Each part leaves the pointer at the start of the next,
// so none may be left out, even when its values are unused.
void GfxDeviceVKBase::WriteProgramValues(const uint8_t* stream, bool force)
{
    if (stream == nullptr || m_Parameters == nullptr)
        return;
    // Vulkan programs have no loose uniforms: the global section is passed over.
    WriteValueSection(m_Parameters->globals, -1, stream, false);
    for (size_t i = 0; i < m_Parameters->constantBuffers.size(); ++i)
        WriteValueSection(m_Parameters->constantBuffers[i], int(i), stream, force);
    // The shared helper walks the texture part and calls back into this device; it returns the
    // position just after that part.
    stream = GfxDevice::ApplyTextureBindings(stream, *this, kShaderStageFragment);
    for (;;)
    {
        uint32_t index, handle;
        // The index is read alone first, because the end mark is a single word with no handle
        // after it.
        memcpy(&index, stream, 4);
        if (index == kPackedBufferSectionEnd)
            break;
        memcpy(&handle, stream + 4, 4);
        stream += 8;
        // An index outside the parameter list is ignored, but its 8 bytes have already been
        // consumed, so the next pair is still read correctly.
        if (index < m_Parameters->buffers.Size())
            BindProgramBuffer(uint32_t(m_Parameters->buffers[index].index), int32_t(handle));
    }
}

namespace
{
// Size of one element in the stream, not in the constant buffer: 64 bytes for a matrix, 4 for a
// scalar and 16 for a vector, even one with two or three components. An unknown parameter counts
// as a vector.
size_t ElementBytes(const ValueParameter* p)
{
    const bool matrix = p != nullptr && (p->flags & 1) != 0;
    return matrix ? 64 : (p != nullptr && p->colCount == 1) ? 4 : 16;
}
} // namespace

// Unpacks one section into constant buffer number buffer. A negative number only moves the stream
// past the section.
void GfxDeviceVKBase::WriteValueSection(const ValueParameterList& list, int buffer, const uint8_t*& stream, bool force)
{
    for (;;)
    {
        uint32_t header;
        memcpy(&header, stream, 4);
        stream += 4;
        // The low half of the header is the parameter index and the high half the element count:
        // 0x00030002 means three elements of parameter 2. Index 0xFFFF closes the section.
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return;
        const int n = int(header >> 16);
        const ValueParameter* p = index < list.values.Size() ? &list.values[index] : nullptr;
        const uint8_t* values = stream;
        // The stream moves past all n elements before any entry is skipped or shortened, since the
        // next header starts right there.
        stream += ElementBytes(p) * size_t(n);
        if (p == nullptr || n == 0 || buffer < 0)
            continue;
        // Bit 0 of the flags marks a matrix, a single column marks a scalar, and a nonzero type
        // marks integer values.
        const bool matrix = (p->flags & 1) != 0, scalar = !matrix && p->colCount == 1, integer = p->type != 0;
        // Matrices 64 bytes each, scalars one word (16 in arrays), vectors their components.
        uint32_t words[64 * 16 / 4];
        // Both limits match the scratch array: 16 matrices of 64 bytes or 64 elements of 16 bytes
        // are 1024 bytes. Elements beyond the limit are dropped.
        const int elements = std::min(n, matrix ? 16 : 64);
        size_t bytes;
        if (matrix)
            bytes = size_t(elements) * 64;
        else if (scalar)
            bytes = elements == 1 ? 4 : size_t(elements) * 16;
        else
            bytes = elements == 1 ? size_t(p->colCount) * 4 : size_t(elements) * 16;
        // Clears the padding as well, so the unused words between array scalars are zero instead
        // of leftover stack contents.
        memset(words, 0, bytes);
        for (int e = 0; e < elements; ++e)
        {
            const int used = matrix ? 16 : scalar ? 1 : 4;
            // used counts the words read per element and stride the words written. An array of
            // three scalars reads words 0, 1 and 2 and stores them at words 0, 4 and 8, because
            // array elements start on 16-byte boundaries.
            const int stride = matrix ? 16 : scalar ? (elements == 1 ? 1 : 4) : 4;
            for (int c = 0; c < used; ++c)
            {
                float value;
                // Copied bytewise because the stream is a plain byte array with no promised
                // alignment for floats.
                memcpy(&value, values + (size_t(e) * size_t(used) + size_t(c)) * 4, 4);
                uint32_t word;
                // Integers travel as floats and are converted by value: 3.0 becomes 3, where
                // copying its bits would give 0x40400000. Matrices keep their float bits whatever
                // the type says.
                if (integer && !matrix)
                    word = uint32_t(int32_t(value));
                else
                    memcpy(&word, &value, 4);
                // Leaves out components the parameter does not have. A single three-component
                // vector has 12 bytes, so its fourth stream value, at byte 12, is not stored.
                if (size_t(e * stride + c) * 4 < bytes)
                    words[e * stride + c] = word;
            }
        }
        // For these parameters, index is the byte offset inside the constant buffer.
        WriteConstant(buffer, words, uint32_t(bytes), uint32_t(p->index), force);
    }
}

// Writes into the slot's current slice while no draw uses it, and otherwise moves the slot to a
// new slice first. The GPU reads a slice only when the draw runs, so changing it in place would
// alter draws already recorded.
void GfxDeviceVKBase::WriteConstant(int buffer, const void* data, uint32_t size, uint32_t offset, bool force)
{
    if (buffer < 0 || size_t(buffer) >= m_Constants.size())
        return;
    VKConstantSlot& slot = m_Constants[size_t(buffer)];
    if (slot.data == nullptr || offset >= slot.size)
        return;
    // Cuts a write at the end of the slot: 64 bytes at offset 48 of a 64-byte slot store 16. The
    // check above keeps the subtraction from wrapping.
    size = std::min(size, slot.size - offset);
    if (!slot.changedSinceDraw && !force)
    {
        // Equal bytes need neither a new slice nor a new binding, which is the usual case for
        // matrices rewritten before each draw.
        if (memcmp(slot.data + offset, data, size) == 0)
            return;
        // The last draw reads these bytes: the change goes to a fresh slice.
        const UniformRingAllocation fresh =
            m_UniformRing != nullptr ? m_UniformRing->Allocate(slot.size, m_CurrentRecorder) : UniformRingAllocation();
        // Without a new slice the change is dropped, and the slot keeps the one the last draw
        // reads.
        if (fresh.pointer == nullptr)
            return;
        // The whole slot is copied, not just the changed range, because the new slice must also
        // carry the constants this write does not touch.
        memcpy(fresh.pointer, slot.data, slot.size);
        slot.data = static_cast<uint8_t*>(fresh.pointer);
        slot.buffer = fresh.buffer;
        slot.offset = fresh.offset;
    }
    // Later writes before the next draw now go in place: ten changes between two draws take one
    // new slice, not ten.
    slot.changedSinceDraw = true;
    // Tells BeforeDrawCall to bind the slot again, since its buffer or offset may have changed.
    slot.dirty = true;
    memcpy(slot.data + offset, data, size);
}

// Gives each live slot a slice allocated for the current recorder and keeps its contents.
void GfxDeviceVKBase::MoveConstantsToCurrentPage()
{
    std::vector<uint8_t> bytes;
    for (VKConstantSlot& slot : m_Constants)
    {
        if (slot.data == nullptr || m_UniformRing == nullptr)
            continue;
        // The bytes are saved before Allocate, so the copy does not depend on the old slice
        // surviving the allocation.
        bytes.assign(slot.data, slot.data + slot.size);
        const UniformRingAllocation fresh = m_UniformRing->Allocate(slot.size, m_CurrentRecorder);
        if (fresh.pointer == nullptr)
        {
            // A slot that gets no memory is switched off: WriteConstant skips null data, and
            // BeforeDrawCall skips a null buffer.
            slot.data = nullptr;
            slot.buffer = VK_NULL_HANDLE;
            continue;
        }
        memcpy(fresh.pointer, bytes.data(), slot.size);
        slot.data = static_cast<uint8_t*>(fresh.pointer);
        slot.buffer = fresh.buffer;
        slot.offset = fresh.offset;
        // The values are the same but their place is not, so the descriptor has to be bound again.
        slot.dirty = true;
    }
}

void GfxDeviceVKBase::UpdateDerivedMatrices()
{
    // A view or projection change since the last draw leaves the
    // view-projection behind.
    if (m_TransformDirtyBits != 0)
    {
        UpdateViewProjectionMatrix();
        // Cleared after the update, so a run of draws with the same camera computes the product
        // once.
        m_TransformDirtyBits = 0;
    }
}

// Writes the per-draw matrices to the places the current program declares. It runs before each
// draw and leaves it to WriteConstant to notice unchanged values.
void GfxDeviceVKBase::WriteBuiltinMatrices()
{
    if (m_Parameters == nullptr)
        return;
    const BuiltinMatrixBindings& slots = m_Parameters->builtinMatrices;
    // The world-to-object inverse follows the world, and only for programs
    // that read it.
    bool inverseUsed = slots.current[kPerDrawWorldToObject].index >= 0;
    // A matrix can have further bindings besides the current one, and any of them is reason enough
    // to compute the inverse.
    for (const EarlierMatrixBinding& earlier : slots.earlier[kPerDrawWorldToObject])
        inverseUsed = inverseUsed || earlier.index >= 0;
    // m_InvertedWorld is the world matrix that m_InverseWorld was computed from. Comparing the two
    // saves an inversion when consecutive draws share a transform.
    if (inverseUsed && (m_InverseWorldStale || memcmp(&m_InvertedWorld, &m_WorldMatrix, sizeof(Matrix4x4f)) != 0))
    {
        m_InvertedWorld = m_WorldMatrix;
        InvertMatrix4x4General3D(m_WorldMatrix, m_InverseWorld);
        m_InverseWorldStale = false;
    }
    // The loop below indexes this array with the same k as the binding slots, so its order must
    // follow the per-draw matrix numbering.
    const Matrix4x4f* const matrices[kPerDrawMatrixCount] = {
        &m_WorldMatrix,
        &m_InverseWorld,
        &m_BuiltinParamValues.matrices[kBuiltinMatrixView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixInverseView],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixProjection],
        &m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection]};
    // Finds the constant buffer a binding refers to and writes 64 bytes at the given byte offset.
    // A negative index or a zero cbInfo means the program does not use the matrix.
    auto write = [&](int32_t index, int32_t cbInfo, const Matrix4x4f& matrix)
    {
        if (index < 0 || cbInfo == 0)
            return;
        const uint32_t info = uint32_t(cbInfo);
        for (size_t i = 0; i < m_Parameters->constantBuffers.size(); ++i)
        {
            const ConstantBufferParameters& cb = m_Parameters->constantBuffers[i];
            // cbInfo holds the low 16 bits of the buffer's name id and, above them, its size.
            // 0x01000012 matches a 256-byte buffer whose id ends in 0x0012.
            if ((uint32_t(cb.nameId) & 0xFFFFu) == (info & 0xFFFFu) && uint32_t(cb.size) == (info >> 16))
            {
                // Not forced: a matrix equal to the stored one leaves the slot where it is.
                WriteConstant(int(i), matrix.m_Data, 64, uint32_t(index), false);
                return;
            }
        }
    };
    for (int k = 0; k < kPerDrawMatrixCount; ++k)
    {
        write(slots.current[k].index, slots.current[k].cbInfo, *matrices[k]);
        for (const EarlierMatrixBinding& earlier : slots.earlier[k])
            write(earlier.index, earlier.cbInfo, *matrices[k]);
    }
}

void GfxDeviceVKBase::EnsureDrawPass()
{
    // The level alone is not enough; a recorder without a live command buffer counts as being
    // outside the pass.
    const bool inPass = m_CurrentRecorder != nullptr && m_CurrentRecorder->GetLevel() == kRecordingSecondaryInPass &&
                        m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE;
    if (!inPass)
        EnsureDrawRecording();
    else if (m_RenderPassManager != nullptr && m_RenderPassManager->AreTargetsSet())
        // New targets: their pass begins before anything is bound for it.
        m_RenderPassManager->BeginRenderPass(*this);
}

// Begins the pass when needed, writes the built-in matrices and binds the
// constant buffers that changed.
void GfxDeviceVKBase::BeforeDrawCall()
{
    // The order matters: the pass settles which recorder is used, the view-projection must be
    // current before it is written, and writing matrices can move slots, so binding comes last.
    EnsureDrawPass();
    UpdateDerivedMatrices();
    WriteBuiltinMatrices();
    for (VKConstantSlot& slot : m_Constants)
    {
        if (slot.dirty && slot.buffer != VK_NULL_HANDLE)
            m_Descriptors.BindConstantBuffer(slot.buffer, slot.offset, slot.size, slot.bindWord, slot.data);
        slot.dirty = false;
        // From here the slices belong to the draw about to be recorded, so the next differing
        // write must take a new slice.
        slot.changedSinceDraw = false;
    }
}

// Whether the image is a colour or depth attachment of the targets set.
bool GfxDeviceVKBase::IsPassAttachment(const VKImage* image) const
{
    // Expects a non-null image; null would match a surface that has no image of its own.
    // SetTextures tests for null first.
    if (m_RenderPassManager == nullptr)
        return false;
    const VKRenderTargetBinding& binding = m_RenderPassManager->GetBinding();
    const auto holds = [image](const RenderSurfaceVK* surface)
    {
        // A surface may own its image or refer to a texture's image, so both are compared.
        return surface != nullptr &&
               (surface->ownImage == image || (surface->texture != nullptr && surface->texture->image == image));
    };
    // The colour count is limited to the eight entries this loop may read.
    for (int i = 0; i < std::clamp(binding.colorCount, 0, 8); ++i)
        if (holds(binding.color[i]))
            return true;
    return holds(binding.depth);
}

void GfxDeviceVKBase::SetTextures(int32_t, int32_t count, const GfxTextureBinding* bindings)
{
    if (count <= 0 || bindings == nullptr || m_ImageManager == nullptr)
        return;
    // Comes before the attachment test, so that textures are checked against the targets of the
    // pass the draw will use.
    EnsureDrawPass();
    for (int32_t i = 0; i < count; ++i)
    {
        VKTexture* texture = m_ImageManager->FindTexture(bindings[i].texture.m_ID);
        VKImage* image = texture != nullptr ? texture->image : nullptr;
        VKSampler* sampler = texture != nullptr ? texture->sampler : nullptr;
        // A binding never keeps an earlier draw's image: an unknown texture,
        // or one the pass renders into, samples the placeholder instead.
        if (image == nullptr || IsPassAttachment(image))
        {
            // With no placeholder to offer, the binding is left as it was.
            if (m_PlaceholderImage == nullptr)
                continue;
            // Warns once per device object, since the same texture could otherwise log a line on
            // every draw.
            if (!m_WarnedPlaceholder)
            {
                m_WarnedPlaceholder = true;
                WarningString(("Vulkan: texture " + std::to_string(bindings[i].texture.m_ID) +
                               " is unknown to the device or is being rendered into; a black texture is sampled in "
                               "its place")
                                  .c_str());
            }
            image = m_PlaceholderImage;
            // A texture that is known but being rendered into keeps its own sampler; the default
            // one fills in only when there is none.
            if (sampler == nullptr)
                sampler = m_ImageManager->GetDefaultSampler();
        }
        // The register word packs the set, the binding and the shader stages together.
        const uint32_t word = uint32_t(bindings[i].textureRegister);
        m_Descriptors.BindTextureSampler(m_CurrentRecorder, *image, sampler, BindWordSet(word), BindWordBinding(word),
                                         BindWordStages(word));
    }
}

// ---------------------------------------------------------------------------
// Draws

void GfxDeviceVKBase::ResetAppliedDrawState()
{
    m_AppliedState.ResetAppliedState();
    m_AppliedDynamic = VKDynamicState();
    m_BoundGeometry = VKBoundGeometry();
    m_Descriptors.InvalidateSets();
}

// Common first half of the draws. False means nothing may be drawn; true means that pipeline and
// descriptor sets are bound and just geometry is left.
bool GfxDeviceVKBase::PrepareDraw(int topology, const VertexStreamSource* streams, int32_t streamCount,
                                  VertexDeclaration* declaration)
{
    BeforeDrawCall();
    GpuProgramVK* program = m_Program;
    // Fetched after BeforeDrawCall, which may have replaced the recorder.
    const VkCommandBuffer commands = m_CurrentRecorder != nullptr ? m_CurrentRecorder->GetCommandBuffer() : nullptr;
    if (program == nullptr || program->noDeviceObjects || commands == VK_NULL_HANDLE || m_RenderPassManager == nullptr)
        return false;

    // Collects the state a pipeline is chosen by.
    GraphicsPipelineKey key;
    key.program = program;
    // Strides are part of the key because Vulkan fixes them in the pipeline's vertex input state.
    for (int32_t i = 0; i < std::min(streamCount, 8) && streams != nullptr; ++i)
        key.strides[i] = uint16_t(streams[i].stride);
    const VKVertexDeclaration* layout = reinterpret_cast<const VKVertexDeclaration*>(declaration);
    key.vertexLayout = layout;
    key.blend = reinterpret_cast<const BlendStateDesc*>(m_PendingState.blend);
    key.raster = reinterpret_cast<const RasterStateDesc*>(m_PendingState.raster);
    key.depth = reinterpret_cast<const DepthStateDesc*>(m_PendingState.depth);
    key.stencil = reinterpret_cast<const StencilStateDesc*>(m_PendingState.stencil);
    // When a job pass key has been set it takes the place of the render pass manager's key.
    key.renderPass = m_HasJobPassKey ? m_JobPassKey : m_RenderPassManager->GetPassKey();
    key.depthBias = m_DepthBias;
    key.slopeBias = m_SlopeDepthBias;
    key.forcedCullMode = int8_t(m_PendingState.forceCullMode);
    key.topology = uint8_t(topology);
    key.flags = (m_UserBackface != 0 ? kVKPipelineUserBackface : 0u) |
                (m_PendingState.invertedWinding ? kVKPipelineInvertedWinding : 0u) |
                (GetInvertProjectionMatrix() ? kVKPipelineInvertedProjection : 0u) |
                (m_PendingState.wireframe ? kVKPipelineWireframe : 0u);

    // Viewport, scissor and stencil reference are handled as dynamic state, so changing them does
    // not call for another pipeline.
    VKDynamicState pending;
    pending.viewport = m_PendingState.viewport;
    pending.scissor = m_PendingState.scissor;
    pending.stencilReference = m_PendingState.stencilRef;
    const VKPipelineCreationContext creation{m_Context.device, m_RenderPassCache, GetPublishedPipelineCache()};
    const VKVertexChannel* channels =
        layout != nullptr ? reinterpret_cast<const VKVertexChannel*>(layout->channels) : nullptr;
    // If no pipeline can be applied the draw is given up here, before any descriptor set is bound.
    if (!ApplyPipelineState(commands, pending, m_AppliedDynamic, program->GetPipelines(), creation, key,
                            program->GetInterface(), channels))
        return false;
    // Comes before the sets are bound, as it still adds storage images and buffers to
    // m_Descriptors.
    BindRandomWriteTargets(program);
    m_Descriptors.BindDescriptorSets(commands, m_Context.device, program->GetDescriptorCaches(), program->typeCounts);
    return true;
}

void GfxDeviceVKBase::BindVertexStreams(const VertexStreamSource* streams, VkCommandBuffer commands,
                                        int32_t streamCount, uint32_t firstElement)
{
    for (int32_t i = 0; i < streamCount; ++i)
    {
        BufferVK* buffer = static_cast<BufferVK*>(streams[i].buffer);
        // An empty stream is skipped without shifting the others: stream i always goes to binding
        // i.
        if (buffer == nullptr)
            continue;
        // firstElement becomes a byte offset: element 100 of a 32-byte stream starts at byte 3200.
        // The cast makes the product 64-bit.
        BindVertexBuffer(commands, uint32_t(i), buffer->GetVkBuffer(), VkDeviceSize(streams[i].stride) * firstElement);
    }
}

// The command buffer keeps its vertex and index bindings from draw to draw;
// only a change is recorded.
void GfxDeviceVKBase::BindVertexBuffer(VkCommandBuffer commands, uint32_t binding, VkBuffer buffer, VkDeviceSize offset)
{
    // The remembered bindings hold for one command buffer. On another one they are cleared, so the
    // first bind is always recorded.
    if (m_BoundGeometry.commands != commands)
    {
        m_BoundGeometry = VKBoundGeometry();
        m_BoundGeometry.commands = commands;
    }
    if (m_BoundGeometry.vertex[binding] == buffer && m_BoundGeometry.offset[binding] == offset)
        return;
    m_BoundGeometry.vertex[binding] = buffer;
    m_BoundGeometry.offset[binding] = offset;
    vkCmdBindVertexBuffers(commands, binding, 1, &buffer, &offset);
}

void GfxDeviceVKBase::BindIndexBuffer(VkCommandBuffer commands, GfxBuffer* indexBuffer)
{
    const VkBuffer buffer = static_cast<BufferVK*>(indexBuffer)->GetVkBuffer();
    if (m_BoundGeometry.commands != commands)
    {
        m_BoundGeometry = VKBoundGeometry();
        m_BoundGeometry.commands = commands;
    }
    // The offset need not be compared, since index buffers are bound at 0 here and draws choose
    // their start through the first index.
    if (m_BoundGeometry.index == buffer)
        return;
    m_BoundGeometry.index = buffer;
    // Indices are 16-bit, which is why DrawBuffers divides firstIndexByte by 2.
    vkCmdBindIndexBuffer(commands, buffer, 0, VK_INDEX_TYPE_UINT16);
}

void GfxDeviceVKBase::BindDefaultAttributes(VkCommandBuffer commands, uint32_t binding)
{
    if (m_DefaultVertexBuffer == nullptr)
        return;
    // The default attributes always start at offset 0 of one shared buffer.
    BindVertexBuffer(commands, binding, m_DefaultVertexBuffer->GetVkBuffer(), 0);
}

void GfxDeviceVKBase::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                  const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                  uint32_t channelMask)
{
    if (ranges == nullptr || rangeCount <= 0)
        return;
    // The first range's topology decides both this check and the pipeline, so the ranges of one
    // call have to share a topology.
    if (ranges[0].topology == kQuadTopology)
    {
        // Quads have no Vulkan topology; their callers convert them to triangles.
        WarningString("Vulkan: quads are drawn only as triangles; the draw is skipped");
        return;
    }
    // Limited to the eight strides the pipeline key can hold; null streams count as none.
    streamCount = streams != nullptr ? std::min(streamCount, 8) : 0;
    if (!PrepareDraw(ranges[0].topology, streams, streamCount, declaration))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    // Rebinding ranges bind their streams at their own first vertex.
    const bool rebind = GetGraphicsCaps().vk.rebindForBaseVertex;
    // Without rebinding, one bind at element 0 serves all ranges, and each draw passes its own
    // vertex offset.
    if (!rebind)
        BindVertexStreams(streams, commands, streamCount, 0);
    const VKVertexDeclaration* layout = reinterpret_cast<const VKVertexDeclaration*>(declaration);
    const uint32_t present = layout != nullptr ? layout->channelMask : 0;
    // Channels wanted by the caller or the program but missing from the declaration come from the
    // default buffer. With 1011 wanted and 0011 present in binary, 1000 remains, so it is bound
    // right after the streams: at binding 2 for two streams.
    if (((channelMask | m_Program->GetInterface().channelMask) & ~present) != 0)
        BindDefaultAttributes(commands, uint32_t(streamCount));
    if (indexBuffer != nullptr)
        BindIndexBuffer(commands, indexBuffer);
    GfxDeviceStats::Counters& stats = m_Stats.GetCounters();
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // reserved[0] carries the instance count, and 0 stands for an ordinary draw of one
        // instance.
        const uint32_t instances = range.reserved[0] == 0 ? 1 : range.reserved[0];
        uint32_t n;
        if (indexBuffer != nullptr)
        {
            int32_t vertexOffset = int32_t(range.baseVertex);
            if (rebind)
            {
                // The base vertex is already in the stream offset here, so the draw gets 0;
                // passing it again would count it twice.
                BindVertexStreams(streams, commands, streamCount, range.baseVertex);
                vertexOffset = 0;
            }
            // firstIndexByte is a byte position while Vulkan counts indices: byte 12 is index 6.
            vkCmdDrawIndexed(commands, range.indexCount, instances, range.firstIndexByte / 2, vertexOffset, 0);
            n = range.indexCount;
        }
        else
        {
            uint32_t first = range.firstVertex;
            if (rebind)
            {
                BindVertexStreams(streams, commands, streamCount, range.firstVertex);
                first = 0;
            }
            vkCmdDraw(commands, range.vertexCount, instances, first, 0);
            n = range.vertexCount;
        }
        // Primitives are counted from the indices when there are any and from the vertices
        // otherwise, once per instance.
        stats.triangles += PrimitiveCountOfTopology(range.topology, int(n)) * int(instances);
        stats.vertices += int(range.vertexCount * instances);
        stats.drawCalls += 1;
        // A call counts as one batch however many ranges it has, while each range adds a draw
        // call.
        if (i == 0)
            stats.batches += 1;
    }
}

void GfxDeviceVKBase::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                          int32_t streamCount, VertexDeclaration* declaration, uint32_t channelMask,
                                          int32_t topology, DeviceBufferId argsBuffer, uint32_t argsOffset)
{
    // The argument buffer is looked up among the compute buffers, so a kernel can fill it and a
    // draw consume it.
    ComputeBufferVK* arguments = FindComputeBuffer(int32_t(argsBuffer.m_ID));
    // Tested before PrepareDraw, so a call that cannot draw opens no pass and binds nothing.
    if (arguments == nullptr || topology == kQuadTopology)
        return;
    streamCount = streams != nullptr ? std::min(streamCount, 8) : 0;
    if (!PrepareDraw(topology, streams, streamCount, declaration))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    // Streams are bound at element 0, because the first vertex comes from the GPU-side arguments
    // and is unknown here.
    BindVertexStreams(streams, commands, streamCount, 0);
    const VKVertexDeclaration* layout = reinterpret_cast<const VKVertexDeclaration*>(declaration);
    const uint32_t present = layout != nullptr ? layout->channelMask : 0;
    if (((channelMask | m_Program->GetInterface().channelMask) & ~present) != 0)
        BindDefaultAttributes(commands, uint32_t(streamCount));
    VKBuffer* buffer = arguments->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    if (indexBuffer != nullptr)
    {
        BindIndexBuffer(commands, indexBuffer);
        // One draw is read from argsOffset: five 32-bit words when indexed, four in the call
        // below. With a draw count of 1 Vulkan does not use the stride, so 0 will do.
        vkCmdDrawIndexedIndirect(commands, buffer->buffer, argsOffset, 1, 0);
    }
    else
        vkCmdDrawIndirect(commands, buffer->buffer, argsOffset, 1, 0);
}

void GfxDeviceVKBase::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // No streams and no declaration are passed: the vertex shader makes its positions from the
    // vertex index or from buffers.
    if (topology == kQuadTopology || !PrepareDraw(topology, nullptr, 0, nullptr))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    // With no declaration, whatever channels the program still reads come from the default buffer,
    // at binding 0 because no stream takes it.
    if ((m_Program->GetInterface().channelMask) != 0)
        BindDefaultAttributes(commands, 0);
    vkCmdDraw(commands, uint32_t(vertexCount), uint32_t(instanceCount), 0, 0);
}

void GfxDeviceVKBase::DrawNullGeometryIndexed(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                              int32_t instanceCount, int32_t startIndex)
{
    if (indexBuffer == nullptr || topology == kQuadTopology || !PrepareDraw(topology, nullptr, 0, nullptr))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    if ((m_Program->GetInterface().channelMask) != 0)
        BindDefaultAttributes(commands, 0);
    BindIndexBuffer(commands, indexBuffer);
    // startIndex already counts indices, so unlike in DrawBuffers it is not divided.
    vkCmdDrawIndexed(commands, uint32_t(indexCount), uint32_t(instanceCount), uint32_t(startIndex), 0, 0);
}

void GfxDeviceVKBase::DrawNullGeometryIndirect(int32_t topology, ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    ComputeBufferVK* arguments = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    // The conditions run left to right, so PrepareDraw, which records commands, is reached only
    // once the arguments and topology are accepted.
    if (arguments == nullptr || topology == kQuadTopology || !PrepareDraw(topology, nullptr, 0, nullptr))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    if ((m_Program->GetInterface().channelMask) != 0)
        BindDefaultAttributes(commands, 0);
    VKBuffer* buffer = arguments->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    vkCmdDrawIndirect(commands, buffer->buffer, argsOffset, 1, 0);
}

void GfxDeviceVKBase::DrawNullGeometryIndexedIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferHandle argsBuffer, uint32_t argsOffset)
{
    ComputeBufferVK* arguments = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    // Both buffers are required here, because BindIndexBuffer uses the index buffer without a null
    // check.
    if (arguments == nullptr || indexBuffer == nullptr || topology == kQuadTopology ||
        !PrepareDraw(topology, nullptr, 0, nullptr))
        return;
    const VkCommandBuffer commands = m_CurrentRecorder->GetCommandBuffer();
    if ((m_Program->GetInterface().channelMask) != 0)
        BindDefaultAttributes(commands, 0);
    BindIndexBuffer(commands, indexBuffer);
    // Prepared for the indirect read before the draw is recorded, as in the other indirect draws.
    VKBuffer* buffer = arguments->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    vkCmdDrawIndexedIndirect(commands, buffer->buffer, argsOffset, 1, 0);
}
