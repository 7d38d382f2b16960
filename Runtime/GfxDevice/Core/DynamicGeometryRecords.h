#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

// False for a chunk request no buffer can hold (negative counts, more than
// 2 GiB of vertices or 1 G indices).
inline bool IsValidDynamicChunkRequest(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices)
{
    return vertexStride >= 0 && maxVertices >= 0 && maxIndices >= 0 &&
           uint64_t(vertexStride) * uint64_t(maxVertices) <= 0x7FFFFFFFu && maxIndices <= 0x3FFFFFFF;
}

// The chunk records of every buffer of one device kind in the process: chunks
// of even and odd frames and the frameless ones (a negative frame). Deques
// keep their elements in place while they grow at the end, so a record's
// address holds until its frame is reset.
template <class Record> class DynamicGeometryRecordLists
{
public:
    // The record of a handle (made with create); null for an empty handle.
    Record* Get(const DynamicGeometryChunkHandle& handle, bool create)
    {
        if (handle.sequence < 0)
            return nullptr;
        CriticalSection::AutoLock lock(m_Lock);
        std::deque<Record>& list = m_Lists[ListOf(handle.frameTag)];
        const size_t index = size_t(handle.sequence);
        if (index >= list.size())
        {
            if (!create)
                return nullptr;
            list.resize(index + 1);
        }
        return &list[index];
    }
    // A new place at the end of the frame's list.
    void Assign(DynamicGeometryChunkHandle& handle, int32_t frame)
    {
        CriticalSection::AutoLock lock(m_Lock);
        handle.frameTag = frame;
        handle.sequence = int32_t(m_Lists[ListOf(frame)].size());
    }
    // The start of a chunk request of the frame: the handle's write pointers
    // cleared, a handle of another frame given a new place, and its record
    // reset; null for a request no buffer can hold.
    Record* BeginChunk(DynamicGeometryChunkHandle* handle, int32_t frame, int32_t vertexStride, int32_t maxVertices,
                       int32_t maxIndices)
    {
        if (handle == nullptr)
            return nullptr;
        handle->vertexData = nullptr;
        handle->indexData = nullptr;
        if (!IsValidDynamicChunkRequest(vertexStride, maxVertices, maxIndices))
            return nullptr;
        if (handle->sequence == -1 || handle->frameTag != frame)
            Assign(*handle, frame);
        Record* record = Get(*handle, true);
        if (record != nullptr)
            *record = Record{};
        return record;
    }
    // Empties the list of the frame's parity and the frameless one.
    void BeginFrame(int32_t frame)
    {
        CriticalSection::AutoLock lock(m_Lock);
        m_Lists[ListOf(frame)].clear();
        m_Lists[2].clear();
    }

private:
    static int ListOf(int32_t frame) { return frame < 0 ? 2 : int(frame & 1); }

    CriticalSection m_Lock;
    std::deque<Record> m_Lists[3];
};
