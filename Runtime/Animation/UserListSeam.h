#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class ScriptMessageID;
class UserList;

// The user lists of animation assets (the objects told when a clip or a
// controller changes), kept by the asset-bundle area's UserList. Without it
// an asset has no users and its notifications go nowhere.
class UserListInterface
{
public:
    // A new, empty list owned by owner; null when there are no lists.
    virtual UserList* CreateUserList(Object* owner) = 0;
    // Unlinks and frees the list; null does nothing.
    virtual void DestroyUserList(UserList* list) = 0;
    // Delivers the message to every user of the list.
    virtual void SendMessage(UserList* list, const ScriptMessageID& message) = 0;
    // Links two lists to each other.
    virtual void LinkBoth(UserList* a, UserList* b) = 0;
    // Unlinks every link of the list.
    virtual void Clear(UserList* list) = 0;

protected:
    ~UserListInterface() = default;
};

class NullUserListInterface final : public UserListInterface
{
public:
    UserList* CreateUserList(Object* owner) override
    {
        (void)owner;
        return nullptr;
    }
    void DestroyUserList(UserList* list) override { (void)list; }
    void SendMessage(UserList* list, const ScriptMessageID& message) override
    {
        (void)list;
        (void)message;
    }
    void LinkBoth(UserList* a, UserList* b) override
    {
        (void)a;
        (void)b;
    }
    void Clear(UserList* list) override { (void)list; }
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
    UserList* Get();
    void Send(const ScriptMessageID& message);
    // Unlinks every user (the list itself stays).
    void Clear();

private:
    Object* m_Owner;
    UserList* m_List = nullptr;
};
