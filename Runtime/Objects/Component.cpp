/*
 * Ties a component to its game object: name, transform and messages are forwarded to the owner,
 * with fallbacks while there is none. Transfer carries the owner as an object reference, which is
 * resolved back to a pointer after a read or a reading remap. Transfers with the skip option leave
 * the owner alone.
 */
#include "Runtime/Objects/Component.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
constexpr TransferMetaFlags kGameObjectReferenceMetaFlags = 0x41;
}

Object* ResolveTransferredReference(int32_t instanceID, uint32_t transferFlags)
{
    // Id 0 stands for no object and needs no lookup. For other ids the transfer's loading-thread
    // flag decides which resolver is used.
    if (instanceID == 0)
        return nullptr;
    if (transferFlags & kTransferOptionLoadingThread)
        return ResolveInstanceID(instanceID, true);
    return ResolvePPtr(instanceID);
}

Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

Component::~Component() = default;

const char* Component::GetName() const
{
    // Without an owner the type name is returned, so callers such as the clone renaming get a name
    // in either case.
    return m_GameObject ? m_GameObject->GetName() : GetTypeName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool enabled)
{
    (void)enabled;
    String message("Component of class '");
    message += GetType()->className;
    message += "' does not support SetEnabled calls. Do not call SetEnabled on this class.";
    WarningStringObject(message, this);
}

Transform* Component::GetTransform() const
{
    return m_GameObject ? m_GameObject->GetTransform() : nullptr;
}

void Component::SendMessage(const ScriptMessageID& message, MessagePayload data)
{
    if (m_GameObject)
        m_GameObject->SendMessage(message, data);
}

void Component::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{2, "Component"};
    info.facts.awakeBucket = kAwakeBucketComponents;
    info.namespaceName = "Sorvi";
    RegisterObjectClass<Component>(registry, info);
}

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // CloneObject.cpp writes and remaps with this option, after it has set the copy's owner itself
    // through SetGameObjectInternal. Going on would overwrite that owner or store a needless
    // reference.
    if (transfer.HasOption(kTransferOptionSkipHierarchyReferences))
        return;
    // The raw pointer is wrapped in a temporary reference, so a transfer changes only this local.
    // m_GameObject has to be assigned from it afterwards.
    PPtr<GameObject> reference(m_GameObject);
    transfer.Transfer(reference, "m_GameObject", kGameObjectReferenceMetaFlags);
    if constexpr (TransferFunction::IsReading())
        m_GameObject =
            ObjectCast<GameObject>(ResolveTransferredReference(reference.GetInstanceID(), transfer.GetFlags()));
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap can also merely visit references, in which case the owner stays untouched.
        // ObjectCast leaves the owner null when the id resolves to something other than a game
        // object.
        if (transfer.IsReadingPPtr())
            m_GameObject =
                ObjectCast<GameObject>(ResolveTransferredReference(reference.GetInstanceID(), transfer.GetFlags()));
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Component)
