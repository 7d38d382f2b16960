/*
 * Steps coroutines and arranges when they go on. ContinueCoroutine calls Run, which invokes
 * MoveNext, and ProcessCurrent then reads the yielded value and sets up a delayed call, a link to
 * another coroutine or a callback on an operation. Each of these waits holds one count in
 * refCount. Release drops a count and at zero cuts the links and deletes the record, unless a
 * managed wrapper still holds it. Wrappers released off the main thread pass through a locked
 * queue that ContinueCoroutine drains before it steps.
 */
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Behaviours/DownloadWait.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

namespace
{
constexpr uint32_t kNextFrameAfterUpdate =
    DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

int32_t BehaviourID(const Coroutine& coroutine)
{
    return coroutine.behaviour != nullptr ? coroutine.behaviour->GetInstanceID() : 0;
}

bool IsInstanceOf(ScriptingClassPtr klass, ScriptingClassPtr test)
{
    // A class that is not available is null and matches nothing, so the tests in ProcessCurrent
    // move on to the next kind.
    return test != nullptr && ScriptingClassIsSubclassOfWithInterfaces(klass, test);
}

// The native record behind a managed SorviEngine.Coroutine or AsyncOperation
// (its field m_Ptr).
void* NativePointerOf(ScriptingObjectPtr object)
{
    return ScriptingObjectReadField<void*>(object, "m_Ptr");
}

void ContinueFromAsyncOperation(Object* object, void* coroutine)
{
    // The int result is dropped to fit a callback returning void. The hold for the wait is not
    // given back here; ReleaseCoroutineCleanup is passed alongside for that.
    ContinueCoroutine(object, coroutine);
}
} // namespace

void Coroutine::LinkAtHead(Coroutine*& head)
{
    next = head;
    previous = nullptr;
    if (head != nullptr)
        head->previous = this;
    head = this;
}

void Coroutine::Unlink()
{
    // If this record is the head, the behaviour's list must move on to the next one before next is
    // cleared, or the rest of the list would be lost.
    if (behaviour != nullptr && behaviour->GetCoroutineList() == this)
        behaviour->GetCoroutineList() = next;
    if (previous != nullptr)
        previous->next = next;
    if (next != nullptr)
        next->previous = previous;
    next = nullptr;
    previous = nullptr;
}

void Coroutine::Schedule(float delay, uint32_t mode)
{
    // This count belongs to the pending call and is given back by ReleaseCoroutineCleanup, or at
    // once when there is no manager to take the call.
    ++refCount;
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CallDelayed(&ContinueCoroutine, BehaviourID(*this), delay, this, 0.0f, &ReleaseCoroutineCleanup, mode);
    else
        Release();
}

bool Coroutine::Run(bool* threw)
{
    // Script code run by MoveNext may drop the other holds, so the step keeps its own to stay
    // valid until the call returns.
    ++refCount;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    bool more = false;
    ScriptingExceptionPtr exception = nullptr;
    {
        uint8_t result = 0;
        ManagedCall call(common.SetupCoroutine_InvokeMoveNext);
        call.AddObject(enumerator.GetTarget());
        // The managed side receives the address of result and reports through it whether there is
        // another step.
        call.AddIntPtr(reinterpret_cast<intptr_t>(&result));
        call.contextInstanceID = BehaviourID(*this);
        call.Invoke(&exception);
        more = exception == nullptr && result != 0;
    }
    // Has to be read before Release, which may delete the record. Starting from one hold, the step
    // makes it 2; if the script stops the coroutine the count falls to 1, Release ends it, and no
    // member may be touched afterwards.
    const bool onlyThisStep = refCount == 1;
    Release();
    if (onlyThisStep)
        return false;
    if (threw != nullptr)
        *threw = exception != nullptr;
    // The record still exists, so the result is true, but no continuation is set up and the waiter
    // is not stepped.
    if (exception != nullptr)
        return true;
    if (!more)
    {
        if (Coroutine* waiting = waiter)
        {
            // Both ends of the link are cleared before the waiter runs, so that a Release of
            // either record cannot give back the waiter's hold a second time.
            waiting->waitingFor = nullptr;
            waiter = nullptr;
            if (waiting->behaviour != nullptr)
            {
                // Set before the waiter's step: if that step yields this same coroutine again,
                // ProcessCurrent sees it as finished and goes straight on.
                done = true;
                waiting->Run();
            }
            // Gives back the hold that the waiter took when it began to wait.
            waiting->Release();
        }
        return true;
    }
    if (behaviour != nullptr)
        ProcessCurrent();
    return true;
}

void Coroutine::ProcessCurrent()
{
    ManagedCall call;
    call.InitForObject(enumerator.GetTarget(), current);
    call.contextInstanceID = BehaviourID(*this);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = call.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        Schedule(0.0f, kNextFrameAfterUpdate);
        return;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (IsInstanceOf(klass, common.WaitForSeconds))
    {
        const float seconds = ScriptingObjectReadField<float>(value, "m_Seconds");
        if (std::isnan(seconds))
            LogMessage("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.", 0,
                       "", 0, kLogModeErrorEntry, behaviour);
        Schedule(seconds, kNextFrameAfterUpdate);
    }
    else if (IsInstanceOf(klass, common.WaitForFixedUpdate))
        Schedule(0.0f, DelayedCallManager::kRunFixedFrameRate);
    else if (IsInstanceOf(klass, common.WaitForEndOfFrame))
        Schedule(-1.0f, DelayedCallManager::kEndOfFrame);
    else if (corlib != nullptr && IsInstanceOf(klass, corlib->IEnumerator))
    {
        // The hold for the waiter link. It is given back when the nested coroutine finishes or is
        // released, or just below when no link is made.
        ++refCount;
        bool started = false;
        Coroutine* nested = behaviour->CreateCoroutine(value, ScriptingMethod(), &started);
        if (!started)
        {
            Release();
            return;
        }
        // It started but left no record to wait for, so this coroutine goes on in the next frame.
        if (nested == nullptr)
        {
            Release();
            Schedule(0.0f, kNextFrameAfterUpdate);
            return;
        }
        nested->waiter = this;
        waitingFor = nested;
    }
    else if (IsInstanceOf(klass, common.Coroutine))
    {
        Coroutine* awaited = static_cast<Coroutine*>(NativePointerOf(value));
        // Nothing to wait for, so the next step runs now rather than a frame later. The extra hold
        // covers that step and is dropped only if ContinueCoroutine reports that the record still
        // exists.
        if (awaited == nullptr || awaited->done)
        {
            ++refCount;
            if (ContinueCoroutine(behaviour, this))
                Release();
            return;
        }
        // There is room for one waiter only; a second one gets the message and no continuation.
        if (awaited->waiter != nullptr)
        {
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                       "wait for another coroutine!",
                       0, "", 0, kLogModeLogEntry, behaviour);
            return;
        }
        ++refCount;
        awaited->waiter = this;
        waitingFor = awaited;
    }
    else if (IsInstanceOf(klass, common.WWW))
    {
        // The coroutine goes on once the download is done; a disposed one
        // has nothing to wait for.
        ++refCount;
        if (!DownloadWaitSeam()->WaitForDownload(NativePointerOf(value), behaviour, this, &ContinueFromAsyncOperation,
                                                 &ReleaseCoroutineCleanup))
        {
            // The wait was refused with nothing held, so the count returns to its former value and
            // the coroutine resumes next frame.
            --refCount;
            Schedule(0.0f, kNextFrameAfterUpdate);
        }
    }
    else if (IsInstanceOf(klass, common.AsyncOperation) && NativePointerOf(value) != nullptr)
    {
        AsyncOperation* operation = static_cast<AsyncOperation*>(NativePointerOf(value));
        if (operation->IsDone())
            Schedule(0.0f, kNextFrameAfterUpdate);
        else if (!operation->HasPendingCompletion())
        {
            ++refCount;
            operation->SetCoroutineCallback(&ContinueFromAsyncOperation, behaviour, this, &ReleaseCoroutineCleanup);
            // The operation of an earlier yield stays retained until it is replaced here or the
            // record is released.
            if (asyncOperation != nullptr)
                asyncOperation->Release();
            asyncOperation = operation;
            // Keeps the operation alive so that Release can still clear the callback on it.
            operation->Retain();
        }
        else
        {
            LogMessage("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                       "operation can only be yielded once.",
                       0, "", 0, kLogModeErrorEntry, behaviour);
            Schedule(0.0f, kNextFrameAfterUpdate);
        }
    }
    else
        Schedule(0.0f, kNextFrameAfterUpdate);
}

bool Coroutine::Release()
{
    if (--refCount > 0)
        return true;
    done = true;
    // The link is cut before the nested Release so that it cannot come back through it. The loss
    // can spread: if A waits for B and B for C, with no other holds, releasing C ends B and then
    // A.
    if (Coroutine* waiting = waiter)
    {
        waiter = nullptr;
        waiting->waitingFor = nullptr;
        waiting->Release();
    }
    if (waitingFor != nullptr)
    {
        // The awaited coroutine carries on by itself, with nobody left to resume.
        waitingFor->waiter = nullptr;
        waitingFor = nullptr;
    }
    Unlink();
    if (asyncOperation != nullptr)
    {
        AsyncOperation* operation = asyncOperation;
        asyncOperation = nullptr;
        // The callback carries this record's address and the operation may outlive the record, so
        // it is cleared first.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    enumerator.Release();
    // While a managed object points here the memory stays, with done set, and
    // ReleaseFinalizedCoroutine deletes it later.
    if (heldByWrapper == 0)
    {
        delete this;
        return false;
    }
    return true;
}

int ContinueCoroutine(Object* object, void* userData)
{
    // Cannot free the record in userData, because a record with a pending hold is only marked by
    // this call.
    ReleaseFinalizedCoroutines();
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Steps only for the behaviour the record belongs to. A result of 0 tells the caller that the
    // step destroyed the record.
    if (object != nullptr && object == coroutine->behaviour)
        return coroutine->Run() ? 1 : 0;
    LogMessage("Coroutine continue failure", 0, "", 0, kLogModeErrorEntry);
    return 1;
}

void ReleaseCoroutineCleanup(void* coroutine)
{
    static_cast<Coroutine*>(coroutine)->Release();
}

namespace
{
// Records whose managed Coroutine object the finaliser thread released; the
// main thread frees them at its next coroutine work.
CriticalSection s_FinalizedLock;
// Touched only under s_FinalizedLock.
std::vector<Coroutine*> s_Finalized;

void ReleaseFinalizedCoroutine(Coroutine* coroutine)
{
    if (coroutine->heldByWrapper == 0)
        return;
    // Still in use, so only the wrapper's claim is dropped and the last Release deletes the
    // record. With no holds left, the deletion falls to this function.
    if (coroutine->refCount > 0)
    {
        coroutine->heldByWrapper = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        LogMessage("coroutine->IsInList()", 0, "", 0, kLogModeErrorEntry);
        coroutine->Unlink();
    }
    delete coroutine;
}
} // namespace

void ReleaseCoroutineFromWrapper(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (!CurrentThread::IsMainThread())
    {
        CriticalSection::AutoLock lock(s_FinalizedLock);
        s_Finalized.push_back(coroutine);
        return;
    }
    ReleaseFinalizedCoroutine(coroutine);
}

void ReleaseFinalizedCoroutines()
{
    std::vector<Coroutine*> released;
    {
        CriticalSection::AutoLock lock(s_FinalizedLock);
        // Swapping keeps the lock short: records are freed after it is let go, so a finaliser is
        // not held up meanwhile.
        released.swap(s_Finalized);
    }
    for (Coroutine* coroutine : released)
        ReleaseFinalizedCoroutine(coroutine);
}

bool CoroutineStartedByMethodNamed(void* coroutine, void* name)
{
    const Coroutine* record = static_cast<const Coroutine*>(coroutine);
    // A coroutine without a recorded start method matches no name.
    return !record->startMethod.IsNull() &&
           strcmp(ScriptingMethodGetName(record->startMethod.method), static_cast<const char*>(name)) == 0;
}

bool CoroutineHasEnumerator(void* coroutine, void* enumerator)
{
    // Compares object identity, so another enumerator from the same method does not match.
    return static_cast<const Coroutine*>(coroutine)->enumerator.GetTarget() ==
           static_cast<ScriptingObjectPtr>(enumerator);
}

bool IsSameCoroutine(void* coroutine, void* other)
{
    return coroutine == other;
}

ScriptingObjectPtr NewCoroutineWrapper(Coroutine* coroutine)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(GetCommonScriptingClasses().Coroutine);
    // heldByWrapper is not set here; it must be nonzero while the wrapper lives, or the last
    // Release deletes the record m_Ptr points to.
    if (wrapper != nullptr)
        ScriptingObjectWriteField(wrapper, "m_Ptr", coroutine);
    return wrapper;
}

Coroutine* CoroutineOfWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<Coroutine*>(NativePointerOf(wrapper)) : nullptr;
}

// With the null implementation WaitForDownload returns false, and a yielded download simply
// resumes next frame.
SORVI_DEFINE_SEAM(DownloadWaitSeam, DownloadWaitInterface, NullDownloadWaitInterface, Mono, OptionalUntil(WebRequest))
