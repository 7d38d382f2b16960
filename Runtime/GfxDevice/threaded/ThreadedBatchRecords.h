#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/threaded/ThreadedProxies.h"

// The copies of DynamicBatchDraw records that a device's batcher gets, with
// client buffers replaced by real ones. The batcher's jobs read their record
// until the record's channel ends, so each copy lives until every channel it
// names has ended.
class ThreadedBatchRecords
{
public:
    DynamicBatchRecord* Add(const DynamicBatchRecord* records, int32_t count)
    {
        Call& call = m_Calls.emplace_back();
        call.records.assign(records, records + count);
        for (DynamicBatchRecord& record : call.records)
        {
            record.vertexBuffer = RealOf<GfxBuffer*>::Get(record.vertexBuffer);
            record.indexBuffer = RealOf<GfxBuffer*>::Get(record.indexBuffer);
            call.channels.insert(uint32_t(record.channel) & 0xFFFFFFu);
        }
        return call.records.data();
    }
    void EndChannel(uint32_t id)
    {
        for (auto call = m_Calls.begin(); call != m_Calls.end();)
        {
            call->channels.erase(id);
            call = call->channels.empty() ? m_Calls.erase(call) : std::next(call);
        }
    }
    void Clear() { m_Calls.clear(); }

private:
    struct Call
    {
        std::vector<DynamicBatchRecord> records;
        std::set<uint32_t> channels;
    };
    std::list<Call> m_Calls;
};

// The client's table of live dynamic-batching channels: a channel is live
// from the DynamicBatchDraw that names it until it ends or the batcher is
// flushed.
class ThreadedBatchHandleTable
{
public:
    void Open(int32_t channel) { m_Live.insert(uint32_t(channel) & 0xFFFFFFu); }
    // True when the channel was live (it is not any more).
    bool Close(int32_t channel) { return m_Live.erase(uint32_t(channel) & 0xFFFFFFu) != 0; }
    void Clear() { m_Live.clear(); }

private:
    std::set<uint32_t> m_Live;
};
