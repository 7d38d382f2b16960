#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Net/Legacy/NetworkViewID.h"

// Hands out allocated view ids from batches: the server owns every batch and
// records who was given which; a client holds the batches it was given.
// Batch n covers the ids n * batch size to (n + 1) * batch size - 1.
class NetworkViewIDAllocator
{
public:
    // Empties the batches and ranges and forgets outstanding requests.
    void Initialize(int batchSize, int minimumAvailable, int sceneOwner, int ownPlayer);

    // The server: records the owner of a new batch and returns its number.
    int AllocateBatch(int owner);
    // The server's own batch: ids of it become available (id 0 never).
    void AddOwnBatch(int batch);
    // A client: a batch given by the server.
    void AddReceivedBatch(int batch);

    // The next id, or the unassigned id when none is ready.
    NetworkViewID TakeID();
    // Ids ready plus those requested.
    int64_t GetAvailable() const;
    // Batches to ask for so that the minimum is met (0 when it is).
    int BatchesNeeded() const;
    void AddRequested(int count) { m_RequestedBatches += count; }

    // The player owning an id (-1: a batch nobody was given).
    int FindOwner(const NetworkViewID& id) const;

    void SetMinimumAvailable(int minimum) { m_MinimumAvailable = minimum; }
    int GetBatchSize() const { return m_BatchSize; }

private:
    void AddRange(int64_t first, int64_t count);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_ReceivedBatches;
    std::vector<std::pair<int, int>> m_AvailableRanges;
    int m_BatchSize = 50;
    int m_MinimumAvailable = 100;
    int m_RequestedBatches = 0;
    int m_OwnPlayer = -1;
    int m_SceneOwner = 0;
};
