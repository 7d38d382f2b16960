/*
 * Offers persistent pointers to a callback and keeps the stack of inherited meta flags that goes
 * with them.
 */
#include "Runtime/Foundation/Serialize/RemapTransfer.h"

RemapTransfer::RemapTransfer(uint32_t flags, bool writeBack) : TransferBase(flags), m_WriteBack(writeBack)
{
    (void)m_Reserved;
    m_MetaFlagStack.Reserve(4);
    m_MetaFlagStack.PushBack(0);
}

RemapTransfer::RemapTransfer(GenerateIDFunctor& functor, uint32_t flags, bool writeBack)
    : RemapTransfer(flags, writeBack)
{
    m_Functor = &functor;
}

void RemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    // Inner fields inherit outer flags: pushing 0x4000 inside 0x1000 makes 0x5000 current.
    const TransferMetaFlags combined = flags | m_CurrentMetaFlags;
    if (m_MetaFlagStack.PushBack(combined) == nullptr)
        ++m_UnstoredPushes; // out of memory: the pop that pairs with it keeps the stack
    m_CurrentMetaFlags = combined;
}

void RemapTransfer::PopMetaFlag()
{
    // Unstored pushes are the innermost ones, so they are paired off before any stored entry goes.
    if (m_UnstoredPushes > 0)
        --m_UnstoredPushes;
    else if (m_MetaFlagStack.Size() > 1)
        m_MetaFlagStack.PopBack();
    m_CurrentMetaFlags = m_MetaFlagStack.Empty() ? 0 : m_MetaFlagStack.Back();
}

void RemapTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    if (m_Functor == nullptr)
        return;
    // The callback runs even without write-back, so a walk can just collect ids.
    const int32_t remapped = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
    if (m_WriteBack)
        instanceID = remapped;
}
