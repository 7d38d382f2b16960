/*
 * Makes an asset's user list on first need and sends, clears and destroys through the same seam.
 */
#include "Runtime/Animation/Clips/UserListSeam.h"

SORVI_DEFINE_SEAM(UserListSeam, UserListInterface, NullUserListInterface, Animation, kRequired)

AssetUserList::~AssetUserList()
{
    // An asset that never obtained a list skips the seam here.
    if (m_List != nullptr)
        UserListSeam()->DestroyUserList(m_List);
}

BackLinkedList* AssetUserList::Get()
{
    // A null result is not remembered as final, so the next call asks again.
    if (m_List == nullptr)
        m_List = UserListSeam()->CreateUserList(m_Owner);
    return m_List;
}

void AssetUserList::Send(const ScriptMessageID& message)
{
    // Sending may itself create the list; without one the message is dropped.
    if (BackLinkedList* list = Get())
        UserListSeam()->SendMessage(list, message);
}

void AssetUserList::Clear()
{
    if (m_List != nullptr)
        UserListSeam()->Clear(m_List);
}
