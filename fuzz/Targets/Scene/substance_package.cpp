// Procedural packages through the kit: the package reader, then (for small
// graphs) linking every output and computing it.

#include <cstdlib>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"

namespace
{
// The second size_t is left unnamed and has no effect on the block. Memory must keep coming from
// malloc, because Release gives it back with std::free.
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}
void Release(void* memory)
{
    std::free(memory);
}
// Takes a finished output out of the handle and frees its pixels at once, so results don't pile up
// during the run. The fetch goes by UID while the callback gets an index, so the description is
// read first; if that fails, && skips the fetch and desc.uid is not used.
void Completed(SubstanceKitHandle* handle, uint32_t index)
{
    SubstanceKitOutputDesc desc{};
    SubstanceKitOutputImage image{};
    if (substanceHandleGetOutputDesc(handle, index, &desc) == 0 &&
        substanceHandleGetOutputs(handle, kSubstanceKitFetchByUid, desc.uid, 1, &image) == 0)
        std::free(image.pixels);
}

void LinkAndCompute(const uint8_t* data, size_t size, const SubstanceKitPackage& package)
{
    SubstanceKitContext* context = nullptr;
    SubstanceKitLinkerContext* linkerContext = nullptr;
    SubstanceKitLinkerHandle* linker = nullptr;
    substanceContextInit(&context, nullptr, kSubstanceKitEngineVersion, 0);
    // The callbacks go in before substanceHandleInit uses this context, so they are in place when
    // the handle starts computing.
    substanceContextSetCallback(context, kSubstanceKitCallbackMalloc, SubstanceKitCallback(&Allocate));
    substanceContextSetCallback(context, kSubstanceKitCallbackFree, SubstanceKitCallback(&Release));
    substanceContextSetCallback(context, kSubstanceKitCallbackOutputCompleted, SubstanceKitCallback(&Completed));
    substanceLinkerContextInit(&linkerContext, kSubstanceKitLinkerVersion, kSubstanceKitLinkerPlatform);
    substanceLinkerHandleInit(&linker, linkerContext);
    // Pushed twice: the second copy's UIDs collide with the first's.
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) != 0 ||
        substanceLinkerHandlePushAssemblyMemory(linker, data, size) != 0)
        __builtin_trap();
    // The return value is ignored: a selection that is refused doesn't keep the remaining outputs
    // from being tried.
    for (const SubstanceKitGraph& graph : package.graphs)
        for (const SubstanceKitGraphOutput& output : graph.outputs)
            substanceLinkerHandleSelectOutputs(linker, kSubstanceKitSelectOne, output.uid);
    const void* linked = nullptr;
    size_t linkedSize = 0;
    SubstanceKitHandle* handle = nullptr;
    if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0 &&
        substanceHandleInit(&handle, context, linked, linkedSize, nullptr) == 0)
    {
        SubstanceKitOutputDesc desc{};
        // No output count is asked for; the first index without a description ends the loop. Each
        // push only queues one UID, and the computing waits for substanceHandleStart.
        for (uint32_t i = 0; substanceHandleGetOutputDesc(handle, i, &desc) == 0; ++i)
            substanceHandlePushOutputs(handle, kSubstanceKitPushCompute, &desc.uid, 1, nullptr);
        substanceHandleStart(handle, 0);
        substanceHandleRelease(handle);
    }
    // Released after the handle, which was initialised from the linked bytes this linker handed
    // out. The context goes last because the handle was made from it.
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    substanceContextRelease(context);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceKitPackage package;
    // LinkAndCompute traps if the linker refuses these bytes, so only packages that read in full
    // and have version 1 may reach it.
    if (!ReadSubstanceKitPackage(data, size, package) || package.version != 1)
        return 0;
    // Outputs are computed at their graph's size (or "$outputsize"): only small ones.
    for (const SubstanceKitGraph& graph : package.graphs)
    {
        // Sizes are base-2 logarithms: 4 allows 16 pixels a side, 5 would be 32. One graph over a
        // limit rejects the whole package, since all graphs are linked together.
        if (graph.log2Width > 4 || graph.log2Height > 4 || graph.nodes.size() > 16)
            return 0;
        for (const SubstanceKitGraphInput& input : graph.inputs)
            if (input.name == "$outputsize")
                return 0;
    }
    LinkAndCompute(data, size, package);
    return 0;
}
