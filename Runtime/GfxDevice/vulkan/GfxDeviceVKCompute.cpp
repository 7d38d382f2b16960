// Compute programs, compute buffers, dispatches and random-write targets of
// the Vulkan device. Compute work records outside any render pass.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"

using namespace VulkanEntryPoints;

namespace
{
// Keeps the compute programs and buffers of the device and records dispatches, copies and
// readbacks into a secondary command buffer outside any render pass. Buffers live in one registry
// keyed by id, and FindComputeBuffer resolves handles against it. Constants and resources are
// first gathered in m_ComputeDescriptors; a dispatch then binds the pipeline and the descriptor
// sets built from that state. Writes to a buffer are noted in its pendingAccess, and the Prepare
// calls come before the commands that use it next. Random write targets are stored here too, but
// graphics draws bind them, through m_Descriptors.
ComputeProgramVK* ProgramOf(ComputeProgramHandle handle)
{
    // The kind tag is checked before the downcast, so a null handle or a program of another kind
    // gives null and the dispatch is skipped.
    GpuProgram* program = static_cast<GpuProgram*>(handle.object);
    return program != nullptr && program->kind == kVKComputeProgramKind ? static_cast<ComputeProgramVK*>(program)
                                                                        : nullptr;
}

// Bit 31 of a bind point marks a texture; without it the id names a compute buffer. It is masked
// off before the set number is read from the word.
constexpr uint32_t kTextureBindingBit = 0x80000000u;
} // namespace

ComputeBufferVK* GfxDeviceVKBase::FindComputeBuffer(int32_t id) const
{
    // A device that has a core looks in the core's map, so devices sharing a core see the same
    // buffers. Creation and destruction choose the registry the same way.
    const GfxDeviceVKBase* registry = m_Core != nullptr ? m_Core : this;
    // A find rather than an index operator: an unknown id gives null and adds no empty entry.
    const auto found = registry->m_ComputeBuffers.find(id);
    return found != registry->m_ComputeBuffers.end() ? found->second : nullptr;
}

ComputeProgramHandle GfxDeviceVKBase::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    GfxDeviceVK* core = static_cast<GfxDeviceVK*>(m_Core);
    ComputeProgramHandle handle;
    // The VkDevice and the release queue come from the core; without one the handle goes back as
    // it was constructed.
    if (core != nullptr)
        handle.object = CreateComputeProgramVK(core->GetVkDevice(), core->GetReleaseQueue(), code, codeSize);
    return handle;
}

void GfxDeviceVKBase::DestroyComputeProgram(ComputeProgramHandle* program)
{
    if (program == nullptr || program->object == nullptr)
        return;
    delete static_cast<GpuProgram*>(program->object);
    // Clearing the caller's handle makes a second call on it do nothing. Other copies of the
    // handle still hold the old pointer.
    program->object = nullptr;
}

// Ids start at 1, so no slot gets a null handle: a count of 3 yields 1, 2 and 3. The sizes are not
// used, and a null output array ends the loop at once.
void GfxDeviceVKBase::CreateComputeConstantBuffers(int32_t count, const uint32_t*, ComputeConstantBufferHandle* out)
{
    // Constant data goes through the frame ring: the ids only name the slots.
    for (int32_t i = 0; i < count && out != nullptr; ++i)
        out[i].object = reinterpret_cast<void*>(uintptr_t(i + 1));
}

void GfxDeviceVKBase::UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle*, uint32_t, int32_t,
                                                const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                const int32_t* bindPoints)
{
    // This runs ahead of the argument checks, so earlier constant bindings are dropped even when
    // the call writes nothing.
    m_ComputeDescriptors.ForgetConstantBuffers();
    EnsureRecording(kRecordingSecondaryOutsidePass);
    if (m_UniformRing == nullptr || data == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // A bind point of -1 or a size of zero is passed over before any ring space is taken for
        // it.
        if (bindPoints[i] == -1 || sizes[i] == 0)
            continue;
        const UniformRingAllocation range = m_UniformRing->Allocate(sizes[i], m_CurrentRecorder);
        if (range.pointer == nullptr)
            continue;
        // All buffers share one data block; offsets[i] is the byte position of buffer i inside it.
        memcpy(range.pointer, data + offsets[i], sizes[i]);
        // The mask keeps the low 25 bits of the bind point, so 0x06000003 is bound as 0x00000003.
        // The descriptor gets the ring range just filled, not a buffer of its own.
        m_ComputeDescriptors.BindConstantBuffer(range.buffer, range.offset, sizes[i],
                                                uint32_t(bindPoints[i]) & 0x01FFFFFFu, range.pointer);
    }
    // One flush after the loop serves the copies made in it.
    if (count != 0)
        m_UniformRing->FlushLocked(m_CurrentRecorder);
}

void GfxDeviceVKBase::CreateComputeBuffer(ComputeBufferHandle handle, int32_t count, int32_t stride, uint32_t flags)
{
    const int32_t id = ComputeBufferIdOf(handle);
    GfxDeviceVKBase* registry = m_Core != nullptr ? m_Core : this;
    // An id that is already registered is left alone: replacing its entry would lose the pointer
    // to the old buffer.
    if (id == 0 || count <= 0 || stride <= 0 || m_BufferManager == nullptr || FindComputeBuffer(id) != nullptr)
        return;
    // The product is formed in 64 bits because 65536 elements of 65536 bytes would wrap to 0 in
    // 32. Sizes above 0xFFFFFFFF are refused, since buffers take a 32-bit size.
    const uint64_t size = uint64_t(count) * uint64_t(stride);
    if (size > 0xFFFFFFFFu)
        return;
    ComputeBufferVK* buffer = new ComputeBufferVK(m_BufferManager, flags, uint32_t(size));
    // The constructor cannot return a failure, so a missing inner buffer is the sign of one;
    // nothing has been registered by then.
    if (buffer->buffer == nullptr)
    {
        delete buffer;
        return;
    }
    // Registration comes before the fill below, because SetComputeBufferData finds the buffer
    // through its id.
    registry->m_ComputeBuffers[id] = buffer;
    // The buffer starts zero-filled.
    SetComputeBufferData(handle, nullptr, size_t(size));
}

void GfxDeviceVKBase::DestroyComputeBuffer(ComputeBufferHandle handle)
{
    GfxDeviceVKBase* registry = m_Core != nullptr ? m_Core : this;
    const auto found = registry->m_ComputeBuffers.find(ComputeBufferIdOf(handle));
    if (found == registry->m_ComputeBuffers.end())
        return;
    // Random write targets hold raw pointers, so this device's slots that name the buffer are
    // reset before it is deleted.
    for (VKRandomWriteTarget& target : m_RandomWrites)
        if (target.buffer == found->second)
            target = VKRandomWriteTarget();
    delete found->second;
    registry->m_ComputeBuffers.erase(found);
}

void GfxDeviceVKBase::SetComputeBufferData(ComputeBufferHandle handle, const void* data, size_t size)
{
    // A null data pointer is allowed through to Update; CreateComputeBuffer relies on that for the
    // zero fill.
    ComputeBufferVK* buffer = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (buffer == nullptr)
        return;
    // This has to come before m_CurrentRecorder is used, as it puts a recorder of the outside-pass
    // kind in place.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    buffer->pendingAccess |= VK_ACCESS_TRANSFER_WRITE_BIT;
    // The write starts at byte 0 and is cut to the buffer: 100 bytes sent to a 64-byte buffer
    // write the first 64.
    buffer->buffer->Update(data, uint32_t(std::min<size_t>(size, buffer->size)), 0, m_CurrentRecorder, m_BufferManager);
}

void GfxDeviceVKBase::SetComputeBufferCounterValue(ComputeBufferHandle handle, uint32_t value)
{
    ComputeBufferVK* buffer = FindComputeBuffer(ComputeBufferIdOf(handle));
    // The counter is a separate buffer that not every compute buffer has; without one the call
    // does nothing.
    if (buffer == nullptr || buffer->counter == nullptr)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // The counter's write is noted in the same pendingAccess mask as writes to the main buffer.
    buffer->pendingAccess |= VK_ACCESS_TRANSFER_WRITE_BIT;
    buffer->counter->Update(&value, 4, 0, m_CurrentRecorder, m_BufferManager);
}

void GfxDeviceVKBase::CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination,
                                             uint32_t offset)
{
    ComputeBufferVK* from = FindComputeBuffer(ComputeBufferIdOf(source));
    ComputeBufferVK* to = FindComputeBuffer(ComputeBufferIdOf(destination));
    // The sum is 64-bit, so an offset near 4 GB cannot wrap past the check. For a 16-byte
    // destination, 12 is the last offset accepted.
    if (from == nullptr || to == nullptr || from->counter == nullptr || uint64_t(offset) + 4 > to->size)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    to->pendingAccess |= VK_ACCESS_TRANSFER_WRITE_BIT;
    // The counter is prepared before the copy is recorded, because a barrier only orders commands
    // recorded after it against those before it.
    VKBuffer* counter = from->PrepareCounterForAccess(m_CurrentRecorder, VK_ACCESS_TRANSFER_READ_BIT);
    const VkBufferCopy region = {0, offset, 4};
    to->buffer->MarkUsed();
    m_CurrentRecorder->CopyBuffer(counter->buffer, to->buffer->buffer, 1, &region);
}

void GfxDeviceVKBase::GetComputeBufferData(ComputeBufferHandle handle, void* destination, size_t size)
{
    ComputeBufferVK* buffer = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (buffer == nullptr || destination == nullptr || size == 0 || m_BufferManager == nullptr)
        return;
    // A larger request is cut to the buffer's size; destination bytes past that point are not
    // written.
    size = std::min<size_t>(size, buffer->size);
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // The copy goes into a temporary buffer in host-visible memory, which the CPU can map after
    // the GPU has written it.
    VKBuffer* staging = m_BufferManager->CreateBuffer(uint32_t(size), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr)
        return;
    VKBuffer* source = buffer->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_TRANSFER_READ_BIT);
    const VkBufferCopy region = {0, 0, size};
    staging->MarkUsed();
    m_CurrentRecorder->CopyBuffer(source->buffer, staging->buffer, 1, &region);
    GfxDeviceVKBase* core = m_Core != nullptr ? m_Core : this;
    // Recording alone moves no data. Finish has to come before the mapping so that the copy has
    // run, which makes this a blocking readback.
    core->Finish();
    staging->Flush();
    // If the mapping fails, the destination keeps its contents, and the staging buffer is still
    // released below.
    if (const void* mapped = staging->Map(kMemoryMapReadOnly))
        memcpy(destination, mapped, size);
    staging->MarkUsed();
    staging->Release(false);
}

void GfxDeviceVKBase::SetComputeResources(int32_t textureCount, const DeviceTextureId* textures,
                                          const int32_t* textureBindPoints, const int32_t*, int32_t, const int32_t*,
                                          int32_t samplerCount, const int32_t* samplerIDs, const int32_t*,
                                          const uint64_t*, int32_t uavCount, const int32_t* uavIDs,
                                          const int32_t* uavBindPoints, const int32_t*, const int32_t* uavFlags,
                                          const uint64_t*)
{
    // Constant bindings are kept here and replaced only by UpdateComputeConstantData, so the two
    // calls each renew their own half of the state.
    m_ComputeDescriptors.ForgetNonConstantBuffers();
    EnsureRecording(kRecordingSecondaryOutsidePass);
    for (int32_t i = 0; i < textureCount && textures != nullptr && textureBindPoints != nullptr; ++i)
    {
        VKTexture* texture = m_ImageManager != nullptr ? m_ImageManager->FindTexture(textures[i].m_ID) : nullptr;
        // An unknown texture, or one without an image, is skipped and gets no binding from this
        // call.
        if (texture == nullptr || texture->image == nullptr)
            continue;
        // Setting 4: the texture's own sampler; others the device's built-in ones.
        const int32_t setting = i < samplerCount && samplerIDs != nullptr ? samplerIDs[i] : 4;
        // Samplers are paired with textures by index, and a texture past the sampler list counts
        // as setting 4. Other values use their low two bits: 2 picks default sampler 2, and 5
        // picks sampler 1.
        VKSampler* sampler = setting == 4 ? texture->sampler : m_DefaultSamplers[setting & 3];
        const uint32_t word = uint32_t(textureBindPoints[i]);
        m_ComputeDescriptors.BindTextureSampler(m_CurrentRecorder, *texture->image, sampler, BindWordSet(word),
                                                BindWordBinding(word), 0);
    }
    for (int32_t i = 0; i < uavCount && uavIDs != nullptr && uavBindPoints != nullptr; ++i)
    {
        const uint32_t binding = uint32_t(uavBindPoints[i]);
        // The same id array carries textures and buffers, so this bit decides which table the id
        // is looked up in.
        if ((binding & kTextureBindingBit) != 0)
        {
            VKTexture* texture = m_ImageManager != nullptr ? m_ImageManager->FindTexture(uavIDs[i]) : nullptr;
            if (texture != nullptr && texture->image != nullptr)
                m_ComputeDescriptors.BindStorageImage(m_CurrentRecorder, *texture->image,
                                                      BindWordSet(binding & ~kTextureBindingBit),
                                                      BindWordBinding(binding), 0);
            continue;
        }
        ComputeBufferVK* buffer = FindComputeBuffer(uavIDs[i]);
        if (buffer == nullptr)
            continue;
        // Flag bit 0: the kernel only reads the buffer.
        if (uavFlags != nullptr && (uavFlags[i] & 1) != 0)
        {
            // A read-only binding leaves pendingAccess without a shader write, so later uses need
            // not wait for one from this kernel.
            VKBuffer* read = buffer->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_SHADER_READ_BIT);
            m_ComputeDescriptors.BindBuffer(*read, BindWordSet(binding), BindWordBinding(binding), 0, false, false);
            continue;
        }
        // Earlier accesses are dealt with first, and the kernel's own write is noted afterwards.
        // In the other order the coming write would be treated as one already made.
        buffer->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        buffer->pendingAccess |= VK_ACCESS_SHADER_WRITE_BIT;
        m_ComputeDescriptors.BindBuffer(*buffer->buffer, BindWordSet(binding), BindWordBinding(binding), 0, false,
                                        true);
        // The counter takes the binding right after its buffer in the same set: a buffer at
        // binding 3 has its counter at 4.
        if (buffer->counter != nullptr)
            m_ComputeDescriptors.BindBuffer(*buffer->counter, BindWordSet(binding), BindWordBinding(binding) + 1, 0,
                                            false, true);
    }
}

namespace
{
// Binds the pipeline and then the descriptor sets gathered so far. False means that no pipeline or
// command buffer was available, and callers then record no dispatch.
bool BindComputeProgram(VKCommandRecorder* recorder, ComputeProgramVK& program, VKDescriptorState& bindings)
{
    const VkPipeline pipeline = program.GetPipeline(bindings);
    const VkCommandBuffer commands = recorder != nullptr ? recorder->GetCommandBuffer() : VK_NULL_HANDLE;
    if (pipeline == VK_NULL_HANDLE || commands == VK_NULL_HANDLE)
        return false;
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    // Sets the program does not use have a null layout and are passed over.
    for (uint32_t s = 0; s < program.setCount; ++s)
        if (program.setLayouts[s] != VK_NULL_HANDLE)
            bindings.SetSetLayout(s, program.setLayouts[s], 15, program.bindingTypes[s]);
    bindings.SetPipelineLayout(program.pipelineLayout, program.setCount);
    // The sets are bound last because they depend on the set layouts and pipeline layout handed
    // over just above.
    bindings.BindDescriptorSets(commands, program.device, program.caches, program.typeCounts);
    return true;
}
} // namespace

void GfxDeviceVKBase::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    ComputeProgramVK* program = ProgramOf(handle);
    if (program == nullptr)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // x, y and z count workgroups, not threads; the group size is part of the shader.
    if (BindComputeProgram(m_CurrentRecorder, *program, m_ComputeDescriptors))
        vkCmdDispatch(m_CurrentRecorder->GetCommandBuffer(), x, y, z);
}

void GfxDeviceVKBase::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferHandle argsBuffer,
                                                     uint32_t argsOffset)
{
    ComputeProgramVK* program = ProgramOf(handle);
    ComputeBufferVK* arguments = FindComputeBuffer(ComputeBufferIdOf(argsBuffer));
    if (program == nullptr || arguments == nullptr)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    if (!BindComputeProgram(m_CurrentRecorder, *program, m_ComputeDescriptors))
        return;
    // The arguments are read by the GPU when the dispatch runs, so earlier writes to this buffer,
    // perhaps from another kernel, must be made visible to the indirect read first.
    VKBuffer* buffer = arguments->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    // At argsOffset Vulkan reads three 32-bit group counts, 12 bytes in all.
    vkCmdDispatchIndirect(m_CurrentRecorder->GetCommandBuffer(), buffer->buffer, argsOffset);
}

void GfxDeviceVKBase::SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The texture must be known now, but only its id is stored; BindRandomWriteTargets looks it up
    // again for each draw.
    if (m_ImageManager == nullptr || m_ImageManager->FindTexture(texture.m_ID) == nullptr)
        return;
    // Kind 1 is a texture target and kind 2 a buffer target.
    m_RandomWrites[index] = VKRandomWriteTarget{1, texture.m_ID, nullptr};
    m_HasRandomWrites = true;
}

void GfxDeviceVKBase::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle handle)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    ComputeBufferVK* buffer = FindComputeBuffer(ComputeBufferIdOf(handle));
    if (buffer == nullptr)
        return;
    // Here the pointer itself is stored, not the id, which is why DestroyComputeBuffer has to
    // reset matching slots.
    m_RandomWrites[index] = VKRandomWriteTarget{2, 0, buffer};
    m_HasRandomWrites = true;
}

bool GfxDeviceVKBase::HasRandomWriteTargets()
{
    return m_HasRandomWrites;
}

void GfxDeviceVKBase::ClearRandomWriteTargets()
{
    for (VKRandomWriteTarget& target : m_RandomWrites)
        target = VKRandomWriteTarget();
    // With the flag down, BindRandomWriteTargets returns at once, so draws without targets skip
    // the slot loop.
    m_HasRandomWrites = false;
}

void* GfxDeviceVKBase::GetNativeBufferPointer(ComputeBufferHandle handle)
{
    ComputeBufferVK* buffer = FindComputeBuffer(ComputeBufferIdOf(handle));
    return buffer != nullptr ? reinterpret_cast<void*>(uintptr_t(uint32_t(uint64_t(buffer->buffer->buffer)))) : nullptr;
}

// Called from PrepareDraw before the descriptor sets are bound, so that the targets are part of
// the sets the draw uses.
void GfxDeviceVKBase::BindRandomWriteTargets(GpuProgramVK* program)
{
    if (!m_HasRandomWrites || program == nullptr)
        return;
    const std::vector<uint32_t>& words = program->resources.randomWrites;
    // Slot i of the device pairs with word i of the program, which gives set, binding and stages.
    // Targets beyond the program's list are not bound.
    for (size_t slot = 0; slot < 8 && slot < words.size(); ++slot)
    {
        const VKRandomWriteTarget& target = m_RandomWrites[slot];
        const uint32_t word = words[slot];
        if (target.kind == 1)
        {
            VKTexture* texture = m_ImageManager != nullptr ? m_ImageManager->FindTexture(target.texture) : nullptr;
            if (texture != nullptr && texture->image != nullptr)
                m_Descriptors.BindStorageImage(m_CurrentRecorder, *texture->image, BindWordSet(word),
                                               BindWordBinding(word), BindWordStages(word));
        }
        else if (target.kind == 2 && target.buffer != nullptr)
        {
            // The draw may write the buffer, so the write is noted for whatever uses the buffer
            // next.
            target.buffer->pendingAccess |= VK_ACCESS_SHADER_WRITE_BIT;
            m_Descriptors.BindBuffer(*target.buffer->buffer, BindWordSet(word), BindWordBinding(word),
                                     BindWordStages(word), false, true);
            // As in SetComputeResources, the counter sits one binding after its buffer.
            if (target.buffer->counter != nullptr)
                m_Descriptors.BindBuffer(*target.buffer->counter, BindWordSet(word), BindWordBinding(word) + 1,
                                         BindWordStages(word), false, true);
        }
    }
}

// Binds a compute buffer that a graphics program reads. WriteProgramValues calls it with ids from
// the value stream; an unknown id binds nothing.
void GfxDeviceVKBase::BindProgramBuffer(uint32_t bindWord, int32_t computeBufferId)
{
    ComputeBufferVK* buffer = FindComputeBuffer(computeBufferId);
    if (buffer == nullptr)
        return;
    VKBuffer* read = buffer->PrepareForAccess(m_CurrentRecorder, VK_ACCESS_SHADER_READ_BIT);
    // Bit 25 of the bind word is passed on as a flag of its own, apart from the set, binding and
    // stage fields.
    m_Descriptors.BindBuffer(*read, BindWordSet(bindWord), BindWordBinding(bindWord), BindWordStages(bindWord),
                             (bindWord & (1u << 25)) != 0, false);
}
