/*
 * Registers create and destroy routines for pools, audio label blocks and several shared tables,
 * so that they are built when the deferred table runs and not during static initialisation. The
 * initialiser of s_Registered does the registering; the accessors at the end hand out the pools
 * and blocks. Until the create pass has run, the pools are not initialised and the block pointers
 * are null.
 */
#include "Runtime/Foundation/StaticInit/DeferredStartupObjects.h"

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/Foundation/Utilities/SSLThreadLocks.h"

namespace
{
// The arguments that differ between pools; chunk size and alignment are shared. A row is found by
// its pool's index, so the rows must stay in the order of IntermediateRendererPool.
struct PoolRow
{
    const char* name;
    size_t blockSize;
};

// Block sizes of the intermediate renderer records.
const PoolRow kPoolRows[kIntermediateRendererPoolCount] = {
    {"MeshIntermediateRenderer", 292},
    {"CanvasBatchIntermediateRenderer", 320},
    {"InstancedMeshIntermediateRenderer", 296},
    {"IndirectMeshIntermediateRenderer", 300},
};

constexpr size_t kPoolChunkSize = 65536;
constexpr size_t kPoolAlignment = 16;

FixedBlockPool s_Pools[kIntermediateRendererPoolCount];
int* s_AudioLabelBlocks[2] = {};

// The index is a template argument, so each pool has its own plain function and its row needs no
// data. A pool that is already initialised is left alone.
template <int Index> void CreatePool(void*)
{
    if (!s_Pools[Index].IsInitialized())
        s_Pools[Index].Init(kMemPoolAlloc, kPoolRows[Index].blockSize, kPoolChunkSize, kPoolAlignment,
                            kPoolRows[Index].name);
}

template <int Index> void DestroyPool(void*)
{
    s_Pools[Index].Reset();
}

template <int Index> void CreateAudioLabelBlock(void*)
{
    CreateLabelledGlobal(s_AudioLabelBlocks[Index], kMemAudio);
    // The pointer stays null when the allocation fails, so the label is stored only if there is a
    // block.
    if (s_AudioLabelBlocks[Index] != nullptr)
        *s_AudioLabelBlocks[Index] = static_cast<int>(kMemAudio);
}

// Also clears the pointer, so GetAudioLabelBlock returns null again and a later create can build a
// new block.
template <int Index> void DestroyAudioLabelBlock(void*)
{
    DeleteLabelledObject(s_AudioLabelBlocks[Index], kMemAudio);
}

// This and the wrappers below give parameterless routines the void* signature the table calls; the
// argument is unused.
void CreateLogMessages(void*)
{
    CreateLogMessageOnceSet();
}

void DestroyLogMessages(void*)
{
    DestroyLogMessageOnceSet();
}

void CreateCommonStrings(void*)
{
    CreateCommonStringTable();
}

void DestroyCommonStrings(void*)
{
    DestroyCommonStringTable();
}

void DestroyFixedBlockPools(void*)
{
    DestroyAllFixedBlockPools();
}

void CreateSSLLocks(void*)
{
    InstallSSLThreadLocks();
}

void DestroySSLLocks(void*)
{
    RemoveSSLThreadLocks();
}

int RegisterFoundationRows()
{
    RegisterDeferredStaticFunction(&CreateAudioLabelBlock<0>, &DestroyAudioLabelBlock<0>, kDeferredOrderNormal,
                                   nullptr);
    RegisterDeferredStaticFunction(&CreateAudioLabelBlock<1>, &DestroyAudioLabelBlock<1>, kDeferredOrderNormal,
                                   nullptr);
    // The early order, not the place in this list, puts the pools ahead of the rows of normal
    // order.
    RegisterDeferredStaticFunction(&CreatePool<0>, &DestroyPool<0>, kDeferredOrderEarly, nullptr);
    RegisterDeferredStaticFunction(&CreatePool<1>, &DestroyPool<1>, kDeferredOrderEarly, nullptr);
    RegisterDeferredStaticFunction(&CreatePool<2>, &DestroyPool<2>, kDeferredOrderEarly, nullptr);
    RegisterDeferredStaticFunction(&CreatePool<3>, &DestroyPool<3>, kDeferredOrderEarly, nullptr);
    // The set of messages LogMessageOnce has logged ("LogMessages", label Utility).
    RegisterDeferredStaticFunction(&CreateLogMessages, &DestroyLogMessages, kDeferredOrderNormal, nullptr);
    // The interned-string table of the common strings (label String).
    RegisterDeferredStaticFunction(&CreateCommonStrings, &DestroyCommonStrings, kDeferredOrderNormal, nullptr);
    // The list of pools torn down together: empty from static storage, so it
    // needs no create; pools may join it before the first create pass.
    RegisterDeferredStaticFunction(nullptr, &DestroyFixedBlockPools, kDeferredOrderNormal, nullptr);
    // The TLS library's lock table and its locking callback.
    RegisterDeferredStaticFunction(&CreateSSLLocks, &DestroySSLLocks, kDeferredOrderNormal, nullptr);
    return 0;
}

// The value is not needed; initialising it is what runs the registration.
[[maybe_unused]] const int s_Registered = RegisterFoundationRows();
} // namespace

// The index is not checked, so it must be below kIntermediateRendererPoolCount.
FixedBlockPool& GetIntermediateRendererPool(IntermediateRendererPool which)
{
    return s_Pools[which];
}

// Accepts 0 and 1; another index gives null, as does a block that is not built.
const int* GetAudioLabelBlock(int which)
{
    return which >= 0 && which < 2 ? s_AudioLabelBlocks[which] : nullptr;
}
