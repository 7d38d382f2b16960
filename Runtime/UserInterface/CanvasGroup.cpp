/*
 * Stores a group's alpha and flags and sends a message through its hierarchy when they change. The
 * setters and the two transform handlers go through NotifyChanged, which stops when the group is
 * disabled, and then BroadcastChange, which stops when the game object is missing or inactive.
 * Loading calls BroadcastChange directly, past the enabled check. InitializeClass hooks the
 * transform handlers up through the class info filled in by RegisterClass.
 */
#include "Runtime/UserInterface/CanvasGroup.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

namespace
{
// The cast is unchecked and relies on InitializeClass registering this handler for the CanvasGroup
// type alone.
void OnGroupTransformMoved(Object* receiver, int, MessagePayload&)
{
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}
} // namespace

void CanvasGroup::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<CanvasGroup>(), kOnTransformParentChanged, &OnGroupTransformMoved, nullptr);
    table.SetMessageHandler(TypeOf<CanvasGroup>(), kOnTransformChildrenChanged, &OnGroupTransformMoved, nullptr);
}

void CanvasGroup::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{225, "CanvasGroup"};
    info.namespaceName = "UI";
    info.initCallback = &CanvasGroup::InitializeClass;
    RegisterObjectClass<CanvasGroup>(registry, info);
}

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields are written and read in this order, so reordering them or moving the alignment
    // changes the layout of serialized data.
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

void CanvasGroup::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Only both bits together suppress the message: a mode of 0x5 returns here, while 0x1 or 0x4
    // alone still broadcasts.
    if ((awakeMode & 0x1) && (awakeMode & 0x4))
        return;
    BroadcastChange();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Written straight to the field, so a correction made here announces nothing by itself.
    if (m_Alpha < 0.0f)
        m_Alpha = 0.0f;
    else if (m_Alpha > 1.0f)
        m_Alpha = 1.0f;
}

void CanvasGroup::BroadcastChange()
{
    GameObject* go = GetGameObject();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (Transform* transform = go->GetTransform())
        transform->SendMessageToHierarchy(kOnCanvasGroupChanged);
}

void CanvasGroup::NotifyChanged()
{
    if (GetEnabled())
        BroadcastChange();
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    // Setting 1.7 stores 1, after which setting 1 returns early above and sends nothing.
    m_Alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    NotifyChanged();
}

// The field is stored before NotifyChanged, so a receiver that reads the group during the message
// sees the new value. Setting the current value again sends nothing.
#define SORVI_CANVAS_GROUP_FLAG_SETTER(Name, Field)                                                                    \
    void CanvasGroup::Set##Name(bool value)                                                                            \
    {                                                                                                                  \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        NotifyChanged();                                                                                               \
    }
SORVI_CANVAS_GROUP_FLAG_SETTER(Interactable, m_Interactable)
SORVI_CANVAS_GROUP_FLAG_SETTER(BlocksRaycasts, m_BlocksRaycasts)
SORVI_CANVAS_GROUP_FLAG_SETTER(IgnoreParentGroups, m_IgnoreParentGroups)
#undef SORVI_CANVAS_GROUP_FLAG_SETTER
