/*
 * Connects the animation code's user-list interface to BackLinkedList: InstallUserLists hands over
 * one shared, stateless adapter, whose calls forward to the list functions.
 */
#include "Runtime/Bundles/AnimationAssets/UserListInstall.h"

#include <new>

#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Bundles/AnimationAssets/BackLinkedList.h"

namespace
{
// The animation assets' user lists are this area's back-linked lists.
class BundlesUserLists final : public UserListInterface
{
public:
    // Gives null when memory runs out, so the calls below that dereference a list test it first.
    BackLinkedList* CreateUserList(Object* owner) override { return new (std::nothrow) BackLinkedList(owner); }
    void DestroyUserList(BackLinkedList* list) override { delete list; }
    void SendMessage(BackLinkedList* list, const ScriptMessageID& message) override
    {
        if (list != nullptr)
            BackLinkedList::NotifyLinked(*list, message);
    }
    void LinkBoth(BackLinkedList* a, BackLinkedList* b) override
    {
        if (a != nullptr && b != nullptr)
            BackLinkedList::LinkList(*a, *b);
    }
    void Clear(BackLinkedList* list) override
    {
        if (list != nullptr)
            BackLinkedList::Clear(*list);
    }
};

// Constant initialization makes the adapter ready before any dynamic initializer could call
// InstallUserLists.
constinit BundlesUserLists s_UserLists;
} // namespace

void InstallUserLists()
{
    UserListSeam().Install(&s_UserLists);
}
