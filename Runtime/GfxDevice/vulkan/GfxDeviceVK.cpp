/*
 * Runs rendering on Vulkan: state and draws are recorded into secondary command buffers, which an
 * executor replays into the frame's primary buffer and submits. GfxDeviceVKBase holds what the
 * core device and the graphics-job workers share, above all the current recorder and its switches
 * between recording inside and outside a render pass; GfxDeviceVK owns the managers, caches, swap
 * chain and worker pool. A frame goes from EnsureRecording through SubmitCurrentRecordings to
 * PresentFrame, which advances the frame number, recycles what the GPU has finished and acquires
 * the next image. Objects the GPU may still use are retired by frame number or go through the
 * release queue.
 */
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Types/SamplerAnisotropy.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKPipelineCache.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

using namespace VulkanEntryPoints;

namespace
{
// The constructor publishes the device as soon as its release queue exists, so code reached from
// the rest of construction can already find it. The release store pairs with the acquire load in
// GetCoreGfxDeviceVK.
std::atomic<GfxDeviceVK*> s_CoreDevice{nullptr};

// Returns null when the allocation fails. The object sits in a labelled block, so it must go
// through DestroyDeviceObject and not through delete.
template <typename T, typename... Args> T* MakeDeviceObject(Args&&... args)
{
    void* block = LabelAllocAligned(sizeof(T), kMemGfxDevice, 16, __FILE__, __LINE__);
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
// The destructors rely on this.
template <typename T> void DestroyDeviceObject(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelFree(object, kMemGfxDevice);
    object = nullptr;
}

class VKVertexDeclarationTracker final : public GfxResourceTracker
{
protected:
    // The key's words are the raw bytes of the vertex layout. A channel counts as present when its
    // fourth value is not zero: with channels 0 and 3 in use the mask is 1 + 8 = 9.
    void* Create(const Key& key) override
    {
        VKVertexDeclaration* declaration = NewLabelled<VKVertexDeclaration>(kMemGfxDevice);
        memcpy(declaration->channels, key.words, sizeof(declaration->channels));
        declaration->channelMask = 0;
        for (uint32_t i = 0; i < 8; ++i)
            if (declaration->channels[i][3] != 0)
                declaration->channelMask |= 1u << i;
        return declaration;
    }
    void Release(void* object) override { DeleteLabelled(static_cast<VKVertexDeclaration*>(object), kMemGfxDevice); }
};
// Create fills the channels straight from the key, so the two must stay the same size.
static_assert(sizeof(VKVertexDeclaration::channels) == sizeof(GfxResourceTracker::Key));

void InitBackBufferRecord(RenderSurfaceVK& surface, bool color)
{
    // Assigns the RenderSurface part only; members that RenderSurfaceVK adds keep their values.
    static_cast<RenderSurface&>(surface) = RenderSurface{};
    surface.samples = 1;
    surface.dim = 2;
    surface.depth = 1;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = 1;
}
} // namespace

// ---------------------------------------------------------------------------
// GfxDeviceVKBase

GfxDeviceVKBase::GfxDeviceVKBase(MemoryLabel label, VKContext& context) : GfxDevice(label), m_Context(context)
{
    // The alignment is kept at 1 or more even if the device reports 0. The core device passes it
    // to the uniform ring, so it has to be known before that is made.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.vk.physicalDeviceLimits != nullptr)
        m_UniformAlignment =
            uint32_t(std::max<VkDeviceSize>(caps.vk.physicalDeviceLimits->minUniformBufferOffsetAlignment, 1));
    m_AppliedState.ResetAppliedState();
    // Named with its class so that the base version runs and no override is called from a
    // constructor.
    GfxDevice::InvalidateState();
    m_Renderer = kGfxApiVulkan;
}

GfxDeviceVKBase::~GfxDeviceVKBase()
{
    ReleaseSharedBuffers();
    DestroyDynamicGeometryBuffer();
    // Of the pointers a worker holds, the render pass manager is its own; caches and managers
    // belong to the core device and are left alone. On the core device the derived destructor has
    // already cleared this pointer, and the call does nothing.
    DestroyDeviceObject(m_RenderPassManager);
}

// Leaves the device with an open command buffer of the given level, or without a recorder when
// none can be had. A recorder at the right level whose buffer is closed still goes through the
// whole switch. Moving to the in-pass level begins the render pass, which normally opens the
// buffer through BeginPass.
void GfxDeviceVKBase::EnsureRecording(int level)
{
    if (m_CurrentRecorder != nullptr)
    {
        const bool open = m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE;
        if (m_CurrentRecorder->GetLevel() == level && open)
            return;
        if (m_CurrentRecorder->GetLevel() == kRecordingSecondaryInPass && m_RenderPassManager != nullptr)
            m_RenderPassManager->EndPassForRecordingSwitch(*this);
        // Asked again because ending the pass may already have closed the buffer, as EndPass does.
        if (m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
            m_CurrentRecorder->End();
    }
    else
        m_CurrentRecorder = AcquireContextRecorder();
    if (m_CurrentRecorder == nullptr)
        return;
    // A new secondary command buffer inherits no bound pipeline, descriptors or buffers. Without
    // this reset the next draw would take the old bindings as still in place and skip them.
    ResetAppliedDrawState();
    if (level == kRecordingSecondaryInPass && m_RenderPassManager != nullptr)
    {
        m_RenderPassManager->SetBackBufferTarget(m_CurrentImageIndex, 0);
        m_RenderPassManager->BeginRenderPass(*this);
    }
    // Still closed when recording outside a pass, or when beginning the pass opened nothing.
    if (m_CurrentRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
        m_CurrentRecorder->Begin(RecordingLevel(level), VK_NULL_HANDLE, VK_NULL_HANDLE);
}

// Makes sure a recorder is held, and no more: it neither opens a command buffer nor leaves a
// render pass. The result can be null.
VKCommandRecorder* GfxDeviceVKBase::GetOutsideRecorder()
{
    if (m_CurrentRecorder == nullptr)
        m_CurrentRecorder = AcquireContextRecorder();
    return m_CurrentRecorder;
}

void GfxDeviceVKBase::BeginPass(const VkRenderPassBeginInfo& info)
{
    VKCommandRecorder* recorder = GetOutsideRecorder();
    if (recorder == nullptr)
        return;
    // The pass has to begin between two secondary buffers: the one recorded outside is closed
    // first, then the begin is noted, then a buffer that continues this render pass and
    // framebuffer is opened.
    if (recorder->GetCommandBuffer() != VK_NULL_HANDLE)
        recorder->End();
    recorder->BeginRenderPass(&info);
    recorder->Begin(kRecordingSecondaryInPass, info.renderPass, info.framebuffer);
    // Each pass records into a new command buffer.
    ResetAppliedDrawState();
}

VkCommandBuffer GfxDeviceVKBase::GetPassCommandBuffer()
{
    return m_CurrentRecorder != nullptr ? m_CurrentRecorder->GetCommandBuffer() : VK_NULL_HANDLE;
}

void GfxDeviceVKBase::EndPass(VkRenderPass finalRenderPass)
{
    if (m_CurrentRecorder == nullptr)
        return;
    // The secondary buffer has to be complete before the pass that contains it is ended.
    if (m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
        m_CurrentRecorder->End();
    m_CurrentRecorder->EndRenderPass(finalRenderPass);
}

namespace
{
// A program whose destruction waits for the frames that used it.
class ReleasedProgram final : public VKResource
{
public:
    // Ties an ordinary program to the release queue, which decides when the wrapper, and with it
    // the program, is destroyed.
    ReleasedProgram(DeferredReleaseQueue* queue, GpuProgram* program) : VKResource(queue), m_Program(program) {}
    ~ReleasedProgram() override { delete m_Program; }

private:
    GpuProgram* m_Program;
};

// The source is binary data despite its type, so its length comes from the holder; without a
// holder the size is 0. There is no result while no core device exists.
GpuProgram* MakeVulkanProgram(const char* source, GpuProgramHolder* holder)
{
    GfxDeviceVK* core = GetCoreGfxDeviceVK();
    if (core == nullptr)
        return nullptr;
    const size_t size = holder != nullptr ? holder->sourceSize : 0;
    return CreateGpuProgramVK(core->GetVkDevice(), core->GetReleaseQueue(), reinterpret_cast<const uint8_t*>(source),
                              size, holder != nullptr ? holder->parameters : nullptr,
                              holder != nullptr ? holder->channelLocations : nullptr);
}
} // namespace

void GfxDeviceVKBase::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // A worker context passes the program on, so the code below runs on the core device, which
    // owns the release queue.
    if (m_Core != nullptr && m_Core != this)
    {
        m_Core->DestroyGpuProgram(program);
        return;
    }
    // The parameters and constants belong to the program being destroyed, so they go together with
    // the pointer. A program left among the pending stages would be used by the next draw after
    // its deletion.
    if (program == m_Program)
    {
        m_Program = nullptr;
        m_Parameters = nullptr;
        m_Constants.clear();
    }
    for (GpuProgram*& stage : m_PendingState.programs)
        if (stage == program)
            stage = nullptr;
    GfxDeviceVK* core = static_cast<GfxDeviceVK*>(m_Core);
    DeferredReleaseQueue* queue = core != nullptr ? core->GetReleaseQueue() : nullptr;
    void* block =
        queue != nullptr ? LabelAllocAligned(sizeof(ReleasedProgram), kMemGfxDevice, 16, __FILE__, __LINE__) : nullptr;
    // Without a queue or memory for the wrapper the program is deleted on the spot.
    if (block == nullptr)
    {
        delete program;
        return;
    }
    // Recordings of this frame may still name the program's objects.
    ReleasedProgram* released = new (block) ReleasedProgram(queue, program);
    // The use is recorded before the release, so that the release sees the current frame as one to
    // wait for.
    released->MarkUsed();
    released->Release(true);
}

void GfxDeviceVKBase::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    delete parameters;
}

void GfxDeviceVKBase::SetTextureParams(DeviceTextureId texture, int32_t, int32_t filter, int32_t wrapU, int32_t,
                                       int32_t, bool, int32_t anisoLevel, float mipBias)
{
    if (m_ImageManager == nullptr)
        return;
    VKTexture* record = m_ImageManager->GetTexture(texture.m_ID);
    if (record == nullptr)
        return;
    // The texture keeps its comparison: a shadow map samples with one from
    // its creation on, whatever filter and wrap it is given later.
    const uint32_t comparison = record->sampler != nullptr ? record->sampler->key.Comparison() : 2;
    // A comparison filters on any depth format; a plain sample of a depth
    // image filters only where its format does.
    const VKImage* image = record->image;
    // Comparison value 0 keeps the requested filter. With any other value, 2 for a record without
    // a sampler included, a depth image whose format lacks linear filtering falls back to filter
    // 0.
    const bool unfiltered = comparison != 0 && image != nullptr &&
                            (GetFormatAspect(image->format) & VK_IMAGE_ASPECT_DEPTH_BIT) != 0 &&
                            (GetVkFormatInfo(image->format).properties.optimalTilingFeatures &
                             VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) == 0;
    // Requests outside the range are brought into it: filter 5 becomes 2, and the anisotropy is
    // limited to what the device offers.
    record->SetSamplerState(unfiltered ? 0u : uint32_t(std::clamp(filter, 0, 2)), uint32_t(wrapU),
                            uint32_t(ClampAnisotropyToDevice(GetGraphicsCaps(), anisoLevel)), mipBias, comparison);
}

DynamicGeometryBuffer* GfxDeviceVKBase::CreateDynamicGeometryBuffer()
{
    // Graphics-job contexts write less geometry than the device itself.
    const uint32_t vertexArea =
        m_Core == this ? DynamicGeometryBufferVK::kVertexAreaSize : DynamicGeometryBufferVK::kContextVertexAreaSize;
    return new DynamicGeometryBufferVK(this, vertexArea, DynamicGeometryBufferVK::kIndexAreaSize);
}

// Buffers: contexts write through the buffer; creation is the core device's.
GfxBuffer* GfxDeviceVKBase::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // Virtual dispatch reaches the core's override, which takes the resource lock, so workers may
    // call this from their own threads. The comparison with this keeps the core from calling
    // itself without end.
    return m_Core != nullptr && m_Core != this ? m_Core->CreateBuffer(desc, initialData, flags) : nullptr;
}

void GfxDeviceVKBase::DeleteBuffer(GfxBuffer* buffer)
{
    if (m_Core != nullptr && m_Core != this)
        m_Core->DeleteBuffer(buffer);
}

// The size is not used; an offset beyond the buffer gives null. A successful call is to be
// followed by EndBufferWrite.
void* GfxDeviceVKBase::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t)
{
    BufferVK* vk = static_cast<BufferVK*>(buffer);
    if (vk == nullptr || offset > vk->GetDesc().size)
        return nullptr;
    // Map gives the buffer fresh storage where the GPU may still read it.
    return vk->Map(uint32_t(offset));
}

void GfxDeviceVKBase::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer != nullptr)
        static_cast<BufferVK*>(buffer)->EndWrite();
}

VertexDeclaration* GfxDeviceVKBase::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    if (m_Core != nullptr && m_Core != this)
        return m_Core->GetVertexDeclaration(layout);
    return nullptr;
}

void GfxDeviceVKBase::SetRenderTargets(const RenderTargetSetup* setup)
{
    if (setup == nullptr || m_RenderPassManager == nullptr)
        return;
    // Taken as a copy before SetTargets replaces the binding, since the loop below compares the
    // old targets with the new ones.
    const VKRenderTargetBinding previous = m_RenderPassManager->GetBinding();
    const VKRenderTargetBinding next = MakeRenderTargetBinding(*setup);
    m_RenderPassManager->SetTargets(*this, next);
    // A render texture whose mips follow its first level gets them once
    // rendering into it ends.
    constexpr int32_t kAutomaticMips = 0x2 | 0x80;
    // Both bits of the mask have to be set. Going from target A to B generates A's mips, while
    // going from A to A and B does not, because rendering into A continues. Back buffers and
    // multisampled surfaces are left out.
    RenderSurfaceVK* const* const nextEnd = next.color + std::clamp(next.colorCount, 0, 8);
    for (int i = 0; i < std::clamp(previous.colorCount, 0, 8); ++i)
    {
        RenderSurfaceVK* left = previous.color[i];
        if (left != nullptr && left->backBuffer == 0 && left->samples <= 1 &&
            (left->flags & kAutomaticMips) == kAutomaticMips && std::find(next.color, nextEnd, left) == nextEnd)
            GenerateRenderSurfaceMips(RenderSurfaceHandle{left});
    }
    int width = 0, height = 0;
    m_RenderPassManager->GetTargetSize(width, height);
    // New targets start with the full rectangle and no scissor test. A caller that wants to keep
    // its rectangles has to save them beforehand and set them again, as ResetSwapChain does.
    m_PendingState.engineViewport = m_PendingState.viewport = m_PendingState.scissor = RectInt{0, 0, width, height};
    m_PendingState.scissorEnabled = false;
}

void GfxDeviceVKBase::DiscardRenderSurface(RenderSurfaceHandle handle)
{
    if (handle.object != nullptr)
        handle.object->loadAction = 2;
}

RenderSurfaceHandle GfxDeviceVKBase::GetActiveRenderColorSurface(int32_t index)
{
    if (m_RenderPassManager == nullptr || index < 0 || index >= 8)
        return RenderSurfaceHandle{};
    const VKRenderTargetBinding& binding = m_RenderPassManager->GetBinding();
    RenderSurface* surface = index < binding.colorCount ? binding.color[index] : nullptr;
    // Slot 0 without a surface means the back buffer; an empty slot above it gives an empty
    // handle.
    return RenderSurfaceHandle{surface != nullptr ? surface : (index == 0 ? m_BackBufferColor : nullptr)};
}

RenderSurfaceHandle GfxDeviceVKBase::GetActiveRenderDepthSurface()
{
    if (m_RenderPassManager == nullptr)
        return RenderSurfaceHandle{};
    RenderSurface* depth = m_RenderPassManager->GetBinding().depth;
    return RenderSurfaceHandle{depth != nullptr ? depth : m_BackBufferDepth};
}

int32_t GfxDeviceVKBase::RenderSurfaceStructMemorySize(bool)
{
    return int32_t(sizeof(RenderSurfaceVK));
}

int32_t GfxDeviceVKBase::GetActiveRenderTargetCount()
{
    // An empty binding counts as 1, in line with slot 0 standing for the back buffer.
    return m_RenderPassManager != nullptr ? std::max(m_RenderPassManager->GetBinding().colorCount, 1) : 1;
}

void GfxDeviceVKBase::CopyStateFrom(GfxDevice* other)
{
    if (other == nullptr || other == this)
        return;
    // The state travels as a snapshot, so the two devices share nothing afterwards. The core
    // device overrides this and refuses.
    GfxDeviceStateSnapshot snapshot;
    other->GetStateSnapshot(&snapshot);
    SetStateSnapshot(&snapshot);
}

// ---------------------------------------------------------------------------
// GfxDeviceVK

GfxDeviceVK* GetCoreGfxDeviceVK()
{
    return s_CoreDevice.load(std::memory_order_acquire);
}

GfxDeviceVK::GfxDeviceVK(MemoryLabel label, VKContext& context, const VKDevicePlatform& platform)
    : GfxDeviceVKBase(label, context), m_GraphicsJobs(platform.graphicsJobs)
{
    // Comes first because the base class methods compare m_Core with this to tell the core device
    // from a worker.
    m_Core = this;
    const VkDevice device = context.device;
    VkPhysicalDeviceMemoryProperties memory = {};
    vkGetPhysicalDeviceMemoryProperties(context.physicalDevice, &memory);

    // The order follows the constructor arguments below: the release queue before the managers,
    // the buffer manager before the image manager, and both pass caches before the render pass
    // manager. The destructor depends on the same relations when it takes them down.
    m_Recorders = MakeDeviceObject<VKRecorderQueues>(device, context.queueFamilyIndex);
    m_Semaphores = MakeDeviceObject<SemaphorePool>(device);
    m_ReleaseQueue = MakeDeviceObject<DeferredReleaseQueue>(device);
    m_VertexDeclarations = MakeDeviceObject<VKVertexDeclarationTracker>();
    InitBackBufferRecord(m_BackColor, true);
    InitBackBufferRecord(m_BackDepth, false);
    s_CoreDevice.store(this, std::memory_order_release);

    m_RenderPassCache = MakeDeviceObject<VKRenderPassCache>(device);
    m_FramebufferCache = MakeDeviceObject<VKFramebufferCache>(device);
    m_BufferManager = MakeDeviceObject<VKBufferManager>(device, memory, m_ReleaseQueue);
    m_ImageManager = MakeDeviceObject<VKImageManager>(device, memory, m_BufferManager, m_ReleaseQueue);
    m_RenderStateCache = MakeDeviceObject<VKRenderStateCache>();
    m_SwapChain = MakeDeviceObject<VKSwapChain>(context, m_ReleaseQueue);
    m_RenderPassManager = MakeDeviceObject<VKRenderPassManager>(m_RenderPassCache, m_FramebufferCache);
    m_UniformRing = MakeDeviceObject<UniformUploadRing>(m_BufferManager, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                        kUniformRingFirstPageSize, m_UniformAlignment);

    // The driver's pipeline cache, filled from the last run's file.
    if (GetGraphicsCaps().vk.physicalDeviceProperties != nullptr)
    {
        m_PipelineCache = MakeDeviceObject<VKPipelineCache>(device, *GetGraphicsCaps().vk.physicalDeviceProperties);
        // Makes the handle available outside this class; the destructor publishes a null handle in
        // its place.
        PublishPipelineCache(m_PipelineCache->GetHandle());
    }

    // The record points into the swap chain object, so the destructor releases the record's images
    // before it destroys the chain.
    m_BackColor.swapChain = &m_SwapChain->GetTarget();
    m_BackBufferColor = &m_BackColor;
    m_BackBufferDepth = &m_BackDepth;

    // This primary buffer collects the whole frame: the executor needs it before the first
    // ExecuteCommandBuffers. With graphics jobs the executor is the threaded kind, otherwise it
    // works at once.
    m_FrameRecorder = m_Recorders->AcquirePrimaryRecorder();
    m_Executor =
        MakeDeviceObject<VKTaskExecutor>(context, m_GraphicsJobs ? kExecutorThreaded : kExecutorImmediate, m_SwapChain);
    m_Executor->Start();
    m_Executor->SetCommandBuffer(m_FrameRecorder);
    EnsureRecording(kRecordingSecondaryOutsidePass);

    GfxBufferDesc vertexDesc;
    vertexDesc.size = 16;
    vertexDesc.target = 1;
    // Four floats of 1.0 fill the 16 bytes exactly. The workers are handed this same buffer.
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultVertexBuffer = static_cast<BufferVK*>(CreateBuffer(vertexDesc, ones, 0));

    // Point clamp, bilinear clamp, point repeat, bilinear repeat.
    for (int i = 0; i < 4; ++i)
        m_DefaultSamplers[i] = m_ImageManager->GetSampler(SamplerKey::Make(1, 1, uint32_t(i & 1), 2, i < 2, 0.0f));
    {
        // Calls of GetUploadRecorder in this class are made under this lock, because there is one
        // upload recorder and resources can be created from several threads.
        CriticalSection::AutoLock lock(m_ResourceLock);
        m_PlaceholderImage = m_ImageManager->CreateColorTargetImage(kVKDimension2D, 1, VkExtent3D{1, 1, 1}, 0, false, 1,
                                                                    VK_IMAGE_USAGE_SAMPLED_BIT, 1);
        if (m_PlaceholderImage != nullptr)
        {
            VKCommandRecorder* recorder = GetUploadRecorder();
            m_PlaceholderImage->TransitionTo(recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                             VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
            // The image is cleared to zeros so that a shader reading it gets a defined value. It
            // is then marked as used, since the upload buffer now refers to it.
            m_PlaceholderImage->ClearColor(recorder, VkClearColorValue{});
            m_PlaceholderImage->MarkUsed();
        }
    }

    // Plugins hear of the device once its managers and default resources exist; the destructor
    // sends the matching event, 1, before it takes anything down.
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxApiVulkan, 0);
    // One more worker than processors, so 4 processors start with 5. PopWorker makes further ones
    // when the pool is empty.
    if (m_GraphicsJobs)
        for (int i = 0, count = platform.processorCount + 1; i < count; ++i)
            PushWorker(MakeWorker());
}

GfxDeviceVKBase* GfxDeviceVK::MakeWorker()
{
    GfxDeviceVKBase* worker = MakeDeviceObject<GfxDeviceVKBase>(kMemGfxDevice, m_Context);
    if (worker == nullptr)
        return nullptr;
    worker->m_Core = this;
    worker->m_RenderStateCache = m_RenderStateCache;
    // Each worker tracks targets by itself but looks up passes and framebuffers in the shared
    // caches. The remaining shared pointers are filled in for each job by RecordVKGraphicsJob.
    worker->m_RenderPassManager = MakeDeviceObject<VKRenderPassManager>(m_RenderPassCache, m_FramebufferCache);
    CriticalSection::AutoLock lock(m_WorkerLock);
    // Counts the workers made, not those waiting in the pool. The new worker belongs to the caller
    // until PushWorker.
    ++m_WorkerTotal;
    return worker;
}

size_t GfxDeviceVK::GetWorkerCount()
{
    CriticalSection::AutoLock lock(m_WorkerLock);
    // Includes the workers that are recording at the moment.
    return m_WorkerTotal;
}

GfxDeviceVKBase* GfxDeviceVK::PopWorker()
{
    {
        // The lock is given up before MakeWorker, which allocates and then takes it itself. The
        // result is null when that allocation fails.
        CriticalSection::AutoLock lock(m_WorkerLock);
        if (!m_Workers.Empty())
        {
            GfxDeviceVKBase* worker = m_Workers.Back();
            m_Workers.PopBack();
            return worker;
        }
    }
    return MakeWorker();
}

void GfxDeviceVK::PushWorker(GfxDeviceVKBase* worker)
{
    if (worker == nullptr)
        return;
    CriticalSection::AutoLock lock(m_WorkerLock);
    m_Workers.PushBack(worker);
}

namespace
{
// What one graphics job needs; made by ExecuteAsync, freed by the job.
struct VKGraphicsJob
{
    GfxDeviceVK* core;
    GraphicsJobFunction function;
    GraphicsJobRecord* record;
    void* userData;
    VKCommandRecorder* recorder;
    // The pass the device was in when it made the job. The job's command buffer has to name both
    // handles to continue that pass.
    VkRenderPass renderPass;
    VkFramebuffer framebuffer;
    GfxDeviceStateSnapshot snapshot;
    // Copied when the job is made: the device goes on recording meanwhile.
    VKDrawState state;
    int32_t imageIndex;
    GpuProgramVK* program;
    const GpuProgramParameters* parameters;
    std::vector<GfxDeviceVKBase::VKConstantSlot> constants;
    VKDescriptorState descriptors;
    RenderPassKey passKey;
    // The device's dynamic geometry frame: the chunks the render loop made
    // on the device (lines, trails, batches) are drawn on the worker.
    int32_t geometryFrame;
};
} // namespace

// Runs on a job thread and turns a pooled worker into a copy of the device as it stood in
// ExecuteAsync, then records into the job's own recorder. The core's members are read without a
// lock, which holds because ExecuteAsync waits for the job before the device goes on.
void RecordVKGraphicsJob(void* data)
{
    VKGraphicsJob* job = static_cast<VKGraphicsJob*>(data);
    GfxDeviceVK* core = job->core;
    GfxDeviceVKBase* worker = core->PopWorker();
    if (worker != nullptr)
    {
        // Graphics calls made by the job function on this thread now reach the worker instead of
        // the core device.
        SetGfxDeviceForThread(worker);
        // A pooled worker still carries the state of its last job, so that is dropped before the
        // snapshot is applied.
        worker->InvalidateState();
        worker->SetStateSnapshot(&job->snapshot);
        worker->m_CurrentRecorder = job->recorder;
        worker->m_PendingState = job->state;
        worker->m_Program = job->program;
        worker->m_Parameters = job->parameters;
        worker->m_Constants = job->constants;
        worker->m_Descriptors = job->descriptors;
        // The worker's own render pass manager has begun no pass, so the key of the pass being
        // continued comes with the job.
        worker->m_JobPassKey = job->passKey;
        worker->m_HasJobPassKey = true;
        worker->m_CurrentImageIndex = job->imageIndex;
        worker->m_BufferManager = core->m_BufferManager;
        worker->m_ImageManager = core->m_ImageManager;
        worker->m_UniformRing = core->m_UniformRing;
        worker->m_RenderPassCache = core->m_RenderPassCache;
        worker->m_DefaultVertexBuffer = core->m_DefaultVertexBuffer;
        worker->m_PlaceholderImage = core->m_PlaceholderImage;
        std::copy(core->m_DefaultSamplers, core->m_DefaultSamplers + 4, worker->m_DefaultSamplers);
        // The pending state was copied, but the command buffer opened below has nothing bound, so
        // the first draw has to apply everything.
        worker->ResetAppliedDrawState();
        if (DynamicGeometryBuffer* geometry = worker->GetDynamicGeometryBuffer())
            static_cast<DynamicGeometryBufferVK*>(geometry)->FollowFrame(job->geometryFrame);
        job->recorder->Begin(kRecordingSecondaryInPass, job->renderPass, job->framebuffer);
        worker->BeginFrame();
        job->record->device = worker;
        if (job->function != nullptr)
            job->function(job->record, job->userData);
        // The record is completed first; the worker's open geometry chunk is then finished before
        // the command buffer is closed.
        job->record->Complete();
        // Geometry jobs the recording started write into the worker's buffer,
        // which is submitted once this returns.
        worker->FinishPendingJobChunk();
        worker->EndFrame();
        if (job->recorder->GetCommandBuffer() != VK_NULL_HANDLE)
            job->recorder->End();
        // The recorder stays with ExecuteAsync, which executes and retires it. The worker goes
        // back to the pool without it, and the thread no longer points to a worker that another
        // job may take.
        worker->m_CurrentRecorder = nullptr;
        SetGfxDeviceForThread(nullptr);
        core->PushWorker(worker);
    }
    // The job frees its data even when no worker was available.
    DeleteLabelled(job, kMemGfxDevice);
}

// With graphics jobs, each job records on a worker context of its own into a
// recorder of its own, inside the current render pass.
int32_t GfxDeviceVK::ExecuteAsync(int32_t count, GraphicsJobFunction jobFunction, GraphicsJobRecord** records,
                                  void* userData, JobGroupHandle* fence)
{
    // Without graphics jobs, without a scheduler or with nothing to do, the base class version
    // handles the call.
    JobScheduler* scheduler = GetJobScheduler();
    if (!m_GraphicsJobs || count <= 0 || scheduler == nullptr)
        return GfxDevice::ExecuteAsync(count, jobFunction, records, userData, fence);

    // The geometry jobs the render loop started on the device (a line's, a
    // trail's) fill a chunk the workers draw: it is closed before they record.
    FinishPendingJobChunk();
    DynamicGeometryBuffer* geometry = GetDynamicGeometryBuffer();
    const int32_t geometryFrame =
        geometry != nullptr ? static_cast<DynamicGeometryBufferVK*>(geometry)->GetFrame() : -1;
    // Recording 0 is the device's own up to here, ending inside the pass the
    // jobs continue.
    EnsureRecording(kRecordingSecondaryInPass);
    VKCommandRecorder* own = m_CurrentRecorder;
    const VkRenderPass renderPass = own->GetCurrentRenderPass();
    const VkFramebuffer framebuffer = own->GetCurrentFramebuffer();
    // The buffer is closed but the pass is not ended: the jobs' buffers and the one opened
    // afterwards continue it.
    if (own->GetCommandBuffer() != VK_NULL_HANDLE)
        own->End();
    m_CurrentRecorder = nullptr;

    DynamicArray<VKCommandRecorder*> recordings(kMemTempAlloc);
    DynamicArray<JobGroupHandle> handles(kMemTempAlloc);
    // The array fixes the order of execution: the device's own buffer, then those of the jobs by
    // index. With three jobs it holds own, 0, 1, 2, whichever job finishes first.
    recordings.PushBack(own);
    GfxDeviceStateSnapshot snapshot;
    GetStateSnapshot(&snapshot);
    // Jobs start after the group the caller passed in; without one they depend on nothing.
    const JobGroupHandle dependency = fence != nullptr ? *fence : JobGroupHandle();
    for (int32_t j = 0; j < count; ++j)
    {
        VKCommandRecorder* recorder = AcquireContextRecorder();
        VKGraphicsJob* job = NewLabelled<VKGraphicsJob>(
            kMemGfxDevice, VKGraphicsJob{this, jobFunction, records[j], userData, recorder, renderPass, framebuffer,
                                         snapshot, m_PendingState, m_CurrentImageIndex, m_Program, m_Parameters,
                                         m_Constants, m_Descriptors, m_RenderPassManager->GetPassKey(), geometryFrame});
        if (recorder == nullptr || job == nullptr)
        {
            DeleteLabelled(job, kMemGfxDevice);
            continue;
        }
        recordings.PushBack(recorder);
        // From here on the job data belongs to RecordVKGraphicsJob.
        handles.PushBack(scheduler->SubmitGroup(RecordVKGraphicsJob, job, dependency, 1));
    }
    // All buffers must be closed before they are executed, and the jobs read the device's members
    // until they end.
    for (JobGroupHandle& handle : handles)
        m_Executor->WaitForJob(handle);
    m_Executor->ExecuteCommandBuffers(recordings.Data(), int32_t(recordings.Size()));
    const uint64_t frame = GetCurrentFrame();
    // Retired under the current frame number, so that a recorder is reused once the GPU is done
    // with that frame.
    for (VKCommandRecorder* recorder : recordings)
        m_Recorders->RetireSecondaryRecorder(frame, recorder);

    // Resumes the same pass in a fresh buffer without beginning it again, so the load operations
    // do not run a second time.
    m_CurrentRecorder = AcquireContextRecorder();
    if (m_CurrentRecorder != nullptr)
        m_CurrentRecorder->Begin(kRecordingSecondaryInPass, renderPass, framebuffer);
    // Nothing is bound yet in the new command buffer.
    ResetAppliedDrawState();
    return 0;
}

GfxDeviceVK::~GfxDeviceVK()
{
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxApiVulkan, 1);
    const VkDevice device = m_Context.device;
    // The last recordings are submitted with a fence, so that the waits below cover them as well.
    SubmitCurrentRecordings();
    m_Executor->Submit(AcquireFrameFence(device));
    {
        CriticalSection::AutoLock lock(m_ResourceLock);
        if (m_DefaultVertexBuffer != nullptr)
            DeleteLabelled(m_DefaultVertexBuffer, kMemGfxDevice);
        m_DefaultVertexBuffer = nullptr;
        if (m_PlaceholderImage != nullptr)
            m_PlaceholderImage->Release(false);
        m_PlaceholderImage = nullptr;
    }
    m_Executor->Sync();
    if (m_PipelineCache != nullptr)
    {
        // The driver's data has to be saved while the cache handle still exists.
        m_PipelineCache->Save();
        m_PipelineCache->Destroy();
        PublishPipelineCache(VK_NULL_HANDLE);
        DestroyDeviceObject(m_PipelineCache);
    }
    // The executor's semaphores go with it: the last submission, which
    // signals them, completes first.
    WaitForAllFrames(device);
    vkQueueWaitIdle(m_Context.queues[0]);
    m_Executor->Shutdown();
    DestroyDeviceObject(m_Executor);
    WaitForAllFrames(device);
    vkQueueWaitIdle(m_Context.queues[0]);
    // With the queue idle the submitted frames are complete, and their recorders, semaphores and
    // released objects can be taken back.
    RecycleCompletedFrame();
    // The recorder of the frame that was never presented (taken at the last
    // present) is held by nothing but this device: it goes with the queues.
    for (VKCommandRecorder** recorder : {&m_FrameRecorder, &m_UploadRecorder})
        if (*recorder != nullptr)
        {
            m_Recorders->RetirePrimaryRecorder(GetCurrentFrame(), *recorder);
            *recorder = nullptr;
        }

    ReleaseSharedBuffers();
    DestroyDynamicGeometryBuffer();
    for (auto& entry : m_ComputeBuffers)
        delete entry.second;
    m_ComputeBuffers.clear();
    m_VertexDeclarations->ReleaseAll();
    ReleaseSurfaceImages(m_BackColor);
    ReleaseSurfaceImages(m_BackDepth);
    // Textures still alive when the device ends keep their ids, not their
    // records: those are the device's.
    if (m_ImageManager != nullptr)
        m_ImageManager->DeleteAllTextures();
    // The swap chain goes first: its image objects are released into the
    // queue, which is drained before the managers that made the rest go.
    DestroyDeviceObject(m_SwapChain);
    m_ReleaseQueue->DestroyAll();

    DestroyDeviceObject(m_Recorders);
    DestroyDeviceObject(m_Semaphores);
    // Workers go while the managers still stand, because their destructors release shared and
    // dynamic geometry buffers.
    for (GfxDeviceVKBase*& worker : m_Workers)
        DestroyDeviceObject(worker);
    m_Workers.Clear();
    DestroyDeviceObject(m_UniformRing);
    DestroyDeviceObject(m_RenderStateCache);
    DestroyDeviceObject(m_RenderPassManager);
    // Drained a second time for what the uniform ring and the workers released after the first,
    // and before the managers behind those resources are destroyed.
    m_ReleaseQueue->DestroyAll();
    DestroyDeviceObject(m_ImageManager);
    DestroyDeviceObject(m_BufferManager);
    DestroyDeviceObject(m_FramebufferCache);
    DestroyDeviceObject(m_RenderPassCache);
    // Emptied while the tracker is whole: Release is an override, which the base class destructor
    // could no longer reach.
    m_VertexDeclarations->ReleaseAll();
    GfxResourceTracker* declarations = m_VertexDeclarations;
    DestroyDeviceObject(declarations);
    m_VertexDeclarations = nullptr;
    GfxDeviceVK* self = this;
    // Clears the global pointer only if it still names this device.
    s_CoreDevice.compare_exchange_strong(self, nullptr);
    // Goes after the managers and the swap chain, which were given this queue and release into it.
    DestroyDeviceObject(m_ReleaseQueue);
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

VkDevice GfxDeviceVK::GetVkDevice() const
{
    return m_Context.device;
}

VKCommandRecorder* GfxDeviceVK::AcquireContextRecorder()
{
    return m_Recorders->AcquireSecondaryRecorder();
}

// Starts a primary recorder on first use and reopens it when closed. SubmitCurrentRecordings
// executes it ahead of the draws, so copies recorded here reach draws of the same submission.
// Callers hold m_ResourceLock.
VKCommandRecorder* GfxDeviceVK::GetUploadRecorder()
{
    if (m_UploadRecorder == nullptr)
        m_UploadRecorder = m_Recorders->AcquirePrimaryRecorder();
    if (m_UploadRecorder != nullptr && m_UploadRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
        m_UploadRecorder->Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    return m_UploadRecorder;
}

// Hands the open recordings to the executor; the queue receives them with the following Submit.
// Afterwards no recorder is held, so a caller that goes on drawing has to call EnsureRecording.
void GfxDeviceVK::SubmitCurrentRecordings()
{
    // Comes before the upload buffer is closed, since the flush is given that recorder.
    if (m_UniformRing != nullptr)
        m_UniformRing->Flush(m_UploadRecorder);
    const uint64_t frame = GetCurrentFrame();
    if (m_UploadRecorder != nullptr)
    {
        if (m_UploadRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
            m_UploadRecorder->End();
        m_Executor->ExecuteCommandBuffers(&m_UploadRecorder, 1);
        m_Recorders->RetirePrimaryRecorder(frame, m_UploadRecorder);
        m_UploadRecorder = nullptr;
    }
    if (m_CurrentRecorder != nullptr)
    {
        // A pass left open would have no end in the frame's primary buffer.
        if (m_CurrentRecorder->GetLevel() == kRecordingSecondaryInPass)
            m_RenderPassManager->EndPassForRecordingSwitch(*this);
        if (m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
            m_CurrentRecorder->End();
        m_Executor->ExecuteCommandBuffers(&m_CurrentRecorder, 1);
        m_Recorders->RetireSecondaryRecorder(frame, m_CurrentRecorder);
        m_CurrentRecorder = nullptr;
    }
}

// To be called after a frame has ended or the GPU has been waited for: recorders and semaphores
// are reused up to the frame reported as completed.
void GfxDeviceVK::RecycleCompletedFrame()
{
    const uint64_t completed = GetCompletedFrame();
    GetResourceListenerRegistry().NotifyFrameEnd();
    m_ReleaseQueue->ProcessCompleted();
    m_VertexDeclarations->MergePending();
    m_Semaphores->RecycleSemaphores(completed);
    m_Recorders->RecycleCompleted(completed);
}

void GfxDeviceVK::Flush()
{
    SubmitCurrentRecordings();
    // No fence is passed: this is not the end of a frame, and the call does not wait for the GPU.
    m_Executor->Submit(VK_NULL_HANDLE);
    m_Executor->Sync();
    EnsureRecording(kRecordingSecondaryOutsidePass);
}

void GfxDeviceVK::Finish()
{
    // Leaves a render pass if one is open, and guarantees that there is a recording to submit.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    SubmitCurrentRecordings();
    m_Executor->Submit(AcquireFrameFence(m_Context.device));
    m_Executor->Sync();
    WaitForAllFrames(m_Context.device);
    vkQueueWaitIdle(m_Context.queues[0]);
    // The frame number does not advance here, unlike in PresentFrame; what has completed by now is
    // still taken back.
    RecycleCompletedFrame();
    EnsureRecording(kRecordingSecondaryOutsidePass);
}

void GfxDeviceVK::CopyStateFrom(GfxDevice*)
{
    // Only worker contexts take over another device's state; the core device is the one it comes
    // from.
    ErrorString("vulkan: CopyContextDataFrom call is invalid on core device.");
}

GfxBuffer* GfxDeviceVK::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    CriticalSection::AutoLock lock(m_ResourceLock);
    const bool discrete = GetGraphicsCaps().vk.discreteMemory;
    // With discrete memory, initial data is copied by commands in the upload buffer. Otherwise, or
    // without data, no recorder is needed and none is started.
    VKCommandRecorder* upload = initialData != nullptr && discrete ? GetUploadRecorder() : nullptr;
    return NewLabelled<BufferVK>(kMemGfxDevice, m_BufferManager, desc, initialData, upload, discrete);
}

void GfxDeviceVK::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    CriticalSection::AutoLock lock(m_ResourceLock);
    static_cast<BufferVK*>(buffer)->Update(data, GetGraphicsCaps().vk.discreteMemory ? GetUploadRecorder() : nullptr);
}

void GfxDeviceVK::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CriticalSection::AutoLock lock(m_ResourceLock);
    DeleteLabelled(static_cast<BufferVK*>(buffer), kMemGfxDevice);
}

void GfxDeviceVK::ReleaseSharedJobData(RefCounted* object)
{
    if (object != nullptr)
        m_Executor->ReleaseObject(object);
}

void GfxDeviceVK::Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    // Leave a buffer recorded outside a pass, so that the pass (with the
    // clear as its load ops when it can be) begins in a fresh one.
    if (m_CurrentRecorder == nullptr)
        m_CurrentRecorder = AcquireContextRecorder();
    if (m_CurrentRecorder == nullptr)
        return;
    if (m_CurrentRecorder->GetLevel() != kRecordingSecondaryInPass &&
        m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
        m_CurrentRecorder->End();
    // A missing colour clears to zeros, alpha included.
    const float rgba[4] = {color != nullptr ? color->r : 0.0f, color != nullptr ? color->g : 0.0f,
                           color != nullptr ? color->b : 0.0f, color != nullptr ? color->a : 0.0f};
    m_RenderPassManager->Clear(*this, clearFlags & (kVKClearColor | kVKClearDepth | kVKClearStencil), rgba, depth,
                               uint32_t(stencil), m_PendingState.viewport);
    // If the clear has not opened a buffer inside the pass, one is opened here, so that the
    // following draws can record.
    if (m_CurrentRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
        EnsureRecording(kRecordingSecondaryInPass);
}

void GfxDeviceVK::DeleteTexture(DeviceTextureId texture)
{
    CriticalSection::AutoLock lock(m_ResourceLock);
    m_ImageManager->DeleteTexture(texture.m_ID);
}

VertexDeclaration* GfxDeviceVK::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    GfxResourceTracker::Key key;
    // The layout's bytes are the key, so equal layouts share one declaration and Create runs for
    // new ones only.
    memcpy(key.words, &layout, sizeof(key.words));
    return static_cast<VertexDeclaration*>(m_VertexDeclarations->GetOrCreate(key));
}

bool GfxDeviceVK::BackBufferBound() const
{
    const VKRenderTargetBinding& binding = m_RenderPassManager->GetBinding();
    // One colour target, the back buffer's, or its depth is enough. Several colour targets without
    // that depth do not count.
    return (binding.colorCount == 1 && binding.color[0] == &m_BackColor) || binding.depth == &m_BackDepth;
}

void GfxDeviceVK::AcquireNextImage()
{
    if (m_SwapChain->GetHandle() == VK_NULL_HANDLE)
        return;
    // Rendering has to wait until the presentation engine has given up the image, so the executor
    // waits for this semaphore. It is retired with the current frame and reused when that has
    // completed.
    const VkSemaphore semaphore = m_Semaphores->GetSemaphore();
    uint32_t index = 0;
    m_SwapChain->Acquire(semaphore, index);
    m_CurrentImageIndex = int32_t(index);
    m_RenderPassManager->SetImageIndex(m_CurrentImageIndex);
    m_Executor->SetWaitSemaphore(m_CurrentImageIndex, semaphore);
    m_Semaphores->RetireSemaphore(GetCurrentFrame(), semaphore);
}

void GfxDeviceVK::PrepareAcquiredImage()
{
    VKImage* image = m_CurrentImageIndex >= 0 && m_SwapChain->GetHandle() != VK_NULL_HANDLE
                         ? m_SwapChain->GetImage(uint32_t(m_CurrentImageIndex))
                         : nullptr;
    // Nothing to do without an acquired image or when it is already a colour attachment. Otherwise
    // the barrier has to be recorded outside a render pass.
    if (image == nullptr || image->layout == VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
        return;
    // What the presentation engine left is not kept: the image starts undefined.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    image->access = ImageBarrier(
        m_CurrentRecorder, *image, 0, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, 0);
    image->layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
}

bool GfxDeviceVK::InitializeOrResetSwapChain(const SwapChainParams& params)
{
    PrintfConsole("InitializeOrResetSwapChain %dx%d samples=%d\n", params.width, params.height, params.samples);
    return ResetSwapChain(params);
}

bool GfxDeviceVK::ResetSwapChain(const SwapChainParams& params)
{
    // Asked before anything changes, because it decides whether the old viewport and scissor are
    // valid for the new back buffer.
    const bool bound = BackBufferBound();
    if (bound && m_CurrentRecorder != nullptr && m_CurrentRecorder->GetLevel() == kRecordingSecondaryInPass)
        m_RenderPassManager->EndPassForRecordingSwitch(*this);
    SubmitCurrentRecordings();
    m_Executor->Submit(VK_NULL_HANDLE);
    m_Executor->Sync();
    // The GPU may still be reading or presenting the old images, so it has to be idle before they
    // are replaced.
    vkDeviceWaitIdle(m_Context.device);
    // Without a window there is no chain: only the back buffer's own images.
    const bool headless = params.window == 0;
    const bool made = headless ? params.width > 0 && params.height > 0 : m_SwapChain->InitOrReset(params);
    // The images of the old chain are gone: the frame renders into a newly
    // acquired one, and a device with no targets yet renders to the back buffer.
    m_CurrentImageIndex = -1;
    AcquireNextImage();
    const VKRenderTargetBinding& binding = m_RenderPassManager->GetBinding();
    const bool bindBackBuffer = bound || (binding.colorCount == 0 && binding.depth == nullptr);
    // The back buffer's samples: what the swap chain's format supports of the request.
    uint32_t samples = 1;
    if (params.samples > 1 && m_SwapChain->GetImageCount() > 0)
    {
        VkImageFormatProperties properties = {};
        vkGetPhysicalDeviceImageFormatProperties(m_Context.physicalDevice, m_SwapChain->GetFormat(), VK_IMAGE_TYPE_2D,
                                                 VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 0,
                                                 &properties);
        samples = ChooseBackBufferSamples(params.samples, properties.sampleCounts);
    }
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // Zero by zero when a window supplies the size; negative headless sizes become 0.
    const VkExtent2D headlessSize = {headless ? uint32_t(std::max(params.width, 0)) : 0u,
                                     headless ? uint32_t(std::max(params.height, 0)) : 0u};
    ResetBackBufferSurfaces(samples, headlessSize);
    PrepareAcquiredImage();
    if (bindBackBuffer)
    {
        // The rectangles set before are mirrored against the new height.
        const RectInt viewport = m_PendingState.engineViewport, scissor = m_PendingState.engineScissor;
        const bool scissorEnabled = m_PendingState.scissorEnabled, hadViewport = viewport.width > 0;
        RenderSurface* color = &m_BackColor;
        SetRenderTargetsFromSurfaces(*this, 1, &color, &m_BackDepth, 0, -1, -1, 0);
        if (hadViewport && bound)
            SetViewport(&viewport);
        if (scissorEnabled && bound)
            SetScissorRect(&scissor);
        EnsureRecording(kRecordingSecondaryInPass);
    }
    return made;
}

bool GfxDeviceVK::ResizeSwapChain(int32_t width, int32_t height)
{
    // Keeps the window and the other settings of the last reset and changes the size alone.
    SwapChainParams params = m_SwapChain->GetParams();
    params.width = width;
    params.height = height;
    return ResetSwapChain(params);
}

void GfxDeviceVK::PresentFrame()
{
    const VkDevice device = m_Context.device;
    VKImage* image = m_CurrentImageIndex >= 0 && m_SwapChain->GetHandle() != VK_NULL_HANDLE
                         ? m_SwapChain->GetImage(uint32_t(m_CurrentImageIndex))
                         : nullptr;
    // The pass ends first, because the resolve and the layout change below are recorded outside
    // it.
    if (m_CurrentRecorder != nullptr && m_CurrentRecorder->GetLevel() == kRecordingSecondaryInPass)
        m_RenderPassManager->EndPassForRecordingSwitch(*this);
    ResolveBackBuffer();
    if (image != nullptr && image->layout != VK_IMAGE_LAYOUT_PRESENT_SRC_KHR)
    {
        EnsureRecording(kRecordingSecondaryOutsidePass);
        const VkAccessFlags access =
            ImageBarrier(m_CurrentRecorder, *image, image->access, image->layout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, 0);
        image->layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        image->access = access;
    }
    SubmitCurrentRecordings();
    if (image != nullptr)
        m_Executor->SubmitAndPresent(m_CurrentImageIndex, AcquireFrameFence(device));
    else
        m_Executor->Submit(AcquireFrameFence(device));
    // The executor has to be done with the frame's primary buffer before that is detached and
    // retired.
    m_Executor->Sync();
    m_Executor->ClearCommandBuffer();
    // Retired before AdvanceFrame, so that the recorder is filed under the frame that used it and
    // not under the next.
    m_Recorders->RetirePrimaryRecorder(GetCurrentFrame(), m_FrameRecorder);
    AdvanceFrame(device);
    RecycleCompletedFrame();
    const bool movedPage = m_UniformRing != nullptr && m_UniformRing->EndFrame(m_UploadRecorder);
    const bool hadImage = m_SwapChain->GetHandle() != VK_NULL_HANDLE;
    if (hadImage)
        AcquireNextImage();
    // The new frame's primary buffer has to be in place before anything is recorded for the
    // executor.
    m_FrameRecorder = m_Recorders->AcquirePrimaryRecorder();
    m_Executor->SetCommandBuffer(m_FrameRecorder);
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // When the ring has moved to another page, constants still in use have to follow it, or later
    // draws would refer to the page it left.
    if (movedPage)
        MoveConstantsToCurrentPage();
    PrepareAcquiredImage();
    // The next frame starts on the back buffer, on the window's new image or
    // on the device's own image without a window.
    if (hadImage || m_BackColor.ownImage != nullptr)
    {
        // Marked before the targets are bound again, so that the new frame's first pass sees it.
        m_BackColor.loadAction = 2;
        m_BackDepth.loadAction = 2;
        RenderSurface* color = &m_BackColor;
        SetRenderTargetsFromSurfaces(*this, 1, &color, &m_BackDepth, 0, -1, -1, 0);
    }
}

// ---------------------------------------------------------------------------
// The screen manager's switches

bool GfxDeviceVK::SetWindowSwapChain(const SwapChainParams* window, int32_t* values)
{
    for (int i = 0; i < 3; ++i)
        values[i] = 4;
    // A headless window has nothing to present on: the frames render into
    // the back buffer's records only.
    if (window == nullptr)
        return true;
    InitializeOrResetSwapChain(*window);
    // Success is judged by the images the chain has now, not by the result of the reset.
    return m_SwapChain->GetImageCount() > 0;
}

// A headless screen sizes the back buffer the frames render into.
bool GfxDeviceVK::ResizeWindowSwapChain(int32_t width, int32_t height)
{
    if (m_SwapChain->GetHandle() != VK_NULL_HANDLE)
        return ResizeSwapChain(width, height);
    if (width <= 0 || height <= 0)
        return false;
    // Default parameters name no window, so ResetSwapChain takes its headless path and gives the
    // back buffer this size.
    SwapChainParams params;
    params.width = width;
    params.height = height;
    return ResetSwapChain(params);
}

// ---------------------------------------------------------------------------
// Creation

GfxDevice* CreateGfxDeviceVK(const VKDevicePlatform& platform)
{
    VKContext* context = CreateVKContext();
    if (context == nullptr)
        return nullptr;
    // The device's constructor reads these caps for the uniform alignment, the pipeline cache and
    // the memory kind, so they have to be filled first.
    ReadVulkanCaps(GetGraphicsCaps(), *context);
    // One core device at a time: a second request gives null while the first is alive.
    if (GetCoreGfxDeviceVK() != nullptr)
        return nullptr;
    void* block = LabelAllocAligned(sizeof(GfxDeviceVK), kMemGfxDevice, 16, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    return new (block) GfxDeviceVK(kMemGfxDevice, *context, platform);
}

void RegisterGfxDeviceVK()
{
    // The makers are read, changed in one place and written back, so that those of other graphics
    // APIs stay registered. No device is created here.
    GpuProgramMakers makers = GetGpuProgramMakers();
    makers.vulkan = MakeVulkanProgram;
    SetGpuProgramMakers(makers);
    // The player's setting and the machine's processors, as the device
    // layer's host answers them.
    SetRealGfxDeviceCreator(kGfxApiVulkan,
                            [](GraphicsApiKind, bool) {
                                // Asked when the device is created and not at registration, so a
                                // setting changed in between still counts.
                                return CreateGfxDeviceVK({IsGfxGraphicsJobsEnabled(), GetGfxProcessorCount()});
                            });
}
