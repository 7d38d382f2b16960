/*
 * Serialises an occlusion area's box and view volume flag, restores their defaults and registers
 * the class.
 */
#include "Runtime/Rendering/OcclusionCulling/OcclusionArea.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"

template <class TransferFunction> void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // The order of these transfers is the stored layout; the alignment after the one-byte flag
    // keeps the data that follows on its boundary.
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
    m_IsViewVolume = true;
}

void OcclusionArea::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionArea>(registry, {192, "OcclusionArea"});
}
