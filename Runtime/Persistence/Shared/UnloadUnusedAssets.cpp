/*
 * Runs a mark-and-sweep over the live objects and deletes the ones no mark reached.
 * CollectUnusedAssets drives it: the object list is copied from the instance id map, roots are
 * picked and entries outside the collection dropped, the rest are mapped from id to list index,
 * marks spread from the roots, and unmarked entries are deleted in batches. The UnusedAssetMarker
 * functions must run in that order, because the roots, the mark stack and the mapping hold indices
 * into the object list, whose order is fixed once selection ends. Marking goes by instance id, and
 * an id the mapping lacks is ignored.
 */
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"

#include <atomic>
#include <bitset>
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Shared/PreloadClock.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"

namespace
{
// Packed word of an object-list entry.
constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
// Bits 0 to 28 carry the runtime type index and the three bits above are flags, so a marked
// persistent object of type index 5 packs to 0x60000005.
constexpr uint32_t kMarkedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
constexpr uint32_t kKeepLoadedBit = 1u << 31;
// Flags-word bit of hide-flag value 32 (keep loaded).
constexpr uint32_t kObjectKeepLoadedFlag = 1u << 18;
// Transfer flags of the marking remap pass.
constexpr uint32_t kMarkingRemapFlags = 0x2002000;
// Global manager slots whose managers are always kept.
constexpr int kMarkedManagerSlots = 25;

struct IDHashTraits
{
    static uint32_t Hash(const int32_t& key) { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
    static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
};

// The classes the collection treats specially, looked up once per collection:
// the object model's by name, the others by the collector flags their own
// areas registered with them (TypeFacts).
struct CollectorClasses
{
    using IndexSet = std::bitset<kMaxRuntimeTypeIndices + 1>;
    // Null when the class is not registered or has no runtime index; IsExactly then answers false
    // and the special case is skipped.
    const TypeDescriptor* gameObject = nullptr;
    const TypeDescriptor* transform = nullptr;
    const TypeDescriptor* component = nullptr;
    // Runtime indices of the classes whose objects hold no references, that
    // are never collected, and that are assets without a game object.
    IndexSet noReferences;
    IndexSet skipped;
    IndexSet assetWithoutGameObject;

    static const TypeDescriptor* Find(const char* name)
    {
        TypeRegistry* registry = GetTypeRegistry();
        const TypeDescriptor* type = registry != nullptr ? registry->FindByName(name) : nullptr;
        return type != nullptr && type->runtimeIndex != kRuntimeTypeIndexUnassigned ? type : nullptr;
    }
    // Tests for the exact class, so a class derived from Transform fails here and takes the
    // general path in Process.
    static bool IsExactly(uint32_t typeIndex, const TypeDescriptor* type)
    {
        return type != nullptr && type->runtimeIndex == typeIndex;
    }

    // The sets are filled by runtime index, so selection and marking answer class questions with a
    // bit test instead of a registry lookup. Without a registry the count is 0 and the sets stay
    // empty.
    CollectorClasses()
    {
        gameObject = Find("GameObject");
        transform = Find("Transform");
        component = Find("Component");
        const TypeRegistry* registry = GetTypeRegistry();
        const uint32_t count = registry != nullptr ? registry->GetRuntimeTypeCount() : 0;
        for (uint32_t index = 0; index < count && index <= kMaxRuntimeTypeIndices; ++index)
        {
            const TypeDescriptor* type = registry->GetTypeByRuntimeIndex(index);
            const uint8_t flags = type != nullptr ? type->facts.collector : 0;
            noReferences.set(index, (flags & kCollectorHoldsNoReferences) != 0);
            skipped.set(index, (flags & kCollectorSkipped) != 0);
            assetWithoutGameObject.set(index, (flags & kCollectorAssetWithoutGameObject) != 0);
        }
    }
    // An index beyond the bitset counts as not in the set; test() would throw for it.
    static bool Holds(const IndexSet& set, uint32_t typeIndex)
    {
        return typeIndex <= kMaxRuntimeTypeIndices && set.test(typeIndex);
    }
    bool HoldsNoReferences(uint32_t typeIndex) const { return Holds(noReferences, typeIndex); }
};

uint64_t Ticks()
{
    return static_cast<uint64_t>(GetTimeTicks());
}

// The division runs in double and narrows to float at the end: 2,500,000 ns gives 2.5.
float MillisecondsBetween(uint64_t start, uint64_t end)
{
    return static_cast<float>(static_cast<double>(ElapsedNanoseconds(static_cast<int64_t>(end - start))) / 1e6);
}

} // namespace

// The state the marking functions share during one collection.
class UnusedAssetMarker
{
public:
    // One live object with its type index and flags in a single word, so that type and flag tests
    // need not touch the object.
    struct Entry
    {
        Object* object;
        uint32_t packed;
        uint32_t TypeIndex() const { return packed & kTypeIndexMask; }
        bool IsMarked() const { return (packed & kMarkedBit) != 0; }
        bool IsPersistent() const { return (packed & kPersistentBit) != 0; }
    };

    // Remaps nothing: marks each visited pointer's id and hands it back.
    class MarkFunctor : public GenerateIDFunctor
    {
    public:
        explicit MarkFunctor(UnusedAssetMarker& marker) : m_Marker(marker) {}
        int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
        {
            (void)metaFlags;
            MarkInstanceID(oldInstanceID, m_Marker);
            return oldInstanceID;
        }

    private:
        UnusedAssetMarker& m_Marker;
    };

    // m_Functor is declared before m_Remap and so is constructed first, which matters because
    // m_Remap is handed the functor here. The functor's constructor just stores the reference to
    // this marker.
    explicit UnusedAssetMarker(bool includeScripting)
        : includeScriptingObjects(includeScripting), m_Functor(*this), m_Remap(m_Functor, kMarkingRemapFlags, false)
    {
    }

    void FindLiveObjects();
    void SelectRootsAndCandidates();
    void CreateObjectMapping();
    void MarkRoots();
    void Propagate();
    // Deletes every unmarked entry; returns nothing, the caller counts.
    void DeleteUnmarkedObjects();

    void Mark(int32_t instanceID);

    CollectorClasses classes;
    // Entries are named by index elsewhere, so this list may not grow, shrink or reorder after
    // SelectRootsAndCandidates.
    DynamicArray<Entry> objects{kMemTempAlloc};
    // Instance id to index in objects, for the entries that were unmarked when CreateObjectMapping
    // ran.
    OpenHashMap<int32_t, int32_t, IDHashTraits> mapping{kMemTempAlloc};
    // Marked entries whose references are still to be followed. An explicit stack keeps long
    // reference chains from recursing.
    DynamicArray<int32_t> markStack{kMemDynamicArray};
    // Entries marked during selection that may hold references; those of classes without
    // references are marked but not listed.
    DynamicArray<int32_t> roots{kMemDynamicArray};
    std::atomic<int32_t> rootsLeft{0};
    bool includeScriptingObjects;
    // Set while a scripting runtime reports the live managed objects; without
    // one, every object with a managed wrapper is kept.
    bool scriptingLiveness = false;
    float markingSeconds = 0.0f;

private:
    void MarkEntryAsRoot(size_t index);
    void Process(int32_t index);
    void MarkObject(const Object* object)
    {
        if (object != nullptr)
            Mark(object->GetInstanceID());
    }

    MarkFunctor m_Functor;
    RemapTransfer m_Remap;
};

// The lock covers the walk over the map, but the raw pointers outlive it: Process and
// DeleteUnmarkedObjects dereference them later, so a listed object may not be destroyed before
// then. Without a map the list stays empty and nothing is deleted.
void UnusedAssetMarker::FindLiveObjects()
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    AutoObjectLock lock;
    objects.Reserve(map->Size());
    map->ForEach(
        [this](int32_t, Object* object)
        {
            if (object == nullptr)
                return;
            const uint32_t flags = object->GetFlags();
            // Masked so that an index wider than 29 bits cannot spill into the flag bits.
            uint32_t packed = object->GetRuntimeTypeIndex() & kTypeIndexMask;
            if (flags & Object::kPersistentBit)
                packed |= kPersistentBit;
            if (flags & kObjectKeepLoadedFlag)
                packed |= kKeepLoadedBit;
            objects.PushBack(Entry{object, packed});
        });
}

// Sets the mark directly instead of calling Mark, since the mapping is still empty during
// selection.
void UnusedAssetMarker::MarkEntryAsRoot(size_t index)
{
    Entry& entry = objects[index];
    entry.packed |= kMarkedBit;
    if (!classes.HoldsNoReferences(entry.TypeIndex()))
        roots.PushBack(static_cast<int32_t>(index));
}

// Splits the list three ways: erased entries are neither deleted nor followed, marked ones are
// kept, and the rest stay as candidates that are deleted unless something marks them.
void UnusedAssetMarker::SelectRootsAndCandidates()
{
    size_t j = 0;
    // EraseSwapBack puts the last entry into slot j, so j stays put after an erase and the moved
    // entry is examined next. With 5 entries and an erase at 2, entry 4 lands in slot 2 and the
    // size becomes 4. Root indices recorded earlier are below j and so are not disturbed.
    while (j < objects.Size())
    {
        Entry& entry = objects[j];
        const uint32_t typeIndex = entry.TypeIndex();
        const bool persistent = entry.IsPersistent();
        if (!persistent && (CollectorClasses::IsExactly(typeIndex, classes.gameObject) ||
                            CollectorClasses::IsExactly(typeIndex, classes.transform)))
        {
            // Scene hierarchies are not collected here.
            objects.EraseSwapBack(j);
            continue;
        }
        // Components that are not persistent are roots: what they point at is in use. Their game
        // objects and transforms are dropped above, so the components themselves must start the
        // walk.
        if (!persistent && classes.component != nullptr &&
            TypeDescriptor::IsRuntimeIndexKindOf(typeIndex, classes.component))
        {
            // The class flag alone is not enough: an object of such a class that sits on a game
            // object is still a root. One without a game object goes on as a candidate and is
            // deleted if unreferenced.
            const bool detachedBehaviour = CollectorClasses::Holds(classes.assetWithoutGameObject, typeIndex) &&
                                           static_cast<Component*>(entry.object)->GetGameObject() == nullptr;
            if (!detachedBehaviour)
            {
                MarkEntryAsRoot(j++);
                continue;
            }
        }
        // Comes before the keep-loaded test, so an object of a skipped class is dropped even with
        // that flag, and its references are not followed.
        if (CollectorClasses::Holds(classes.skipped, typeIndex))
        {
            objects.EraseSwapBack(j);
            continue;
        }
        if (entry.packed & kKeepLoadedBit)
            MarkEntryAsRoot(j);
        ++j;
    }
    // roots is complete here; Propagate counts this number down to claim entries from the back.
    rootsLeft.store(static_cast<int32_t>(roots.Size()), std::memory_order_release);
}

// Entries already marked are left out, so a pointer to a root finds no mapping and Mark returns
// without work. The same holds for entries erased during selection.
void UnusedAssetMarker::CreateObjectMapping()
{
    for (size_t i = 0; i < objects.Size(); ++i)
        if (!objects[i].IsMarked())
            mapping.Insert(objects[i].object->GetInstanceID(), static_cast<int32_t>(i));
}

void UnusedAssetMarker::Mark(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    int32_t* index = mapping.Find(instanceID);
    if (index == nullptr)
        return;
    Entry& entry = objects[static_cast<size_t>(*index)];
    if (entry.IsMarked())
        return;
    // Setting the mark before the push means an entry is pushed at most once, so reference cycles
    // end: if A and B point at each other, B finds A already marked.
    entry.packed |= kMarkedBit;
    if (!classes.HoldsNoReferences(entry.TypeIndex()))
        markStack.PushBack(*index);
}

// Adds the roots that come from outside the object list. They go through Mark onto markStack, not
// into roots, so this has to run after CreateObjectMapping and before Propagate.
void UnusedAssetMarker::MarkRoots()
{
    for (int slot = 0; slot < kMarkedManagerSlots; ++slot)
        MarkObject(GlobalManagerSlots::GetManager(slot));
    MarkAssetBundleObjectsSeam()->MarkAssetBundleObjects(*this);
    MarkScriptReachableObjectsInterface* scripts = MarkScriptReachableObjectsSeam().Installed();
    scriptingLiveness = scripts != nullptr;
    // With includeScriptingObjects false neither this nor the fallback below runs, so a candidate
    // held by managed code alone is deleted.
    if (includeScriptingObjects && scriptingLiveness)
        scripts->MarkScriptReachableObjects(*this);
    if (includeScriptingObjects && !scriptingLiveness)
    {
        // No runtime can report which managed objects are alive: every object
        // a script can reach through its wrapper stays.
        for (const Entry& entry : objects)
            if (!entry.IsMarked() && !entry.object->GetScriptingHandle().IsEmpty())
                Mark(entry.object->GetInstanceID());
    }
    GetGlobalCallbacks().unusedAssetRoots.Invoke(*this);
}

// Follows the references of one marked entry. The entry reference stays valid through the calls to
// Mark, which change flags and markStack but not the size of objects.
void UnusedAssetMarker::Process(int32_t index)
{
    Entry& entry = objects[static_cast<size_t>(index)];
    const uint32_t typeIndex = entry.TypeIndex();
    const bool persistent = entry.IsPersistent();
    Object* object = entry.object;
    if (CollectorClasses::IsExactly(typeIndex, classes.gameObject))
    {
        // A persistent game object keeps all its components; each is followed in turn unless its
        // class holds no references.
        if (persistent)
        {
            const GameObject& gameObject = *static_cast<GameObject*>(object);
            for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
                MarkObject(gameObject.GetComponentAtIndex(i));
        }
        return;
    }
    if (CollectorClasses::IsExactly(typeIndex, classes.transform))
    {
        // Marks go to the parent as well as the children, so reaching one persistent transform
        // keeps its whole hierarchy: up to the top, then down every branch.
        const Transform& transform = *static_cast<Transform*>(object);
        if (persistent)
            MarkObject(transform.GetGameObject());
        for (Transform* child : transform.GetChildren())
            MarkObject(child);
        MarkObject(transform.GetParent());
        return;
    }
    // Every other class, behaviours included while no runtime reports their
    // managed state, marks the persistent pointers its transfer visits.
    object->TransferRemap(m_Remap);
}

// Each root is followed to the end of its references before the next one is claimed.
void UnusedAssetMarker::Propagate()
{
    for (;;)
    {
        // fetch_sub returns the value before the subtraction. With 3 roots it returns 3, 2 and 1,
        // which handle roots[2], roots[1] and roots[0]; the fourth call returns 0 and ends the
        // loop.
        const int32_t left = rootsLeft.fetch_sub(1, std::memory_order_acq_rel);
        if (left <= 0)
        {
            // The last subtraction took the counter below zero, so it is set back to 0.
            rootsLeft.store(0, std::memory_order_release);
            break;
        }
        Process(roots[static_cast<size_t>(left - 1)]);
        while (!markStack.Empty())
        {
            const int32_t index = markStack.Back();
            markStack.PopBack();
            Process(index);
        }
    }
    // Needed when there were no roots: the loop above then ends before it reaches markStack, which
    // still holds what MarkRoots pushed.
    while (!markStack.Empty())
    {
        const int32_t index = markStack.Back();
        markStack.PopBack();
        Process(index);
    }
}

// Works from copied ids, so that no entry's pointer is dereferenced once deleting has started.
void UnusedAssetMarker::DeleteUnmarkedObjects()
{
    DynamicArray<int32_t> ids(kMemTempAlloc);
    for (const Entry& entry : objects)
        if (!entry.IsMarked())
            ids.PushBack(entry.object->GetInstanceID());
    // Script teardown of behaviours runs through the scripting runtime;
    // without one a behaviour has no managed instance to tear down.
    size_t next = 0;
    while (next < ids.Size())
    {
        const size_t count = std::min<size_t>(kMaxBatchDeleteObjects, ids.Size() - next);
        BatchDelete batch;
        CreateBatchDelete(batch, count);
        for (size_t i = 0; i < count; ++i)
        {
            // Looked up again because the object may have gone with an earlier deletion; its id is
            // then skipped.
            Object* object = FindInstanceIDInMap(ids[next + i]);
            if (object == nullptr)
                continue;
            // The batch may have fewer slots than asked for, or none, so the room is checked for
            // each object.
            if (batch.objects != nullptr && batch.count < batch.reservedCount)
                batch.objects[batch.count++] = object;
            else
                DeleteObjectLocked(object); // no room for a batch: delete here
        }
        CommitBatchDelete(batch);
        next += count;
    }
}

// A free function, so that callers need just the forward declaration of UnusedAssetMarker from the
// header.
void MarkInstanceID(int32_t instanceID, UnusedAssetMarker& marker)
{
    marker.Mark(instanceID);
}

SORVI_DEFINE_SEAM(MarkAssetBundleObjectsSeam, MarkAssetBundleObjectsInterface, NullMarkAssetBundleObjectsInterface,
                  Persistence, kRequired)
SORVI_DEFINE_SEAM(MarkScriptReachableObjectsSeam, MarkScriptReachableObjectsInterface,
                  NullMarkScriptReachableObjectsInterface, Persistence, OptionalUntil(Mono))

namespace
{
size_t LiveObjectCount()
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return 0;
    AutoObjectLock lock;
    return map->Size();
}
} // namespace

void CollectUnusedAssets(bool includeScriptingObjects)
{
    const uint64_t start = Ticks();
    // The baseline for both the load check after marking and the number in the log.
    const size_t liveBefore = LiveObjectCount();

    UnusedAssetMarker marker(includeScriptingObjects);
    marker.FindLiveObjects();
    marker.SelectRootsAndCandidates();
    const uint64_t foundLive = Ticks();

    marker.CreateObjectMapping();
    const uint64_t mapped = Ticks();

    marker.MarkRoots();
    marker.Propagate();
    const uint64_t marked = Ticks();
    // The member counts seconds, hence the division: 250 ms adds 0.25.
    marker.markingSeconds += MillisecondsBetween(mapped, marked) / 1000.0f;

    // Marking has to read references without loading what they name. An object created meanwhile
    // is missing from the list, so a changed count is reported; the deletion still goes ahead.
    if (LiveObjectCount() != liveBefore)
        ErrorString(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    marker.DeleteUnmarkedObjects();
    const uint64_t deleted = Ticks();
    // Runs before liveAfter is read, so objects these callbacks release count as unloaded too.
    GetGlobalCallbacks().unusedAssetsUnloaded.Invoke();

    const size_t liveAfter = LiveObjectCount();
    // Both counts become int before the subtraction, so a rise prints as a negative number instead
    // of wrapping around. 1000 before and 940 after prints 60.
    const String unloading =
        FormatString("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                     static_cast<int>(liveBefore) - static_cast<int>(liveAfter), static_cast<int>(liveAfter));
    LogString(unloading.CStr());
    // The four phases share their boundary timestamps and so add up to the total, apart from
    // rounding. Time spent in the unload callbacks is not included.
    const String timing = FormatString(
        "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
        MillisecondsBetween(start, deleted), MillisecondsBetween(start, foundLive),
        MillisecondsBetween(foundLive, mapped), MillisecondsBetween(mapped, marked),
        MillisecondsBetween(marked, deleted));
    LogString(timing.CStr());
}
