#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <vector>

// A worker's timers: a ring of slots one tick apart, each with a list per
// timer kind. A connection stands at most once in each list.

namespace SNet
{
enum TimerKind : uint8_t
{
    kTimerResend,
    kTimerPing,
    kTimerConnect,
    kTimerAck,
    kTimerSend,
    kTimerKindCount,
};

struct TimerEntry
{
    int host;
    uint8_t generation;
    int connection;
    // Which of the connection's worker assignments armed it: an entry left
    // from an earlier one is not the connection's any more.
    uint32_t assignment = 0;
};

class TimerWheel
{
public:
    // tick = minimum ms; slots = maximum / minimum + 1.
    TimerWheel(uint32_t minimumMs, uint32_t maximumMs, uint32_t now);

    // Arms a timer of the given ms; a timeout beyond the wheel goes into its
    // last slot with the kind's complaint. armed holds the connection's bit
    // per kind: an entry already in its list is refused (ping, connect and
    // resend say so; ack and send keep the armed one).
    bool Arm(TimerKind kind, const TimerEntry& entry, uint32_t timeoutMs, uint8_t& armed);
    // Every entry of each slot whose time has come, in the order connect,
    // ping, resend, send, ack; due(kind, entry) clears the entry's bit.
    template <typename Due> void Advance(uint32_t now, Due due);
    // Takes every entry match(entry) accepts off the wheel, whenever it was
    // due; the connections' armed bits are left to the caller.
    template <typename Match> size_t Remove(Match match);
    // The entries on the wheel.
    size_t Armed() const;

    uint32_t Tick() const { return m_Tick; }
    size_t SlotCount() const { return m_Slots.size(); }

private:
    struct Slot
    {
        std::vector<TimerEntry> lists[kTimerKindCount];
        bool dirty = false;
    };
    uint32_t m_Tick;
    std::vector<Slot> m_Slots;
    // The entries on the wheel, as other threads may ask.
    std::atomic<size_t> m_Armed{0};
    size_t m_Current = 0;
    uint32_t m_NextTick;
};

template <typename Due> void TimerWheel::Advance(uint32_t now, Due due)
{
    static const TimerKind kOrder[] = {kTimerConnect, kTimerPing, kTimerResend, kTimerSend, kTimerAck};
    // After a long sleep one turn of the wheel runs every slot once.
    for (size_t turns = 0; static_cast<int32_t>(now - m_NextTick) >= 0; ++turns)
    {
        if (turns == m_Slots.size())
        {
            m_NextTick = now + m_Tick;
            break;
        }
        Slot& slot = m_Slots[m_Current];
        m_Current = (m_Current + 1) % m_Slots.size();
        m_NextTick += m_Tick;
        if (!slot.dirty)
            continue;
        slot.dirty = false;
        for (TimerKind kind : kOrder)
        {
            std::vector<TimerEntry> entries;
            entries.swap(slot.lists[kind]);
            m_Armed.fetch_sub(entries.size(), std::memory_order_relaxed);
            for (const TimerEntry& entry : entries)
                due(kind, entry);
        }
    }
}

template <typename Match> size_t TimerWheel::Remove(Match match)
{
    size_t removed = 0;
    for (Slot& slot : m_Slots)
        for (std::vector<TimerEntry>& list : slot.lists)
        {
            const size_t before = list.size();
            std::erase_if(list, match);
            removed += before - list.size();
        }
    m_Armed.fetch_sub(removed, std::memory_order_relaxed);
    return removed;
}
} // namespace SNet
