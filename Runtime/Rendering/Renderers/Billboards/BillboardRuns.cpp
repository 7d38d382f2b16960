/*
 * Groups billboard instances into runs that one 16-bit indexed draw can cover, reordering the
 * caller's list in place so that each run's first and count refer to it afterwards.
 */
#include "Runtime/Rendering/Renderers/Billboards/BillboardRuns.h"

#include <algorithm>

bool BillboardAssetCanDraw(uint32_t vertexCount, uint32_t indexCount)
{
    return vertexCount > 0 && indexCount > 0 && vertexCount <= 65535u;
}

int32_t BillboardRunJobCount(int32_t instanceCount)
{
    return instanceCount > 511 ? instanceCount / 512 : 1;
}

std::vector<BillboardRun> PlanBillboardRuns(std::vector<BillboardInstanceKey>& instances)
{
    std::erase_if(instances,
                  [](const BillboardInstanceKey& key) { return key.vertexCount == 0 || key.vertexCount > 65535u; });
    std::vector<BillboardRun> runs;
    size_t start = 0;
    while (start < instances.size())
    {
        const void* data = instances[start].data;
        // The filter above keeps the divisor above 0 and the cap at least 1; 4 vertices give 65535
        // / 4 = 16383 instances per run.
        const size_t cap = 65535u / instances[start].vertexCount;
        // Stable partition of the rest: up to cap - 1 later instances of the
        // asset come first, everything else keeps its order behind them.
        size_t end = start + 1;
        std::vector<BillboardInstanceKey> others;
        for (size_t i = start + 1; i < instances.size(); ++i)
        {
            // end never passes i, so the write only overwrites a key already placed or saved in
            // others.
            if (end - start < cap && instances[i].data == data)
                instances[end++] = instances[i];
            else
                others.push_back(instances[i]);
        }
        std::copy(others.begin(), others.end(), instances.begin() + std::ptrdiff_t(end));
        const int32_t count = int32_t(end - start);
        runs.push_back(BillboardRun{int32_t(start), count, BillboardRunJobCount(count)});
        start = end;
    }
    return runs;
}
