/*
 * Supplies the animation code's user-list interface with UserList and installs one static instance
 * at the seam. The three forwarding calls ignore null lists. CreateUserList returns null when
 * allocation fails, and a list it made ends in DestroyUserList, whose delete also unlinks the
 * remaining users.
 */
#include "Runtime/Bundles/UserListInstall.h"

#include <new>

#include "Runtime/Animation/UserListSeam.h"
#include "Runtime/Bundles/UserList.h"

namespace
{
// The animation assets' user lists are this area's UserList.
class BundlesUserLists final : public UserListInterface
{
public:
    UserList* CreateUserList(Object* owner) override { return new (std::nothrow) UserList(owner); }
    void DestroyUserList(UserList* list) override { delete list; }
    void SendMessage(UserList* list, const ScriptMessageID& message) override
    {
        if (list != nullptr)
            list->SendMessage(message);
    }
    void LinkBoth(UserList* a, UserList* b) override
    {
        if (a != nullptr && b != nullptr)
            UserList::LinkBoth(*a, *b);
    }
    void Clear(UserList* list) override
    {
        if (list != nullptr)
            list->Clear();
    }
};

constinit BundlesUserLists s_UserLists;
} // namespace

void InstallUserLists()
{
    UserListSeam().Install(&s_UserLists);
}
