/*
 * Keeps two-way links between lists, and between a list and single slots, so that either end can
 * be found and detached from the other by index. A list-to-list link is a pair of mirror entries,
 * each storing the other's position, while a slot stores its own position in the list. Removal
 * fills the gap with the last entry and repairs the index its peer holds, so entry order is not
 * stable. Messages are delivered to the owners at the far ends by walking the entries backwards.
 */
#include "Runtime/Bundles/AnimationAssets/BackLinkedList.h"

#include <algorithm>

void BackLinkedSlot::Unlink(BackLinkedSlot& slot)
{
    if (slot.m_List != nullptr)
        BackLinkedList::RemoveAt(*slot.m_List, slot.m_Index);
    slot.m_List = nullptr;
    slot.m_Index = -1;
}

BackLinkedEntry& BackLinkedList::Append(const BackLinkedEntry& entry)
{
    // Doubling from 1; storage the list does not own is copied out here.
    if (m_Entries.Size() == m_Entries.Capacity() || !m_Entries.OwnsStorage())
        m_Entries.Reserve(m_Entries.Size() == m_Entries.Capacity()
                              ? (m_Entries.Capacity() == 0 ? 1 : m_Entries.Capacity() * 2)
                              : m_Entries.Capacity());
    return *m_Entries.PushBack(entry);
}

BackLinkedEntry& BackLinkedList::LinkList(BackLinkedList& a, BackLinkedList& b)
{
    const int32_t i = int32_t(a.m_Entries.Size());
    // A list linked to itself holds both mirror entries, the second one after the first.
    const int32_t j = int32_t(b.m_Entries.Size()) + (&a == &b ? 1 : 0);
    a.Append({&b, j});
    return b.Append({&a, i});
}

BackLinkedEntry& BackLinkedList::LinkSlot(BackLinkedList& list, BackLinkedSlot& slot)
{
    // A slot sits in one list at a time. Unlinking must precede reading the size, since it shrinks
    // this list if the slot was already here.
    BackLinkedSlot::Unlink(slot);
    slot.m_List = &list;
    slot.m_Index = int32_t(list.m_Entries.Size());
    return list.Append({&slot, -1});
}

void BackLinkedList::MoveLastInto(int32_t position)
{
    const int32_t last = int32_t(m_Entries.Size()) - 1;
    if (position != last)
    {
        // With 4 entries and position 1, entry 3 moves to 1 and its peer, which still says 3, is
        // set to 1.
        m_Entries[size_t(position)] = m_Entries[size_t(last)];
        const BackLinkedEntry& moved = m_Entries[size_t(position)];
        if (moved.IsSlot())
            moved.GetSlot()->m_Index = position;
        else
            moved.GetList()->m_Entries[size_t(moved.peerIndex)].peerIndex = position;
    }
    m_Entries.Erase(size_t(last));
}

void BackLinkedList::RemoveAt(BackLinkedList& list, int32_t position)
{
    // Also ignores the -1 of an unlinked slot.
    if (position < 0 || size_t(position) >= list.m_Entries.Size())
        return;
    list.MoveLastInto(position);
}

void BackLinkedList::Clear(BackLinkedList& list)
{
    for (size_t k = 0; k < list.m_Entries.Size(); ++k)
    {
        // If a and b are linked twice, clearing a first moves b[1] into b[0] and sets
        // a[1].peerIndex to 0, which the next pass then uses.
        const BackLinkedEntry entry = list.m_Entries[k];
        if (entry.IsSlot())
        {
            entry.GetSlot()->m_List = nullptr;
            entry.GetSlot()->m_Index = -1;
        }
        else if (entry.GetList() != &list)
            // Repairs may correct later entries of this list, read afterwards.
            entry.GetList()->MoveLastInto(entry.peerIndex);
    }
    list.m_Entries.ClearDealloc();
}

void BackLinkedList::Reserve(BackLinkedList& list, size_t count)
{
    list.m_Entries.Reserve(count);
}

Object* BackLinkedList::GetPeerOwner(size_t position) const
{
    if (position >= m_Entries.Size())
        return nullptr;
    const BackLinkedEntry& entry = m_Entries[position];
    return entry.IsSlot() ? entry.GetSlot()->m_Owner : entry.GetList()->m_Owner;
}

void BackLinkedList::SendToLinked(BackLinkedList& list, const ScriptMessageID& message, MessagePayload argument)
{
    for (int64_t i = int64_t(list.m_Entries.Size()) - 1; i >= 0;)
    {
        if (Object* target = list.GetPeerOwner(size_t(i)))
        {
            // A fresh copy per target, so one receiver's changes to the payload don't reach the
            // next.
            MessagePayload payload = argument;
            GetMessageDispatchTable().DeliverToObject(target, message, payload);
        }
        // A receiver may unlink entries: if the size falls to 2 while i is 4, the walk resumes at
        // 1.
        i = std::min<int64_t>(i, int64_t(list.m_Entries.Size())) - 1;
    }
}

void BackLinkedList::NotifyLinked(BackLinkedList& list, const ScriptMessageID& message)
{
    SendToLinked(list, message, MessagePayload());
}
