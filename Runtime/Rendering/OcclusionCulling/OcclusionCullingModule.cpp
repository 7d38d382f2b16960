/*
 * Implements the culling backend on top of an occlusion runtime: the backend handles memory, lists
 * and loops, while the runtime answers the visibility questions. Initialisation builds the backend
 * from the installed runtime and publishes it as the global interface; clean-up withdraws and
 * deletes it. During a cull, camera queries fill one visibility buffer per job, the buffers are
 * merged into the first, and light culling reads the result's buffer. Queries that need runtime
 * state build their own QueryState, so they share the baked data and portal bits but not their
 * working memory.
 */
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"

namespace
{
OcclusionCullingBackend* s_Module = nullptr; // the backend this module created

// Must equal the number OcclusionCullingSettings::RegisterClass uses, since the module looks the
// class up by it before registering.
constexpr int32_t kOcclusionCullingSettingsID = 29;

constexpr uint32_t kReleasedMarker = 0xBAADC0DEu;
// The one camera query answer treated as failure; other values count as success.
constexpr int kQueryFailed = 5;

void* Allocate(size_t size, MemoryLabel label)
{
    // An empty request still takes 16 bytes, so a null result means that memory ran out and not
    // that the count was zero. Callers have to check for null.
    return LabelAlloc(size == 0 ? 16 : size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

template <class T> T* AllocateArray(size_t count, MemoryLabel label)
{
    return static_cast<T*>(Allocate(count * sizeof(T), label));
}

void Free(void* p, MemoryLabel label)
{
    if (p != nullptr)
        LabelFree(p, label);
}

uint32_t ReadWord(const void* data, size_t index)
{
    // Copied with memcpy because the packed data need not be aligned for a 32-bit read. The index
    // counts words: index 2 reads bytes 8 to 11.
    uint32_t word;
    memcpy(&word, static_cast<const uint8_t*>(data) + index * 4, 4);
    return word;
}

// Unites src into dst[0..count) without repeats, marking present entries in seen.
void AppendMissing(int32_t* dst, int32_t& count, int32_t capacity, const OcclusionIndexList* src,
                   DynamicArray<uint8_t>& seen)
{
    if (src == nullptr || src->indices == nullptr)
        return;
    const int32_t n = src->GetValidCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t v = src->indices[i];
        // Entries outside the seen table are dropped before they can index it. Once the capacity
        // is reached, the remaining entries are dropped as well.
        if (v < 0 || static_cast<size_t>(v) >= seen.Size() || seen[static_cast<size_t>(v)] != 0 || count >= capacity)
            continue;
        seen[static_cast<size_t>(v)] = 1;
        dst[count++] = v;
    }
}

// Joins the lists of all buffers into dst, which already holds buffer 0's list. With {4, 7} in dst
// and {7, 2} in the next buffer, the result is {4, 7, 2} and count 3, given a universe above 7 and
// room for three. Order of first appearance is kept.
void MergeLists(int32_t* dst, int32_t& count, int32_t capacity, size_t universe, OcclusionVisibilityBuffer* const* b,
                int n, OcclusionIndexList* OcclusionVisibilityBuffer::*member)
{
    DynamicArray<uint8_t> seen{kMemTempAlloc};
    seen.Resize(universe, 0);
    const int32_t first = count;
    count = 0;
    // The list in dst is first run through the same filter onto itself, which removes its repeats
    // and marks its entries as seen. Writing in place works because the write position never
    // passes the read position.
    OcclusionIndexList head{dst, capacity, first};
    AppendMissing(dst, count, capacity, &head, seen);
    for (int i = 1; i < n; ++i)
        if (b[i] != nullptr)
            AppendMissing(dst, count, capacity, b[i]->*member, seen);
}

// The backend over a runtime: the loops and memory of each operation; the
// runtime computes the queries themselves.
class RuntimeOcclusionBackend final : public OcclusionCullingBackend
{
public:
    explicit RuntimeOcclusionBackend(OcclusionRuntimeInterface& runtime) : m_Runtime(runtime) {}

    const void* LoadData(const uint8_t* bytes, size_t size) override
    {
        if (bytes == nullptr || size == 0)
            return nullptr;
        const void* data = m_Runtime.BuildData(bytes, size);
        // A non-zero status means the runtime does not accept this data. It is unloaded at once,
        // and the caller gets null, just as for empty input.
        if (m_Runtime.GetDataStatus(data) != 0)
        {
            WarningString(
                "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
            UnloadData(data);
            return nullptr;
        }
        return data;
    }

    void UnloadData(const void* data) override
    {
        if (data == nullptr)
            return;
        // The runtime lets go of its contents first. The block itself has to stay allocated until
        // the distance word in front of it has been read: a distance of 16 puts the start 16 bytes
        // before the data.
        m_Runtime.ReleaseData(data);
        // The runtime's copy is on the system heap; the word before it holds
        // the distance back to the allocation's start.
        const uint8_t* start = static_cast<const uint8_t*>(data) - ReadWord(static_cast<const uint8_t*>(data) - 4, 0);
        free(const_cast<uint8_t*>(start));
    }

    size_t GetDataSize(const void* data) const override
    {
        // Released data is recognised by its first word and reports size 0; otherwise the third
        // word holds the size in bytes.
        if (data == nullptr || ReadWord(data, 0) == kReleasedMarker)
            return 0;
        return ReadWord(data, 2);
    }

    int GetStaticObjectCount(const void* data) const override
    {
        return data != nullptr ? m_Runtime.GetStaticObjectCount(data) : 0;
    }

    int GetStaticObjectID(const void* data, int index) const override
    {
        return data != nullptr ? m_Runtime.GetStaticObjectID(data, index) : -1;
    }

    void* CreateQueryWorkspace() override
    {
        void* block = Allocate(m_Runtime.GetWorkspaceSize(), kMemTempAlloc);
        if (block != nullptr)
            m_Runtime.InitWorkspace(block);
        return block;
    }

    void DestroyQueryWorkspace(void* workspace) override { Free(workspace, kMemTempAlloc); }

    OcclusionObjectVisibility* GetObjectVisibility(const OcclusionVisibilityBuffer* buffer) const override
    {
        return buffer != nullptr ? buffer->objectVisibility : nullptr;
    }

    OcclusionVisibilityBuffer* CreateVisibilityBuffer(const void* data, int32_t* indices, MemoryLabel label) override
    {
        // The arrays get room for every static object and every cell in the data, so a list
        // without repeats fits. Negative counts from the runtime are taken as 0.
        const int d = std::max(0, GetStaticObjectCount(data));
        const int c = data != nullptr ? std::max(0, m_Runtime.GetCellCount(data)) : 0;
        // Indices made here use the temporary job label whatever label was passed. A caller that
        // later has them freed by DestroyVisibilityBuffer must therefore pass that same label.
        if (indices == nullptr)
            indices = AllocateArray<int32_t>(static_cast<size_t>(d), kMemTempJobAlloc);
        int32_t* cells = AllocateArray<int32_t>(static_cast<size_t>(c), label);
        OcclusionIndexList* list = Construct<OcclusionIndexList>(label);
        // If the array could not be allocated, the list gets capacity 0, so that nothing is
        // written through the null pointer.
        if (list != nullptr)
            *list = {indices, indices != nullptr ? d : 0, 0};
        auto* visibility =
            static_cast<OcclusionObjectVisibility*>(Allocate(m_Runtime.GetObjectVisibilitySize(), label));
        if (visibility != nullptr)
            m_Runtime.InitObjectVisibility(visibility);
        OcclusionVisibilityBuffer* buffer = Construct<OcclusionVisibilityBuffer>(label);
        OcclusionIndexList* cellList = Construct<OcclusionIndexList>(label);
        if (cellList != nullptr)
            *cellList = {cells, cells != nullptr ? c : 0, 0};
        if (buffer != nullptr)
            *buffer = {list, visibility, cellList};
        return buffer;
    }

    void DestroyVisibilityBuffer(OcclusionVisibilityBuffer* buffer, bool freeIndices, MemoryLabel label) override
    {
        if (buffer == nullptr)
            return;
        // Pass false when the index array came from the caller, who then still owns it. The cell
        // array is made by CreateVisibilityBuffer and goes with the buffer in either case.
        if (freeIndices && buffer->staticList != nullptr)
            Free(buffer->staticList->indices, label);
        Free(buffer->cellList != nullptr ? buffer->cellList->indices : nullptr, label);
        Free(buffer->staticList, label);
        Free(buffer->objectVisibility, label);
        Free(buffer->cellList, label);
        Free(buffer, label);
    }

    void SetPortalState(const void* data, uint32_t* buffer, int portalIndex, bool open) override
    {
        if (data == nullptr)
            return;
        // The unsigned conversion turns a negative index into a huge one, so the single upper
        // bound check rejects both kinds of bad index.
        const uint32_t i = static_cast<uint32_t>(portalIndex);
        if (buffer == nullptr || i >= static_cast<uint32_t>(std::max(0, m_Runtime.GetPortalCount(data))))
        {
            ErrorString("Invalid portal index");
            return;
        }
        // Queries on job threads read the word meanwhile.
        if (open)
            __atomic_fetch_or(&buffer[i / 32], 1u << (i % 32), __ATOMIC_RELAXED);
        else
            __atomic_fetch_and(&buffer[i / 32], ~(1u << (i % 32)), __ATOMIC_RELAXED);
    }

    uint32_t* CreatePortalStateBuffer(const void* data) override
    {
        // Runs before any early return, so a portal that is absent from this data does not keep an
        // index from an earlier buffer.
        GetOcclusionPortalList().ForEach([](OcclusionPortal& portal) { portal.SetPortalIndex(-1); });
        const int n = data != nullptr ? std::max(0, m_Runtime.GetPortalCount(data)) : 0;
        DynamicArray<int32_t> ids{kMemTempAlloc};
        int32_t offset = 0;
        GatherLoadedScenePortals(ids, offset);
        // No buffer is made when the data has no portals or no portal is loaded. GatesOpen reads a
        // null buffer as everything open.
        if (n == 0 || ids.Size() == 0)
            return nullptr;
        // Rounded up to whole words: 33 portals take 2.
        const size_t words = (static_cast<size_t>(n) + 31) / 32;
        uint32_t* bits = AllocateArray<uint32_t>(words, kMemCulling);
        if (bits == nullptr)
            return nullptr;
        // Every portal starts open, so those that match no loaded object do not block the view.
        // The loop then clears the bits of closed ones.
        memset(bits, 0xFF, words * sizeof(uint32_t));
        for (int i = 0; i < n; ++i)
        {
            // With an offset of 100, baked id 103 is list entry 3. An id below the offset wraps to
            // a large value and fails the range check.
            const uint32_t k = static_cast<uint32_t>(m_Runtime.GetPortalID(data, i) - offset);
            if (k >= ids.Size())
                continue;
            OcclusionPortal* portal = PPtr<OcclusionPortal>::FromInstanceID(ids[k]).Resolve();
            if (portal == nullptr)
                continue;
            portal->SetPortalIndex(i);
            if (!portal->IsOpen())
                bits[i / 32] &= ~(1u << (i % 32));
        }
        return bits;
    }

    void CullLights(const OcclusionLightCullJob& job, const OcclusionIndexRange& range) override
    {
        // On these exits the light list and the range count are left as they were.
        if (job.result == nullptr || !job.result->enabled || job.result->visibility == nullptr ||
            job.lightIndices == nullptr || job.scene == nullptr || range.count <= 0)
            return;
        const OcclusionVisibilityBuffer& visibility = *job.result->visibility;
        int32_t* lights = job.lightIndices + range.first;
        // Lights with a zero query flag pass the box test but skip the runtime's light query. They
        // are set aside because that query works on one unbroken run at the front of the range.
        DynamicArray<int32_t> remembered{kMemTempJobAlloc};
        int32_t kept = 0;
        for (int32_t i = 0; i < range.count; ++i)
        {
            const int32_t light = lights[i];
            const float* s = job.spheres[light];
            const Vector3f centre(s[0], s[1], s[2]);
            // The sphere is tested as its enclosing box, so a light whose box just reaches a
            // visible area is kept.
            const Vector3f r(s[3], s[3], s[3]);
            if (!m_Runtime.IsBoxVisible(visibility.objectVisibility, centre - r, centre + r))
                continue;
            if (job.queryFlags[light] != 0)
                lights[kept++] = light;
            else
                remembered.PushBack(light);
        }
        // If no state could be allocated, the query is skipped and the lights that passed the box
        // test stay.
        QueryState state(m_Runtime, *job.scene);
        if (state.block != nullptr)
            kept =
                std::clamp(m_Runtime.QueryLights(state.block, lights, kept, visibility.cellList, job.spheres), 0, kept);
        for (int32_t light : remembered)
            lights[kept++] = light;
        if (job.rangeCounts != nullptr)
            job.rangeCounts[range.first] = kept;
    }

    int32_t CullShadowCasterRange(const OcclusionShadowCasterJob& job, const OcclusionIndexRange& range,
                                  int rangeIndex) override
    {
        if (job.indices == nullptr || job.scene == nullptr || range.count <= 0)
            return 0;
        // The list writes over the front of this range's own part of the index array, so ranges do
        // not touch each other's entries.
        OcclusionIndexList list{job.indices + range.first, range.count, 0};
        QueryState state(m_Runtime, *job.scene);
        if (job.listIndex != 0)
        {
            for (int32_t k = 0; k < range.count; ++k)
            {
                const AABB& box = job.bounds[range.first + k];
                // The stored value is the index in the whole bounds array. With first = 100 and k
                // = 0 and 2 passing, entries 100 and 101 receive 100 and 102, and the result is 2.
                if (m_Runtime.IsBoxInShadowReach(job.objectVisibility, box.GetMin(), box.GetMax()))
                    list.indices[list.count++] = range.first + k;
            }
        }
        else if (state.block != nullptr)
            m_Runtime.QueryStaticObjects(state.block, job.objectVisibility, list, rangeIndex, range.extra);
        return list.GetValidCount();
    }

    void MergeVisibilityBuffers(OcclusionCullResult& result, const void* data,
                                OcclusionVisibilityBuffer* const* buffers, int count) override
    {
        if (buffers == nullptr || count < 1 || buffers[0] == nullptr || buffers[0]->staticList == nullptr)
            return;
        OcclusionVisibilityBuffer& head = *buffers[0];
        // The result borrows buffer 0's index array rather than copying it, so that buffer has to
        // live as long as the result uses the list. With a single buffer this is all there is to
        // do.
        result.visibleStatic = head.staticList->indices;
        result.count = head.staticList->GetValidCount();
        if (count < 2)
            return;
        result.capacity = head.staticList->capacity;
        // The capacity also serves as the upper limit for index values, since
        // CreateVisibilityBuffer sizes the list by the number of static objects.
        MergeLists(result.visibleStatic, result.count, result.capacity,
                   static_cast<size_t>(std::max(0, result.capacity)), buffers, count,
                   &OcclusionVisibilityBuffer::staticList);
        // MergeLists changed the result's count alone; the list in buffer 0 has to agree with it.
        head.staticList->count = result.count;
        if (head.cellList != nullptr)
        {
            const int c = data != nullptr ? std::max(0, m_Runtime.GetCellCount(data)) : 0;
            int32_t cells = head.cellList->GetValidCount();
            MergeLists(head.cellList->indices, cells, head.cellList->capacity, static_cast<size_t>(c), buffers, count,
                       &OcclusionVisibilityBuffer::cellList);
            head.cellList->count = cells;
        }
        for (int i = 1; i < count; ++i)
            if (buffers[i] != nullptr && buffers[i]->objectVisibility != nullptr && head.objectVisibility != nullptr)
                m_Runtime.MergeObjectVisibility(head.objectVisibility, buffers[i]->objectVisibility);
    }

    bool QueryCameraVisibility(OcclusionVisibilityBuffer* buffer, const SceneCullSetup& setup, uint32_t customInput,
                               int jobIndex, int jobCount) override
    {
        const CameraCullSetup& camera = setup.camera;
        const int planeCount = std::clamp(camera.planeCount, 0, static_cast<int>(std::size(camera.planes)));
        // The first six planes are not passed as extra ones: a camera with 8 planes hands over 2,
        // starting at plane 6.
        const int extra = planeCount > 6 ? planeCount - 6 : 0;
        QueryState state(m_Runtime, setup);
        // True means failure here, so running out of memory makes the completion step turn
        // occlusion off.
        if (state.block == nullptr)
            return true;
        const int answer =
            m_Runtime.QueryCamera(state.block, customInput | 2u, buffer, camera.planes + 6, extra,
                                  camera.cullingMatrix.m_Data, camera.position, 0.0f, -1, jobIndex, jobCount);
        return answer == kQueryFailed;
    }

    int QueryShadowCasterVisibility(void* workspace, const OcclusionVisibilityBuffer* cameraBuffer,
                                    const SceneCullSetup& setup, const void* light, const float (*boxes)[2][3],
                                    int boxCount) override
    {
        QueryState state(m_Runtime, setup);
        // Reports the failure code instead of a caster count when there is no memory for the query
        // state.
        if (state.block == nullptr)
            return kQueryFailed;
        return m_Runtime.QueryShadowCasters(workspace, state.block, cameraBuffer, light, boxes, boxCount);
    }

    void FilterVisibleIndices(const AABB* boxes, const OcclusionObjectVisibility* visibility,
                              OcclusionIndexList& list) const override
    {
        int32_t kept = 0;
        // Compacts the list in place and keeps its order; entries after the new count are
        // leftovers.
        for (int32_t i = 0; i < list.count; ++i)
        {
            const AABB& box = boxes[list.indices[i]];
            if (m_Runtime.IsBoxVisible(visibility, box.GetMin(), box.GetMax()))
                list.indices[kept++] = list.indices[i];
        }
        list.count = kept < 1 ? 0 : kept;
    }

    void MarkVisibleSpheres(const float (*spheres)[4], const OcclusionObjectVisibility* visibility, int first, int end,
                            uint8_t* flags, uint8_t bit, bool clear) const override
    {
        for (int i = first; i < end; ++i)
        {
            const Vector3f centre(spheres[i][0], spheres[i][1], spheres[i][2]);
            const Vector3f r(spheres[i][3], spheres[i][3], spheres[i][3]);
            if (m_Runtime.IsBoxVisible(visibility, centre - r, centre + r))
                flags[i] |= bit;
            else if (clear)
                flags[i] &= static_cast<uint8_t>(~bit);
        }
    }

private:
    // The state of one query, in temporary job memory, over the cull's data and portals.
    struct QueryState
    {
        QueryState(OcclusionRuntimeInterface& runtime, const SceneCullSetup& setup) : runtime(runtime)
        {
            // Users must check block for null before querying: the constructor has no other way to
            // report that memory ran out.
            block = Allocate(runtime.GetQueryStateSize(), kMemTempJobAlloc);
            if (block != nullptr)
                runtime.InitQueryState(block, setup.occlusionData, static_cast<const uint32_t*>(setup.portalStates),
                                       setup.customCullingInput[0]);
        }
        ~QueryState()
        {
            if (block != nullptr)
            {
                // The runtime's clean-up needs the block, so it runs before the memory is freed.
                runtime.CleanupQueryState(block);
                Free(block, kMemTempJobAlloc);
            }
        }
        // A copy would clean up and free the same block twice.
        QueryState(const QueryState&) = delete;
        QueryState& operator=(const QueryState&) = delete;
        OcclusionRuntimeInterface& runtime;
        void* block = nullptr;
    };

    template <class T> static T* Construct(MemoryLabel label)
    {
        void* p = Allocate(sizeof(T), label);
        return p != nullptr ? new (p) T() : nullptr;
    }

    // Held by reference, so the runtime must outlive the backend.
    OcclusionRuntimeInterface& m_Runtime;
};
} // namespace

void CreateOcclusionCullingModule(OcclusionRuntimeInterface& runtime)
{
    // Removes an earlier backend first, so creating the module twice leaves one backend in place.
    // If the allocation below fails, none remains.
    DestroyOcclusionCullingModule();
    void* block = Allocate(sizeof(RuntimeOcclusionBackend), kMemCulling);
    if (block == nullptr)
    {
        ErrorString("Out of memory creating the occlusion culling backend");
        return;
    }
    s_Module = new (block) RuntimeOcclusionBackend(runtime);
    SetOcclusionCullingInterface(s_Module);
}

void DestroyOcclusionCullingModule()
{
    if (s_Module == nullptr)
        return;
    // The interface is withdrawn before the object is deleted, so that later lookups do not find a
    // dead backend. One installed by someone else is left in place.
    if (GetOcclusionCullingInterface() == s_Module)
        SetOcclusionCullingInterface(nullptr);
    s_Module->~OcclusionCullingBackend();
    Free(s_Module, kMemCulling);
    s_Module = nullptr;
}

SORVI_DEFINE_SEAM(OcclusionRuntimeSeam, OcclusionRuntimeInterface, NullOcclusionRuntimeInterface, Rendering, kRequired)

void InitializeOcclusionCullingModule()
{
    // With no runtime installed, no backend is created here.
    if (OcclusionRuntimeInterface* runtime = OcclusionRuntimeSeam().Installed())
        CreateOcclusionCullingModule(*runtime);
}

void CleanupOcclusionCullingModule()
{
    DestroyOcclusionCullingModule();
}

void RegisterOcclusionCullingBindings() {}

void RegisterOcclusionCullingModule(TypeRegistry& registry)
{
    // The settings class may already be in the registry; the check keeps it from being registered
    // twice.
    if (registry.FindByPersistentTypeID(kOcclusionCullingSettingsID) == nullptr)
        OcclusionCullingSettings::RegisterClass(registry);
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    AddModuleScriptBindingsStep(&RegisterOcclusionCullingBindings);
    // Creation waits for the initialise step instead of happening here, and the clean-up callback
    // undoes it.
    AddModuleInitializeStep(&InitializeOcclusionCullingModule);
    callbacks.cleanup.Register(&CleanupOcclusionCullingModule);
}
