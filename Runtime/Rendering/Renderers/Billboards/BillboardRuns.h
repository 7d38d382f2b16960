#pragma once

#include <cstdint>
#include <vector>

// One billboard of a batch: its asset data, the data's vertex count and its place in the batch.
struct BillboardInstanceKey
{
    const void* data = nullptr;
    uint32_t vertexCount = 0;
    int32_t instance = 0;
};

// A run of instances of one asset drawn by one call, filled by `jobs` jobs.
struct BillboardRun
{
    int32_t first = 0;
    int32_t count = 0;
    int32_t jobs = 0;
};

// An asset draws only when 16-bit indices can address a run of at least one of it.
bool BillboardAssetCanDraw(uint32_t vertexCount, uint32_t indexCount);

// Fill jobs of a run of k instances: k / 512 above 511, else 1.
int32_t BillboardRunJobCount(int32_t instanceCount);

// Groups the instances into runs of one asset, at most 65535 / vertex count
// each: later instances of the run's asset move up behind it, the others keep
// their relative order. Instances of assets that cannot draw are dropped.
std::vector<BillboardRun> PlanBillboardRuns(std::vector<BillboardInstanceKey>& instances);
