#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class ScriptMessageID;
class BackLinkedList;

// The user lists of animation assets (the objects told when a clip or a
// controller changes), kept by the asset-bundle area's BackLinkedList. Without it
// an asset has no users and its notifications go nowhere.
class UserListInterface
{
public:
    // A new, empty list owned by owner; null when there are no lists.
    virtual BackLinkedList* CreateUserList(Object* owner) = 0;
    // Unlinks and frees the list; null does nothing.
    virtual void DestroyUserList(BackLinkedList* list) = 0;
    // Delivers the message to every user of the list.
    virtual void SendMessage(BackLinkedList* list, const ScriptMessageID& message) = 0;
    // Links two lists to each other.
    virtual void LinkBoth(BackLinkedList* a, BackLinkedList* b) = 0;
    // Unlinks every link of the list.
    virtual void Clear(BackLinkedList* list) = 0;

protected:
    ~UserListInterface() = default;
};

class NullUserListInterface final : public UserListInterface
{
public:
    BackLinkedList* CreateUserList(Object* owner) override
    {
        (void)owner;
        return nullptr;
    }
    void DestroyUserList(BackLinkedList* list) override { (void)list; }
    void SendMessage(BackLinkedList* list, const ScriptMessageID& message) override
    {
        (void)list;
        (void)message;
    }
    void LinkBoth(BackLinkedList* a, BackLinkedList* b) override
    {
        (void)a;
        (void)b;
    }
    void Clear(BackLinkedList* list) override { (void)list; }
};

Seam<UserListInterface>& UserListSeam();

// The user list of one animation asset: made on first use through the seam,
// freed with the asset.
class AssetUserList
{
public:
    explicit AssetUserList(Object* owner) : m_Owner(owner) {}
    ~AssetUserList();
    AssetUserList(const AssetUserList&) = delete;
    AssetUserList& operator=(const AssetUserList&) = delete;

    // Null while no user lists exist.
    BackLinkedList* Get();
    void Send(const ScriptMessageID& message);
    // Unlinks every user (the list itself stays).
    void Clear();

private:
    Object* m_Owner;
    BackLinkedList* m_List = nullptr;
};
