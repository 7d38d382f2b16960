#pragma once

// The process-wide generator of procedural materials: request queues between
// the main thread and its worker "SorviSubstanceThread", the kit's engine
// context, the per-frame integration of finished outputs and the texture
// pixels the worker asks the main thread for.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

struct SubstanceKitContext;
class ProceduralMaterial;

enum SubstanceRequestKind : int32_t
{
    kSubstanceRequestTextureInputUsed = 0,
    kSubstanceRequestClearCache = 1,
    kSubstanceRequestError = 2,
    kSubstanceRequestLink = 3,
    kSubstanceRequestAcceptAgain = 5,
    kSubstanceRequestGenerate = 6,
    kSubstanceRequestQueueCacheClearing = 7,
    kSubstanceRequestAddToLinkList = 8,
    kSubstanceRequestLinked = 9,
    kSubstanceRequestReleaseHandle = 10,
    kSubstanceRequestProcessed = 11,
    kSubstanceRequestOutput = 12,
    kSubstanceRequestFence = 13,
    kSubstanceRequestCancelled = 14,
};

struct SubstanceRequest
{
    int32_t kind = 0;
    int32_t materialID = 0;
    ProceduralMaterialData* snapshot = nullptr;
    SubstanceKitHandle* handle = nullptr;
    SubstanceLinkedData* linked = nullptr;
    int32_t textureID = 0;
    uint32_t code = 0;
    String text;
    SubstanceOutputImage image;
};

// Progress of WaitForAll: progress becomes weight x done / total.
struct SubstanceProgress
{
    float* progress = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

class SubstanceSystem
{
public:
    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void QueueSubstance(ProceduralMaterial& material, bool clearCache);
    bool QueueLink(ProceduralMaterial& material);
    void StopAll();
    void Update(bool fromLoading = false);
    void WaitForAll(SubstanceProgress* progress = nullptr);
    void WaitForMaterial(ProceduralMaterial& material);
    void SetProcessorUsage(int usage);
    int GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetInputValue(ProceduralMaterial& material, SubstanceInput& input, const float value[4], int32_t texture);
    void RegisterAnimated(ProceduralMaterial& material);
    // Finishes a material's load at the next step (its archive was not awake yet).
    void DeferPreparation(ProceduralMaterial& material);
    void UnregisterAnimated(ProceduralMaterial& material);
    void ReleaseHandle(SubstanceKitHandle* handle);
    void PostError(const char* text, int32_t materialID, uint32_t code);
    // Worker side of the texture-input service: blocks until the main thread filled the image.
    void FetchTextureInput(int32_t materialID, int32_t textureID, Image& image);
    void ReleaseTextureInputsOfHandle(SubstanceKitHandle* handle);
    void ForgetLinkedData(SubstanceLinkedData* linked);
    // Records that a material fetched texture inputs on a handle (from the worker, through the results queue).
    void QueueTextureInputUse(SubstanceKitHandle* handle, int32_t materialID);

    void ApplyHardwareResources(SubstanceLinkedData* linked, bool active, bool raise);
    void SetActiveLinkedData(SubstanceLinkedData* linked);
    // The 88-byte resources record for a usage, processor count and budget.
    static void FillHardwareResources(uint8_t* record, int usage, int processors, uint32_t budget);

    SubstanceKitContext* GetKitContext() const { return m_Kit; }
    bool IsBusy() const;
    // The snapshot being generated (worker only).
    ProceduralMaterialData* GetCurrentSnapshot() const { return m_Current; }
    std::map<int32_t, SubstanceOutputImage>& GetOutputMap() { return m_OutputMap; }
    std::map<uint32_t, SubstanceOutputRecord>& GetRequestedOutputs() { return m_RequestedOutputs; }
    // How many kit computations ran (for callers telling cached results from computed ones).
    uint64_t GetComputeCount() const;

private:
    static void* ThreadMain(void* self);
    void Enqueue(SubstanceRequest request);
    void EnqueueResult(SubstanceRequest request);
    void LockResults();
    void UnlockResults() { m_ResultsLock.store(0); }
    void ProcessRequests(std::vector<SubstanceRequest>& queue);
    void Execute(SubstanceRequest& request);
    void GenerateMaterial(ProceduralMaterialData* snapshot);
    void LinkPending();
    void ServeTextureInputRequest();
    void Integrate();
    void LowerPending(int32_t materialID);
    void ApplySnapshot(ProceduralMaterialData* snapshot, bool queueGeneration);
    static void WaitAlertable(Semaphore& semaphore);
    int ProcessorCount() const;

    SubstanceKitContext* m_Kit = nullptr;
    std::map<uint32_t, SubstanceOutputRecord> m_RequestedOutputs;
    Semaphore m_WakeUp;
    Semaphore m_Results;
    std::atomic<int32_t> m_OutstandingRequests{0};
    std::vector<SubstanceRequest> m_Pending;
    std::vector<SubstanceRequest> m_WorkerQueue;
    std::vector<SubstanceRequest> m_ResultsQueue;
    std::atomic<int32_t> m_WorkerBusy{0};
    std::atomic<int32_t> m_ResultsLock{0};
    std::atomic<int32_t> m_ResultsWaiter{0};
    std::atomic<int32_t> m_LinkPending{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    size_t m_LinkListConsumed = 0;
    ProceduralMaterialData* m_Current = nullptr;
    std::map<int32_t, SubstanceOutputImage> m_OutputMap;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceOutputImage>>> m_Integration;
    std::atomic<int32_t> m_OutstandingOutputs{0};
    std::atomic<int32_t> m_Fences{0};
    std::atomic<int32_t> m_Accept{1};
    int32_t m_InputMaterialID = 0;
    int32_t m_InputTextureID = 0;
    Image* m_InputImage = nullptr;
    std::atomic<int32_t> m_InputRequest{0};
    std::atomic<int32_t> m_InputServed{0};
    std::vector<int32_t> m_Animated;
    std::vector<std::pair<int32_t, int>> m_Deferred; // material id, steps waited
    std::atomic<SubstanceLinkedData*> m_ActiveLinked{nullptr};
    Thread m_Thread;
    int m_ProcessorUsage = 1;
    std::atomic<bool> m_Waiting{false};
    std::map<SubstanceKitHandle*, std::set<int32_t>> m_HandleUse;
};

SubstanceSystem* CreateSubstanceSystem();
void DestroySubstanceSystem();
SubstanceSystem* GetSubstanceSystem();
