/*
 * Keeps the users of an object as entries that stand either for a one-way link or for the matching
 * entry in a partner list. Each side stores the index at which the other holds it, so an entry is
 * removed without a search, but moving one means telling its other side. LinkBoth writes both
 * halves of a pair. RemoveAt takes out one half, and Clear calls it on the partner after dropping
 * its own.
 */
#include "Runtime/Bundles/UserList.h"

#include "Runtime/Objects/MessageIdentifier.h"

void UserListLink::Unlink()
{
    if (m_List != nullptr)
        m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::Append(const Entry& entry)
{
    if (m_Entries.Size() == m_Entries.Capacity())
        m_Entries.Reserve(m_Entries.Size() < 4 ? 4 : m_Entries.Size() * 2);
    m_Entries.PushBack(entry);
}

void UserList::AddUser(UserListLink& link)
{
    link.Unlink();
    link.m_List = this;
    link.m_Index = int32_t(m_Entries.Size());
    Append({&link, nullptr, -1});
}

void UserList::LinkBoth(UserList& a, UserList& b)
{
    const int32_t inA = int32_t(a.m_Entries.Size());
    // Both indices are taken before either append. A list of size 3 linked to itself gets entries
    // 3 and 4, so the second index is one higher.
    const int32_t inB = int32_t(b.m_Entries.Size()) + (&a == &b ? 1 : 0);
    a.Append({nullptr, &b, inB});
    b.Append({nullptr, &a, inA});
}

// Swaps the last entry into the hole and tells the moved entry's other side.
void UserList::RemoveAt(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Entries.Size())
        return;
    const size_t last = m_Entries.Size() - 1;
    if (size_t(index) != last)
    {
        m_Entries[index] = m_Entries[last];
        const Entry& moved = m_Entries[index];
        if (moved.link != nullptr)
            moved.link->m_Index = index;
        else if (moved.peer != nullptr)
            moved.peer->m_Entries[moved.peerIndex].peerIndex = index;
    }
    m_Entries.Erase(last);
}

void UserList::Clear()
{
    while (m_Entries.Size() != 0)
    {
        // Copied because the slot is erased next. Going from the back keeps the indices that
        // partners hold for the remaining entries right.
        const Entry entry = m_Entries[m_Entries.Size() - 1];
        m_Entries.Erase(m_Entries.Size() - 1);
        if (entry.link != nullptr)
        {
            entry.link->m_List = nullptr;
            entry.link->m_Index = -1;
        }
        else if (entry.peer != nullptr && entry.peer != this)
            entry.peer->RemoveAt(entry.peerIndex);
    }
}

Object* UserList::GetUser(size_t index) const
{
    if (index >= m_Entries.Size())
        return nullptr;
    const Entry& entry = m_Entries[index];
    return entry.link != nullptr ? entry.link->m_Owner : entry.peer->m_Owner;
}

void UserList::SendMessage(const ScriptMessageID& message) const
{
    // Gathered before anything is sent, so a handler that changes the list does not disturb the
    // walk. An owner linked twice is told twice.
    DynamicArray<Object*> targets(kMemTempAlloc);
    targets.Reserve(m_Entries.Size());
    for (size_t i = 0; i < m_Entries.Size(); ++i)
        if (Object* user = GetUser(i))
            targets.PushBack(user);
    for (Object* target : targets)
    {
        MessagePayload payload;
        GetMessageDispatchTable().DeliverToObject(target, message, payload);
    }
}
