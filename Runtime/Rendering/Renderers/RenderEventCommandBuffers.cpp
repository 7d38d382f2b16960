/*
 * Keeps one list of command buffers per rendering event and runs the entries that match a mask.
 * Add takes a reference for the entry it appends; Remove, RemoveEvent, RemoveAll and the
 * destructor give those references back. An event holds two parallel arrays, buffers and masks,
 * which have to stay equal in length because Execute pairs them by index. Methods that take an
 * event number check it through IsValidEvent before touching the array.
 */
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

RenderEventCommandBuffers::RenderEventCommandBuffers(int eventCount)
    : m_EventCount(eventCount), m_Events(new EventList[size_t(eventCount)])
{
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    RemoveAll();
    delete[] m_Events;
}

bool RenderEventCommandBuffers::IsValidEvent(int event) const
{
    if (event >= 0 && event < m_EventCount)
        return true;
    ErrorString(FormatString("Invalid rendering event %d (valid events are 0 to %d)", event, m_EventCount - 1));
    return false;
}

bool RenderEventCommandBuffers::Add(int event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (buffer == nullptr || !IsValidEvent(event))
        return false;
    // The list owns one reference per entry, so a buffer added twice to an event holds two
    // references and appears twice in the order.
    buffer->AddRef();
    m_Events[event].buffers.PushBack(buffer);
    m_Events[event].masks.PushBack(mask);
    return true;
}

void RenderEventCommandBuffers::Remove(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event))
        return;
    EventList& list = m_Events[event];
    // Walking backwards keeps the indices still to be visited unchanged after an erase. The loop
    // goes on after a match, so a buffer attached twice is released twice.
    for (size_t i = list.buffers.Size(); i-- > 0;)
    {
        if (list.buffers[i] != buffer)
            continue;
        list.buffers.Erase(i);
        list.masks.Erase(i);
        buffer->Release();
    }
}

void RenderEventCommandBuffers::RemoveEvent(int event)
{
    if (!IsValidEvent(event))
        return;
    EventList& list = m_Events[event];
    for (RenderingCommandBuffer* buffer : list.buffers)
        buffer->Release();
    list.buffers.ClearDealloc();
    list.masks.ClearDealloc();
}

void RenderEventCommandBuffers::RemoveAll()
{
    for (int event = 0; event < m_EventCount; ++event)
        RemoveEvent(event);
}

const DynamicArray<RenderingCommandBuffer*>* RenderEventCommandBuffers::Get(int event) const
{
    return IsValidEvent(event) ? &m_Events[event].buffers : nullptr;
}

int RenderEventCommandBuffers::Count() const
{
    size_t count = 0;
    for (int event = 0; event < m_EventCount; ++event)
        count += m_Events[event].buffers.Size();
    return int(count);
}

void RenderEventCommandBuffers::Execute(int event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue* queue)
{
    if (!IsValidEvent(event))
        return;
    EventList& list = m_Events[event];
    // An entry runs when its mask shares a bit with the caller's: 6 against 2 runs, 6 against 9 is
    // skipped.
    for (size_t i = 0; i < list.buffers.Size(); ++i)
        if ((list.masks[i] & mask) != 0)
            list.buffers[i]->Execute(context, queue, 0, nullptr);
}

void RenderEventCommandBuffers::ReleaseTemporaries()
{
    for (int event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_Events[event].buffers)
            buffer->ReleaseTemporaries();
}

void RenderEventCommandBuffers::CopyFrom(RenderEventCommandBuffers& source)
{
    RemoveAll();
    // The smaller event count limits the copy: from 23 events into 6, only events 0 to 5 are
    // taken.
    const int count = m_EventCount < source.m_EventCount ? m_EventCount : source.m_EventCount;
    for (int event = 0; event < count; ++event)
    {
        EventList& from = source.m_Events[event];
        EventList& to = m_Events[event];
        // The references move here; the source keeps private copies in the same places.
        to.buffers = from.buffers;
        to.masks = from.masks;
        for (size_t i = 0; i < from.buffers.Size(); ++i)
            from.buffers[i] = new RenderingCommandBuffer(*to.buffers[i]);
    }
}
