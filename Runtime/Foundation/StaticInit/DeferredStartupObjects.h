#pragma once

#include "Runtime/Foundation/Utilities/FixedBlockPool.h"

// Foundation-owned objects built by the deferred create/destroy table rather
// than in static initialisers.

// Pools of the intermediate renderers, created early (order -1) so that rows
// of order 0 find them.
enum IntermediateRendererPool
{
    kMeshIntermediateRendererPool,
    kCanvasBatchIntermediateRendererPool,
    kInstancedMeshIntermediateRendererPool,
    kIndirectMeshIntermediateRendererPool,
    kIntermediateRendererPoolCount
};
FixedBlockPool& GetIntermediateRendererPool(IntermediateRendererPool which);

// The audio label blocks: each 4 bytes under label Audio holding 26; null
// until created.
const int* GetAudioLabelBlock(int which);
