#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/threaded/GfxThreadedCodec.h"
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.h"
#include "Runtime/GfxDevice/threaded/ThreadedBatchRecords.h"

class GfxDeviceWorker;
class GfxDisplayList;
class ThreadedVertexDeclarationCache;

// The state of one recording target: the device's own ring (context 0) or
// the growable ring of a display list being recorded (context 1).
struct GfxRecordingContext
{
    CommandRingBuffer* ring = nullptr;
    uint8_t oneShot = 0;
    uint8_t shadersSet = 0;
    uint8_t stageActive[6] = {};
    int32_t stencilRefBits = 0;
    // Lists called while recording: the list being recorded holds them.
    std::vector<GfxDisplayList*> calledLists;
    // The late-bound values of the list being recorded.
    LateBoundValues patches;
    // Shared property values the list being recorded holds a reference on.
    std::vector<SharedPropertyValues*> heldValues;
};

// Half the chunk size of a chunked ring (the largest inline transfer); 0 for
// every other ring, whose transfers outside display lists are streamed.
size_t GetRingHalfSize(const CommandRingBuffer& ring);
// Bytes WriteBufferData puts into the ring for size bytes of data.
size_t GetBufferDataWireSize(const CommandRingBuffer& ring, size_t size, bool byPointer, bool inDisplayList);
constexpr size_t kGfxStreamPieceSize = 4096;
// The main ring of a client made by CreateThreadedGfxDevice: 8 MiB.
constexpr size_t kGfxThreadedRingSize = 0x800000;
// Bytes recorded on the main ring between two submissions at most: the
// worker then reads a batch a few pages behind the lines the client writes.
constexpr size_t kGfxSubmitBatch = 0x4000;

// The client device: every operation is answered from mirrored state, sent
// to the real device on the calling thread, or recorded as a command for the
// GfxDeviceWorker. The overrides are generated from the operation list; an
// operation listed in GfxThreadedCommands.def without CLIENT gets the
// generated recorder, every other one a hand-written body (Client<Slot>).
class ThreadedGfxDevice : public GfxDevice
{
public:
    ThreadedGfxDevice(MemoryLabel label, bool threaded, uint32_t flags, size_t ringSize);
    ~ThreadedGfxDevice() override;

#define GFX_OP(slot, base, client, Ret, Name, ...) Ret Name(GFX_PARAMS(__VA_ARGS__)) override;
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    void AdoptRealDevice(GfxDevice* real);
    // Gives the back-buffer proxies the real back buffer's size (viewports
    // and target sizes are read from the proxies). Call with the device
    // owned or before the worker runs.
    void MirrorBackBufferSize();
    GfxDevice* GetRealDevice() const
    {
        return m_Real;
    }
    GfxDeviceWorker* GetWorker() const
    {
        return m_Worker;
    }
    bool IsRecording() const
    {
        return m_Recording;
    }
    bool IsRecordingDisplayList() const
    {
        return m_RecordingDepth > 0;
    }
    CommandRingBuffer& GetCurrentRing()
    {
        return *m_CurrentRing;
    }
    GfxRecordingContext& GetCurrentContext()
    {
        return *m_Context;
    }
    ThreadedRenderSurface* GetBackBufferColorProxy() const
    {
        return m_BackColor;
    }
    ThreadedRenderSurface* GetBackBufferDepthProxy() const
    {
        return m_BackDepth;
    }

    // Writing side of a command (hand-written recorders).
    void BeginCommand(uint32_t id)
    {
        // The worker sees commands only once they are submitted: a long run
        // of unsubmitted state commands is published in batches, so that it
        // replays while the client records instead of after it.
        if (m_CurrentRing == m_BatchedRing)
        {
            const size_t position = m_CurrentRing->GetWritePosition();
            if (position - m_SubmittedPosition >= kGfxSubmitBatch || position < m_SubmittedPosition)
                Submit();
        }
        GfxWire::WriteWord(*m_CurrentRing, id);
    }
    template <typename T> void Write(const T& value)
    {
        GfxWire::Arg<T>::Write(*m_CurrentRing, value);
    }
    void Submit()
    {
        m_CurrentRing->SubmitWrites();
        // Only the batched main ring keeps the mark (a job device's ring may
        // be prepared for its next job as soon as this one completed).
        if (m_CurrentRing == m_BatchedRing)
            m_SubmittedPosition = m_CurrentRing->GetWritePosition();
    }
    void WaitForWorker();
    // Variable-length data by pointer, streamed or inline (see GetRingHalfSize).
    // Ends the command and submits; on a chunked ring the data is reserved in
    // one chunk first.
    void WriteBufferData(const void* data, size_t size, bool byPointer);
    // Streamed blocks that end the command, reserved together, then submitted.
    void WriteStreamedData(const void* const* data, const size_t* sizes, int32_t count);

    void WriteInvertProjection(bool enable);
    void ReapplyRenderState();
    void WaitForPendingPresent();
    // A client that resumes counting sets the last fence handed out.
    void SetLastCPUFence(uint32_t fence)
    {
        m_FenceCounter = fence;
    }

    // Commands of display lists (the list object records its own call).
    void EndDisplayListRecording(GfxDisplayList*& outList);

private:
    template <int Slot, typename... A> typename GfxOperation<Slot>::Result Client(A... args);
    template <int Slot, typename... A, typename Base>
    typename GfxOperation<Slot>::Result Dispatch(Base&& base, A... args);
    template <int Slot, typename... A> typename GfxOperation<Slot>::Result RecordOrForward(A... args);
    template <int Slot, typename... A> typename GfxOperation<Slot>::Result Record(A... args);
    template <int Slot, typename... A> typename GfxOperation<Slot>::Result Forward(A... args);
    template <int Slot, typename... A> typename GfxOperation<Slot>::Result ForwardOwned(A... args);
    bool ShouldRecord(uint32_t flags) const;
    template <typename Proxy, typename Desc>
    Proxy* InternState(std::map<std::string, Proxy>& cache, const Desc& desc, uint32_t command, bool& created);
    void SetContentState(RenderSurface* surface, int32_t state);
    void UpdateSurfaceStates(int32_t count, RenderSurface* const* colors, RenderSurface* depth);
    bool FrameStatsOn() const;
    void UpdateRecording()
    {
        m_Recording = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipCount <= 0);
    }
    void RecordOnOwnRingAndWait(uint32_t id);
    void UpdateStageFlags(GpuProgram* const* programs);
    void RecordSetShaders(GpuProgram* const* programs, const PropertyValueSheet* sheet, const void* fallbackSheet);
    friend GfxDevice* CreateThreadedGfxDevice(GraphicsApiKind api, uint32_t flags);
    friend ThreadedGfxDevice* CreateSecondaryGfxClient(ThreadedGfxDevice& main);

    uint32_t m_CreateFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_Real = nullptr;
    bool m_Threaded;
    bool m_Recording;
    int32_t m_RecordingDepth = 0;
    CommandRingBuffer* m_CurrentRing = nullptr;
    // The main ring of a threaded client, whose commands are submitted in batches (else null).
    CommandRingBuffer* m_BatchedRing = nullptr;
    size_t m_SubmittedPosition = 0;
    GfxRecordingContext m_Contexts[2];
    GfxRecordingContext* m_Context = &m_Contexts[0];
    int32_t m_OwnershipCount = 0;
    bool m_PresentPending = false;
    int32_t m_PresentCounter = 0;
    uint32_t m_FenceCounter = 0;
    bool m_Secondary;
    // The packed values of one stage before they are copied into the ring.
    DynamicArray<uint8_t> m_StageValues{kMemGfxThread};
    // The indices and vertices of one DynamicBatchMesh before they are copied into the ring.
    DynamicArray<uint8_t> m_MeshBytes{kMemGfxThread};

    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorState = -1;
    RenderSurface* m_ActiveColor[8] = {};
    RenderSurface* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    bool m_RandomWriteTargets = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_InDisplayList = false;
    // Whether the real device flips its projection for render textures; a
    // device that leaves it alone (OpenGL) keeps the client's matrices unflipped.
    bool m_RealInvertsProjection = true;
    int32_t m_CurrentGpuIndex = 0;
    ThreadedRenderSurface* m_BackColor = nullptr;
    ThreadedRenderSurface* m_BackDepth = nullptr;
    ThreadedBatchHandleTable m_BatchHandles;
    // Records the real batcher reads while the client calls it directly.
    ThreadedBatchRecords m_BatchRecords;
    // Shared with every other client; one reference per client.
    ThreadedVertexDeclarationCache* m_Declarations = nullptr;

    std::map<std::string, ThreadedBlendState> m_BlendStates;
    std::map<std::string, ThreadedDepthState> m_DepthStates;
    std::map<std::string, ThreadedStencilState> m_StencilStates;
    std::map<std::string, ThreadedRasterState> m_RasterStates;
};

// Makes the device of an API: the real device alone (flag 0x04) or a client
// with a worker (threaded with flag 0x01). Installed as the device layer's
// client maker by RegisterThreadedGfxDevice (GfxDeviceInstalls.h).
GfxDevice* CreateThreadedGfxDevice(GraphicsApiKind api, uint32_t flags);
// A client for a graphics job that records for main's worker.
ThreadedGfxDevice* CreateSecondaryGfxClient(ThreadedGfxDevice& main);
