#pragma once

#include <cstddef>
#include <cstdint>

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

// Destroys a game object with every game object below it and all their
// components through batches: children before parents, components before
// their game object.
void DestroyObjectHierarchy(GameObject& gameObject);
