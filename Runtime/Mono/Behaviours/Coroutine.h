#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class MonoBehaviour;
class Object;
class AsyncOperation;

// The native record of a running coroutine: linked into the list of the
// behaviour that started it and held by every pending continuation, waiting
// link and running step. A record with a managed Coroutine object outlives
// its last hold until that object is finalised.
struct Coroutine
{
    Coroutine* next = nullptr;
    Coroutine* previous = nullptr;
    ManagedHandle enumerator;
    ScriptingMethod startMethod;
    ScriptingMethod moveNext;
    ScriptingMethod current;
    MonoBehaviour* behaviour = nullptr;
    int32_t refCount = 0;
    int32_t heldByWrapper = 0;
    bool done = false;
    Coroutine* waiter = nullptr;
    Coroutine* waitingFor = nullptr;
    AsyncOperation* asyncOperation = nullptr;

    void SetMoveNext(const ScriptingMethod& method) { moveNext = method; }
    void SetCurrent(const ScriptingMethod& method) { current = method; }
    bool IsInList() const { return next != nullptr || previous != nullptr; }
    // One step; false when the record was destroyed during it.
    bool Run(bool* threw = nullptr);
    // Drops one hold; false when the record was deleted.
    bool Release();
    // Links at the head of the list, or unlinks.
    void LinkAtHead(Coroutine*& head);
    void Unlink();

private:
    void ProcessCurrent();
    void Schedule(float delay, uint32_t mode);
};

// The continuation callback of every scheduled step.
int ContinueCoroutine(Object* object, void* coroutine);
void ReleaseCoroutineCleanup(void* coroutine);
// The managed Coroutine object was finalised. From another thread (the
// finaliser's) the record is queued for the main thread.
void ReleaseCoroutineFromWrapper(Coroutine* coroutine);
// Main thread: frees the records queued by finalisers.
void ReleaseFinalizedCoroutines();

// Predicates over a pending continuation's user data.
bool CoroutineStartedByMethodNamed(void* coroutine, void* name);
bool CoroutineHasEnumerator(void* coroutine, void* enumerator);
bool IsSameCoroutine(void* coroutine, void* other);

// A managed SorviEngine.Coroutine holding the record's address, and back.
ScriptingObjectPtr NewCoroutineWrapper(Coroutine* coroutine);
Coroutine* CoroutineOfWrapper(ScriptingObjectPtr wrapper);
