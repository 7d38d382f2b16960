/*
 * Keeps the stack of accumulated meta flags and passes the top of it, with each pointer's instance
 * id, to the functor.
 */
#include "Runtime/Persistence/Serialize/RemapTransfer.h"

RemapTransfer::RemapTransfer(GenerateIDFunctor& functor, uint32_t flags, bool readPPtrs)
    : TransferBase(flags), m_Functor(functor), m_ReadPPtrs(readPPtrs)
{
}

void RemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    if (m_Depth == kMaxDepth)
    {
        ++m_Overflow; // deeper nesting keeps the innermost flags
        return;
    }
    m_MetaFlags[m_Depth + 1] = m_MetaFlags[m_Depth] | flags;
    ++m_Depth;
}

void RemapTransfer::PopMetaFlag()
{
    // Pushes beyond the depth limit stored nothing, so their pops are counted off first; otherwise
    // outer flags would return too early.
    if (m_Overflow > 0)
        --m_Overflow;
    else if (m_Depth > 0)
        --m_Depth;
}

void RemapTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    const int32_t remapped = m_Functor.GenerateInstanceID(instanceID, GetMetaFlags() | metaFlags);
    if (m_ReadPPtrs)
        instanceID = remapped;
}
