#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/GameManager.h"

class Object;
class TypeRegistry;

// The clocks the delayed calls run on, read from the time manager, which
// installs its reader. Without a reader every clock reads 0.
struct DelayedCallClock
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;
};
class DelayedCallClockInterface
{
public:
    // The clock comes in with every value 0.
    virtual void ReadClock(DelayedCallClock& clock) = 0;

protected:
    ~DelayedCallClockInterface() = default;
};

class NullDelayedCallClockInterface final : public DelayedCallClockInterface
{
public:
    void ReadClock(DelayedCallClock&) override {}
};

Seam<DelayedCallClockInterface>& DelayedCallClockSeam();

// One scheduled call, copied by value into the manager's ordered set.
struct DelayedCall
{
    double dueTime;
    int32_t earliestFrame; // -1 for none
    float repeatRate;
    bool repeating;
    void* userData;
    int (*callback)(Object* object, void* userData);
    void (*cleanup)(void* userData);
    int32_t objectInstanceID;
    uint32_t mode;
    uint32_t passStamp;
};

// The allocator of the record nodes: one process-wide pool ("mempoolalloc")
// of blocks carved from 32768-byte chunks, made on first use.
template <class T> struct DelayedCallRecordAllocator
{
    using value_type = T;
    DelayedCallRecordAllocator() = default;
    template <class U> DelayedCallRecordAllocator(const DelayedCallRecordAllocator<U>&) {}
    T* allocate(size_t count);
    void deallocate(T* block, size_t count);
    template <class U> bool operator==(const DelayedCallRecordAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const DelayedCallRecordAllocator<U>&) const { return false; }
};

// Calls made later: after a delay, at chosen kinds of points in the frame,
// once or repeatedly, each bound to an object by instance id and dropped
// when that object no longer exists (global manager slot 8). Main thread
// only.
class DelayedCallManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

    // The call itself, (object, user data); a non-repeating call answering 1
    // hands its user data to the cleanup.
    using Callback = int (*)(Object* object, void* userData);
    using CleanupCallback = void (*)(void* userData);
    // Compares a record's user data with the one given to a cancel or query.
    using Matcher = bool (*)(void* recordUserData, void* userData);

    // Mode bits: the passes that may run a call, and two options.
    enum Mode : uint32_t
    {
        kRunFixedFrameRate = 1,      // the fixed-step pass; the base time is the fixed-step time
        kRunDynamicFrameRate = 2,    // the frame passes; the base time is the frame time
        kRunStartupFrame = 4,        // the early-frame pass
        kWaitForNextFrame = 8,       // not before the next frame (again at every repeat)
        kAfterLoadingCompleted = 16, // the pass after a scene load
        kEndOfFrame = 32,            // the end-of-frame pass
        kCallOnClearAll = 64,        // clearing the manager still runs the callback
    };

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll before the base class empties the manager slot.
    void BeforeDestroy() override;

    void CallDelayed(Callback callback, int32_t objectInstanceID, float delay, void* userData, float repeatRate,
                     CleanupCallback cleanup, uint32_t mode);
    // One pass over the due calls that the mask selects.
    void Update(uint32_t mask);
    // Removes every call of the object with this callback (and, with a
    // matcher, matching user data), running each one's cleanup.
    void CancelCallDelayed(int32_t objectInstanceID, Callback callback, Matcher matcher, void* userData);
    void CancelCallDelayedEither(int32_t objectInstanceID, Callback callbackA, Callback callbackB);
    bool HasDelayedCall(int32_t objectInstanceID, Callback callback, Matcher matcher, void* userData) const;
    // Runs the callbacks of kCallOnClearAll calls whose object exists and
    // every cleanup, then drops every call.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

    static void RegisterType(TypeRegistry& registry);

    using DelayedCall = ::DelayedCall;

private:
    // Ascending due time; a due time that is not a number sorts after all.
    struct DueTimeOrder
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const;
    };
    using CallSet = std::multiset<DelayedCall, DueTimeOrder, DelayedCallRecordAllocator<DelayedCall>>;
    using Iterator = CallSet::iterator;

    // The record a running pass visits next; nested passes chain theirs.
    struct PassFrame
    {
        Iterator next;
        PassFrame* outer;
    };

    // False when no record could be had (the call's cleanup has run).
    bool InsertCall(const DelayedCall& call);
    // Removes the record, moving any pass past it first.
    void Erase(Iterator it);
    template <class Predicate> void CancelMatching(Predicate predicate);

    CallSet m_Calls;
    PassFrame* m_Pass = nullptr;
    uint32_t m_PassCounter = 0;
};

// The manager in global manager slot 8, or null.
DelayedCallManager* GetDelayedCallManager();

// Destroys the object after the delay (modes 1, 2 and 64): when the manager
// is cleared first, a pending destruction still happens.
void DestroyObjectDelayed(Object* object, float delay);
