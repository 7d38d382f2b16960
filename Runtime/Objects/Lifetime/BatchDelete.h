#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class GameObject;
class Object;

// One batch of objects whose destructors and memory release are left to the
// "BatchDeleteObjects" thread. The entries lie in that thread's command
// buffer, right after a 32-bit word holding the reserved count; a null entry
// is skipped by everyone.
struct BatchDelete
{
    uint32_t reservedCount = 0;
    uint32_t count = 0;
    Object** objects = nullptr;
};

constexpr uint32_t kMaxBatchDeleteObjects = 256;
constexpr size_t kBatchDeleteBufferSize = 512 * 1024;

// Starts the "BatchDeleteObjects" thread with its 512 KB command buffer.
void InitBatchDeleteThread();
// Sends the stop command (a batch of 0 objects), waits for the thread to
// finish every batch before it and frees the buffer.
void ShutdownBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Reserves min(n, 256) entries. Without the deletion thread the entries are a
// block of their own and the commit deletes at once.
void CreateBatchDelete(BatchDelete& batch, size_t n);
// Takes the first count objects out of the object model under one hold of
// the object lock (observers told, id erased, BeforeDestroy, id 0, wrapper
// detached), nulls the unused entries and hands the batch to the thread,
// which runs the destructors and frees the memory.
void CommitBatchDelete(BatchDelete& batch);
// Adds one object, committing a full batch and reserving the next one
// (room for 256) first.
void AddToBatchDelete(BatchDelete& batch, Object* object);

// Hide-flag value 64: the object may not be destroyed directly.
constexpr uint32_t kDontAllowDestructionHideFlag = 64;

// False, after logging "Destroying object \"%s\" is not allowed at this
// time." with the object as context, when its hide flags hold the value 64.
bool CheckDestructionAllowed(const Object& object);

// An optional listener told of every game object about to be destroyed
// (none by default, the player's).
class GameObjectDestroyInterface
{
public:
    virtual void GameObjectDestroyed(GameObject&) = 0;

protected:
    ~GameObjectDestroyInterface() = default;
};

class NullGameObjectDestroyInterface final : public GameObjectDestroyInterface
{
public:
    void GameObjectDestroyed(GameObject&) override {}
};

Seam<GameObjectDestroyInterface>& GameObjectDestroySeam();
void NotifyGameObjectDestroyHook(GameObject& gameObject);

// Destroys a game object with every game object below it and all their
// components through batches: children before parents, components before
// their game object. The game object is deactivated, every game object of
// the hierarchy marked as being destroyed (its components told), and the
// hierarchy detached from its parent first. A game object of the hierarchy
// that is being activated or deactivated is logged and kept: it is detached
// from its destroyed parent and from its destroyed children and survives as
// a root. A game object already marked as being destroyed is refused with
// "Destroying object multiple times. ..."; one met below that another,
// unfinished destruction marked is detached and left to that destruction.
void DestroyGameObjectHierarchy(GameObject& gameObject);
void DestroyObjectHierarchy(GameObject& gameObject);

// Told by the deletion thread of every command it reads, before it deletes
// the objects: the slot count and the slots (null slots included). The
// objects are already unhooked; only their addresses may be used. For tests;
// none by default.
class BatchDeleteCommandObserverInterface
{
public:
    virtual void CommandRead(uint32_t, Object* const*) = 0;

protected:
    ~BatchDeleteCommandObserverInterface() = default;
};

class NullBatchDeleteCommandObserverInterface final : public BatchDeleteCommandObserverInterface
{
public:
    void CommandRead(uint32_t, Object* const*) override {}
};

Seam<BatchDeleteCommandObserverInterface>& BatchDeleteCommandObserverSeam();
