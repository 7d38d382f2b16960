#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Object;
class ScriptMessageID;
class UserList;

// The user side of one subscription: the object that is told when the
// list's owner changes.
class UserListLink
{
public:
    explicit UserListLink(Object* owner) : m_Owner(owner) {}
    ~UserListLink() { Unlink(); }
    UserListLink(const UserListLink&) = delete;
    UserListLink& operator=(const UserListLink&) = delete;

    // Leaves the list it is in (index -1 afterwards).
    void Unlink();

    Object* GetOwner() const { return m_Owner; }
    UserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Index = -1;
};

// The objects that use an object: one-way links of users and two-way links
// to other lists. Main thread only.
class UserList
{
public:
    explicit UserList(Object* owner) : m_Owner(owner) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Moves the link out of its old list into this one (the entries grow by doubling).
    void AddUser(UserListLink& link);
    // Each list records the other: each owner is told of the other's changes.
    static void LinkBoth(UserList& a, UserList& b);
    // Unlinks every link (the other side of a two-way link forgets it too).
    void Clear();
    // Delivers the message to the owner of every linked user; links made or
    // removed by a handler take effect for the next message.
    void SendMessage(const ScriptMessageID& message) const;

    Object* GetOwner() const { return m_Owner; }
    size_t GetUserCount() const { return m_Entries.Size(); }
    Object* GetUser(size_t index) const;

private:
    friend class UserListLink;
    struct Entry
    {
        UserListLink* link;
        UserList* peer;
        int32_t peerIndex;
    };
    void Append(const Entry& entry);
    void RemoveAt(int32_t index);

    Object* m_Owner;
    DynamicArray<Entry> m_Entries{kMemBaseObject};
};
