/*
 * Turns batch numbers into ranges of ids, draws ids from the front range and maps an id back to
 * its owner by dividing by the batch size. A server numbers batches with AllocateBatch;
 * AddOwnBatch and AddReceivedBatch make their ids available to TakeID. Initialize belongs before
 * the batches, since it empties the tables and sets the size that both directions use.
 */
#include "Runtime/Net/Legacy/NetworkViewIDAllocator.h"

#include <algorithm>
#include <climits>

void NetworkViewIDAllocator::Initialize(int batchSize, int minimumAvailable, int sceneOwner, int ownPlayer)
{
    // A batch holds at least one id, so batch arithmetic never divides by 0.
    m_BatchSize = std::max(batchSize, 1);
    m_MinimumAvailable = minimumAvailable;
    m_SceneOwner = sceneOwner;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_RequestedBatches = 0;
}

int NetworkViewIDAllocator::AllocateBatch(int owner)
{
    // The batch number is the index into this table, so entries must keep their place.
    m_BatchOwners.push_back(owner);
    return static_cast<int>(m_BatchOwners.size()) - 1;
}

void NetworkViewIDAllocator::AddRange(int64_t first, int64_t count)
{
    // Ranges past the 32-bit ids cannot be handed out.
    if (first < 0 || count <= 0 || first + count - 1 > INT_MAX)
        return;
    m_AvailableRanges.emplace_back(static_cast<int>(first), static_cast<int>(count));
}

void NetworkViewIDAllocator::AddOwnBatch(int batch)
{
    // Allocated id 0 equals the unassigned id, so with a batch size of 50 batch 0 yields ids 1 to
    // 49.
    if (batch == 0)
        AddRange(1, m_BatchSize - 1);
    else
        AddRange(int64_t(batch) * m_BatchSize, m_BatchSize);
}

void NetworkViewIDAllocator::AddReceivedBatch(int batch)
{
    m_ReceivedBatches.push_back(batch);
    AddRange(int64_t(batch) * m_BatchSize, m_BatchSize);
}

NetworkViewID NetworkViewIDAllocator::TakeID()
{
    if (m_AvailableRanges.empty())
        return NetworkViewID::GetUnassigned();
    auto& front = m_AvailableRanges.front();
    const NetworkViewID result = NetworkViewID::Allocated(static_cast<uint32_t>(front.first));
    ++front.first;
    // A range {50, 50} yields 50 and becomes {51, 49}. A used-up range is erased at once, so the
    // front range has an id left whenever the list is not empty.
    if (--front.second == 0)
        m_AvailableRanges.erase(m_AvailableRanges.begin());
    return result;
}

int64_t NetworkViewIDAllocator::GetAvailable() const
{
    int64_t available = int64_t(m_BatchSize) * m_RequestedBatches;
    for (const auto& range : m_AvailableRanges)
        available += range.second;
    return available;
}

int NetworkViewIDAllocator::BatchesNeeded() const
{
    const int64_t available = GetAvailable();
    if (available >= m_MinimumAvailable)
        return 0;
    // Rounds up: a minimum of 100 with 30 available and batches of 50 gives 69 / 50 + 1 = 2.
    return static_cast<int>((m_MinimumAvailable - available - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_SceneOwner;
    const uint32_t batch = id.id / static_cast<uint32_t>(m_BatchSize);
    // Without received batches the owner table decides: id 120 at size 50 looks up batch 2. Once a
    // batch has been received, ids outside the received ones count as the scene owner's.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    const bool mine = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), static_cast<int>(batch)) !=
                      m_ReceivedBatches.end();
    return mine ? m_OwnPlayer : m_SceneOwner;
}
