#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/MessageIdentifier.h"

class BackLinkedList;
class BackLinkedSlot;
class Object;

// One link of a list: the other endpoint and, for a list, the position of
// the mirror entry there (which points back here); -1 for a slot, which
// keeps the list and the position itself.
struct BackLinkedEntry
{
    void* peer = nullptr;
    int32_t peerIndex = -1;

    bool IsSlot() const { return peerIndex == -1; }
    BackLinkedSlot* GetSlot() const { return static_cast<BackLinkedSlot*>(peer); }
    BackLinkedList* GetList() const { return static_cast<BackLinkedList*>(peer); }
};

// The single-link endpoint an object embeds: linked to at most one list.
class BackLinkedSlot
{
public:
    explicit BackLinkedSlot(Object* owner) : m_Owner(owner) {}
    ~BackLinkedSlot() { Unlink(*this); }
    BackLinkedSlot(const BackLinkedSlot&) = delete;
    BackLinkedSlot& operator=(const BackLinkedSlot&) = delete;

    // Removes the slot's link; nothing when it is unlinked.
    static void Unlink(BackLinkedSlot& slot);

    Object* GetOwner() const { return m_Owner; }
    BackLinkedList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class BackLinkedList;
    Object* m_Owner;
    BackLinkedList* m_List = nullptr;
    int32_t m_Index = -1;
};

// The many-link endpoint: an asset's list of the objects that use it, or
// one side of a list-to-list link. Each link is one mirror pair, so either
// side can be told of the other's changes and unlinking is constant time.
// Main thread only.
class BackLinkedList
{
public:
    explicit BackLinkedList(Object* owner) : m_Owner(owner) {}
    ~BackLinkedList() { Clear(*this); }
    BackLinkedList(const BackLinkedList&) = delete;
    BackLinkedList& operator=(const BackLinkedList&) = delete;

    // Links a and b once more; b's new entry.
    static BackLinkedEntry& LinkList(BackLinkedList& a, BackLinkedList& b);
    // Links the slot to the list, unlinking it from any list first; the list's new entry.
    static BackLinkedEntry& LinkSlot(BackLinkedList& list, BackLinkedSlot& slot);
    // Removes one entry and repairs the back-link of the entry moved into
    // its place; the removed entry's peer is the caller's.
    static void RemoveAt(BackLinkedList& list, int32_t position);
    // Removes every link from both sides and releases the storage.
    static void Clear(BackLinkedList& list);
    static void Reserve(BackLinkedList& list, size_t count);
    // Delivers the message to the owner of every linked peer, last first; a
    // handler may unlink endpoints meanwhile.
    static void SendToLinked(BackLinkedList& list, const ScriptMessageID& message, MessagePayload argument);
    static void NotifyLinked(BackLinkedList& list, const ScriptMessageID& message);

    Object* GetOwner() const { return m_Owner; }
    size_t GetCount() const { return m_Entries.Size(); }
    size_t GetCapacity() const { return m_Entries.Capacity(); }
    const BackLinkedEntry& GetEntry(size_t position) const { return m_Entries[position]; }
    // The owner of the entry's peer.
    Object* GetPeerOwner(size_t position) const;
    // Storage the list does not own (its entries are copied out on growth).
    void AssignExternalStorage(BackLinkedEntry* data, size_t count, size_t capacity)
    {
        m_Entries.AssignExternal(data, count, capacity);
    }
    bool OwnsStorage() const { return m_Entries.OwnsStorage(); }

private:
    BackLinkedEntry& Append(const BackLinkedEntry& entry);
    // Moves the last entry into the position and repairs its back-link.
    void MoveLastInto(int32_t position);

    Object* m_Owner;
    DynamicArray<BackLinkedEntry> m_Entries{kMemBaseObject};
};
