/*
 * Builds the slot ring and arms timers: a timeout becomes a slot ahead of the current one, and
 * Advance later empties that slot. The caller's armed bits, set here and cleared by the due
 * callback, keep duplicates out.
 */
#include "Runtime/Net/Transport/SNetTimerWheel.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace SNet
{
namespace
{
struct KindMessages
{
    const char* tooBig;  // null: clamped without a message
    const char* already; // null: the armed one is kept
};
// Indexed by TimerKind, so the rows must follow the enum's order.
const KindMessages kMessages[kTimerKindCount] = {
    {"Requested timeout for RTO timer is too big: {%d}", "Event has already in the list"},
    {"Requested timeout for ping is to big: {%d}", "AddPing: Connection {%d} has already in the list"},
    {"Requested timeout for connecting request is to big: {%d}",
     "AddConnection: Connection {%d} has already in the list"},
    {"Requested timeout for ping is to big: {%d}", nullptr},
    {nullptr, nullptr},
};

void Complain(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}
} // namespace

// A zero minimum becomes 1 because m_Tick divides here and in Arm; m_Tick must stay declared
// before m_Slots and m_NextTick, which read it.
TimerWheel::TimerWheel(uint32_t minimumMs, uint32_t maximumMs, uint32_t now)
    : m_Tick(minimumMs == 0 ? 1 : minimumMs), m_Slots(maximumMs / m_Tick + 1), m_NextTick(now + m_Tick)
{
}

bool TimerWheel::Arm(TimerKind kind, const TimerEntry& entry, uint32_t timeoutMs, uint8_t& armed)
{
    const uint8_t bit = static_cast<uint8_t>(1u << kind);
    if ((armed & bit) != 0)
    {
        if (kMessages[kind].already != nullptr)
            Complain(FormatString(kMessages[kind].already, entry.connection));
        return false;
    }
    // With a tick of 10 and a maximum of 100 there are 11 slots: 35 ms gives 3 steps, 110 ms gives
    // 11 and is clamped to 10.
    size_t steps = std::max<size_t>(1, timeoutMs / m_Tick);
    if (steps >= m_Slots.size())
    {
        if (kMessages[kind].tooBig != nullptr)
            Complain(FormatString(kMessages[kind].tooBig, static_cast<int>(timeoutMs)));
        steps = m_Slots.size() - 1;
    }
    Slot& slot = m_Slots[(m_Current + steps) % m_Slots.size()];
    slot.lists[kind].push_back(entry);
    m_Armed.fetch_add(1, std::memory_order_relaxed);
    // Advance skips slots without this flag, so the entry would not fire.
    slot.dirty = true;
    armed |= bit;
    return true;
}

size_t TimerWheel::Armed() const
{
    return m_Armed.load(std::memory_order_relaxed);
}
} // namespace SNet
