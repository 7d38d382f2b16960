/*
 * Keeps scheduled calls in a set ordered by due time and runs the due ones whenever Update is
 * called with a mask of pass kinds. Callbacks and cleanups may schedule, cancel, clear or start
 * another pass while a walk is under way. To allow this, each walk keeps its cursor in a stack
 * frame linked from m_Pass, Erase moves such cursors off a record before removing it, and records
 * are copied out and erased before foreign code runs. A stamp taken from the pass counter keeps
 * new calls out of the pass that created them. Delayed destruction of objects is built on top as
 * an ordinary one-shot call.
 */
#include "Runtime/Objects/DelayedCallManager.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr size_t kRecordChunkSize = 32768;
// Shared by all managers and created without a lock, which fits the main-thread rule of the class.
FixedBlockPool* s_RecordPool = nullptr;

// The first caller's size fixes the block size for good. Later callers get the same pool whatever
// size they pass, so they must compare GetBlockSize themselves.
FixedBlockPool* GetRecordPool(size_t blockSize)
{
    if (s_RecordPool == nullptr)
    {
        void* memory =
            LabelAlloc(sizeof(FixedBlockPool), alignof(FixedBlockPool), kMemPoolAlloc, 0, __FILE__, __LINE__);
        // A null result is not fatal: AllocateRecordBlock then turns to the label allocator.
        if (memory == nullptr)
            return nullptr;
        s_RecordPool = new (memory) FixedBlockPool();
        s_RecordPool->Init(kMemPoolAlloc, blockSize, kRecordChunkSize, 16, "mempoolalloc");
        RegisterFixedBlockPool(s_RecordPool);
    }
    return s_RecordPool;
}

// Blocks of the pool's size come from the pool; anything else (never the
// multiset's nodes) from the label allocator.
void* AllocateRecordBlock(size_t size)
{
    FixedBlockPool* pool = GetRecordPool(size);
    if (pool != nullptr && pool->GetBlockSize() == size)
        return pool->AllocateBlock();
    return LabelAlloc(size, 16, kMemPoolAlloc, 0, __FILE__, __LINE__);
}

void FreeRecordBlock(void* block, size_t size)
{
    // Makes the same size comparison as the allocation, so the size given must be the one the
    // block was allocated with.
    if (s_RecordPool != nullptr && s_RecordPool->GetBlockSize() == size)
        s_RecordPool->Free(block);
    else
        LabelFree(block, kMemPoolAlloc);
}

using TimeBase = DelayedCallClock;

TimeBase ReadTime()
{
    TimeBase time;
    DelayedCallClockSeam()->ReadClock(time);
    return time;
}

// The script-facing destruction with immediate destruction off: a game
// object goes with its hierarchy; a component leaves its game object first;
// a transform is destroyed only with its game object.
void DestroyForDelayedCall(Object* object)
{
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
    {
        DestroyObjectHierarchy(*gameObject);
        return;
    }
    // An object that is no component, or a component without an owner, skips the block below and
    // is destroyed directly. This includes a detached transform.
    Component* component = ObjectCast<Component>(object);
    GameObject* owner = component != nullptr ? component->GetGameObject() : nullptr;
    if (owner != nullptr)
    {
        if (component->Is<Transform>())
        {
            ErrorStringObject(String("Can't destroy Transform component of '") + owner->GetName() +
                                  "'. If you want to destroy the game object, please call 'Destroy' on the game "
                                  "object instead. Destroying the transform component is not allowed.",
                              component);
            return;
        }
        // Read before Deactivate, because the pointer may be dead afterwards. The check below
        // looks the id up and only compares pointers, without touching the object.
        const int32_t instanceID = component->GetInstanceID();
        if (owner->IsActiveInHierarchy())
            component->Deactivate(kNormalDeactivate);
        // Deactivation may already have destroyed it.
        if (FindInstanceIDInMap(instanceID) != component)
            return;
        // Looked up after deactivation, which may have changed the owner's list; a negative index
        // means the component is no longer in it. Detaching comes before destruction so that the
        // owner does not keep a pointer to a dead component.
        const int index = owner->GetComponentIndex(component);
        if (index >= 0)
            owner->DetachComponentAt(static_cast<size_t>(index));
    }
    DestroyObjectInstance(object);
}

int DelayedDestroyCallback(Object* object, void*)
{
    DestroyForDelayedCall(object);
    // Update runs a one-shot call's cleanup only on 1; a destruction carries no user data to
    // release.
    return 0;
}
} // namespace

SORVI_DEFINE_SEAM(DelayedCallClockSeam, DelayedCallClockInterface, NullDelayedCallClockInterface, Objects, kRequired)

template <class T> T* DelayedCallRecordAllocator<T>::allocate(size_t count)
{
    // The set rebinds the allocator to its node type, so T is a tree node here and the block is
    // larger than a DelayedCall.
    void* block = AllocateRecordBlock(sizeof(T) * count);
    if (block == nullptr)
        throw std::bad_alloc(); // caught where records are inserted
    return static_cast<T*>(block);
}

template <class T> void DelayedCallRecordAllocator<T>::deallocate(T* block, size_t count)
{
    FreeRecordBlock(block, sizeof(T) * count);
}

bool DelayedCallManager::DueTimeOrder::operator()(const DelayedCall& a, const DelayedCall& b) const
{
    // Without the two tests a NaN would count as equal to every time and break the ordering the
    // set relies on. With them 5.0 sorts before NaN, and two NaNs are equivalent. Update stops at
    // such a record, since no clock value is >= NaN, so it stays until cancelled or cleared.
    if (std::isnan(a.dueTime))
        return false;
    if (std::isnan(b.dueTime))
        return true;
    return a.dueTime < b.dueTime;
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

DelayedCallManager::~DelayedCallManager()
{
    // Calls left when the manager was never destroyed through the object
    // model still release their user data.
    while (!m_Calls.empty())
    {
        // Copied because Erase frees the record. Callbacks are not run here, not even for
        // kCallOnClearAll.
        const DelayedCall call = *m_Calls.begin();
        Erase(m_Calls.begin());
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::BeforeDestroy()
{
    ClearAll();
    Super::BeforeDestroy();
}

void DelayedCallManager::CallDelayed(Callback callback, int32_t objectInstanceID, float delay, void* userData,
                                     float repeatRate, CleanupCallback cleanup, uint32_t mode)
{
    const TimeBase time = ReadTime();
    // A neutral start for the minimum below. With both frame-rate bits the earlier clock wins:
    // fixed time 10.00, frame time 10.02 and delay 0.5 give a due time of 10.50.
    double base = DBL_MAX;
    if (mode & kRunFixedFrameRate)
        base = time.fixedTime;
    if (mode & kRunDynamicFrameRate)
        base = std::min(base, time.frameTime);
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        base = time.currentTime;

    DelayedCall call;
    call.dueTime = base + static_cast<double>(delay);
    // With the option set in frame 120, the call cannot run before frame 121. Otherwise -1 lets
    // the frame test pass at once.
    call.earliestFrame = (mode & kWaitForNextFrame) ? time.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    // Exactly zero means one-shot; a negative rate still counts as repeating.
    call.repeating = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectInstanceID = objectInstanceID;
    call.mode = mode;
    // A call made while pass 7 runs gets stamp 7 and is passed over by it. One made between passes
    // 7 and 8 also gets 7 and is open to pass 8.
    call.passStamp = m_PassCounter;
    InsertCall(call);
}

bool DelayedCallManager::InsertCall(const DelayedCall& call)
{
    try
    {
        // Calls with equal due times keep their order of insertion, as a multiset places a new
        // element after its equals.
        m_Calls.insert(call);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // The pool reported it; the user data is released with the call.
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
        return false;
    }
}

void DelayedCallManager::Erase(Iterator it)
{
    // Nested passes can all be waiting on the same record, so the whole chain is checked. A cursor
    // left on it would dangle after the erase.
    for (PassFrame* frame = m_Pass; frame != nullptr; frame = frame->outer)
        if (frame->next == it)
            ++frame->next;
    m_Calls.erase(it);
}

void DelayedCallManager::Update(uint32_t mask)
{
    // Read once, so the whole pass judges due times against the same moment, however long the
    // callbacks take.
    const TimeBase time = ReadTime();
    // Stamps are compared by signed difference, so the counter may wrap: pass 2 minus stamp
    // 4294967295 gives 3, and the call still counts as older.
    const uint32_t passStamp = ++m_PassCounter;

    PassFrame frame{m_Calls.begin(), m_Pass};
    m_Pass = &frame;
    // The set is sorted, so the first call that is not yet due ends the pass.
    while (frame.next != m_Calls.end() && time.currentTime >= frame.next->dueTime)
    {
        const Iterator it = frame.next;
        ++frame.next;
        const DelayedCall& call = *it;
        // A call scheduled during this pass (or a pass nested in it) waits:
        // its stamp is not older than this pass's.
        const bool scheduledBefore = static_cast<int32_t>(passStamp - call.passStamp) > 0;
        // A call passed over here stays in the set for a later pass.
        if ((mask & call.mode) == 0 || !scheduledBefore || time.frameCount < call.earliestFrame)
            continue;

        // Objects that are not in memory are not loaded for a call.
        Object* object = FindInstanceIDInMap(call.objectInstanceID);
        // The reference dies with the record in Erase, so everything after it works on this copy.
        const DelayedCall copy = call;
        if (object == nullptr)
        {
            Erase(it);
            if (copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
            continue;
        }
        if (copy.repeating)
        {
            DelayedCall next = copy;
            // Counted from the old due time and not from the clock, so late passes do not shift
            // the schedule: due at 10.0 with rate 0.25 and run at 10.6, the call is next due at
            // 10.25. Its old stamp is kept, so this pass can run it again if it sorts behind the
            // cursor.
            next.dueTime += static_cast<double>(copy.repeatRate);
            if (copy.mode & kWaitForNextFrame)
                next.earliestFrame = time.frameCount + 1;
            Erase(it);
            // The next repeat is in the set before the callback runs, so the callback can cancel
            // it. If the insertion failed, the cleanup has already released the user data and the
            // callback must not see it.
            if (InsertCall(next))
                copy.callback(object, copy.userData);
            continue;
        }
        // Removed first, so a cancel from inside the callback does not find this call and run its
        // cleanup too. Unless the callback answers 1, the user data is left to it.
        Erase(it);
        if (copy.callback(object, copy.userData) == 1 && copy.cleanup != nullptr)
            copy.cleanup(copy.userData);
    }
    // The frame lives on this stack, so it must be unlinked before returning.
    m_Pass = frame.outer;
}

template <class Predicate> void DelayedCallManager::CancelMatching(Predicate predicate)
{
    // The cursor is moved past records that cleanups remove meanwhile.
    PassFrame cursor{m_Calls.begin(), m_Pass};
    m_Pass = &cursor;
    while (cursor.next != m_Calls.end())
    {
        const Iterator it = cursor.next;
        ++cursor.next;
        if (!predicate(*it))
            continue;
        const DelayedCall call = *it;
        // Erased before its cleanup, so a cleanup that cancels the same calls does not meet this
        // one again. A surrounding Update has its cursor moved along as well.
        Erase(it);
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_Pass = cursor.outer;
}

void DelayedCallManager::CancelCallDelayed(int32_t objectInstanceID, Callback callback, Matcher matcher, void* userData)
{
    CancelMatching(
        [&](const DelayedCall& call)
        {
            // Without a matcher the user data is ignored and every call with this object and
            // callback goes.
            return call.objectInstanceID == objectInstanceID && call.callback == callback &&
                   (matcher == nullptr || matcher(call.userData, userData));
        });
}

void DelayedCallManager::CancelCallDelayedEither(int32_t objectInstanceID, Callback callbackA, Callback callbackB)
{
    CancelMatching(
        [&](const DelayedCall& call) {
            return call.objectInstanceID == objectInstanceID &&
                   (call.callback == callbackA || call.callback == callbackB);
        });
}

bool DelayedCallManager::HasDelayedCall(int32_t objectInstanceID, Callback callback, Matcher matcher,
                                        void* userData) const
{
    // A linear walk, since the set is ordered by time and not by object. Asked from inside its own
    // callback, a repeating call is still found, while a one-shot call is already gone.
    for (const DelayedCall& call : m_Calls)
        if (call.objectInstanceID == objectInstanceID && call.callback == callback &&
            (matcher == nullptr || matcher(call.userData, userData)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    CallSet calls;
    // The callbacks below see an empty manager: what they schedule lands in m_Calls, and what they
    // cancel cannot disturb the loop over the local set.
    calls.swap(m_Calls);
    // A pass running around this call has nothing left to visit.
    for (PassFrame* frame = m_Pass; frame != nullptr; frame = frame->outer)
        frame->next = m_Calls.end();

    for (const DelayedCall& call : calls)
    {
        // Due time, frame and mask play no part here. The object is looked up for each call in
        // turn, because an earlier callback may have destroyed it.
        if (call.mode & kCallOnClearAll)
            if (Object* object = FindInstanceIDInMap(call.objectInstanceID))
                call.callback(object, call.userData);
        // Unlike in Update, the cleanup does not depend on the callback's answer.
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    // Calls scheduled by those callbacks only release their user data.
    while (!m_Calls.empty())
    {
        const DelayedCall call = *m_Calls.begin();
        Erase(m_Calls.begin());
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::RegisterType(TypeRegistry& registry)
{
    // The id must equal the DelayedCallManager row of the core class table, by which the
    // registration sequence checks that this class is present.
    ObjectClassInfo info{98, "DelayedCallManager"};
    info.facts.globalManagerSlot = kDelayedCallManagerSlot;
    RegisterObjectClass<DelayedCallManager>(registry, info);
}

DelayedCallManager* GetDelayedCallManager()
{
    return ObjectCast<DelayedCallManager>(GlobalManagerSlots::GetManager(kDelayedCallManagerSlot));
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    // Without a manager the request is dropped and the object lives on.
    if (manager == nullptr)
        return;
    // Only the id is stored, so an object destroyed in the meantime is no longer found and the
    // call lapses. Even with a delay of 0 a request made during a pass waits for a later one.
    manager->CallDelayed(&DelayedDestroyCallback, object != nullptr ? object->GetInstanceID() : 0, delay, nullptr, 0.0f,
                         nullptr,
                         DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                             DelayedCallManager::kCallOnClearAll);
}
