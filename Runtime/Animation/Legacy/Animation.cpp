/*
 * Registers the legacy animation component with its module's start and cleanup callbacks, and
 * defines its serialized layout. One Transfer template serves reading, writing and reference
 * remapping, so the order of its calls is the order of the stored fields.
 */
#include "Runtime/Animation/Legacy/Animation.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Legacy/LegacyAnimationUpdate.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Animation::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{111, "Animation"};
    info.initCallback = &InitializeLegacyAnimationModule;
    info.cleanupCallback = &CleanupLegacyAnimationModule;
    RegisterObjectClass<Animation>(registry, info);
}

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    // The fields after the two clip references hold no object references, so a remapping pass can
    // stop here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    // Version 2 data stored a bool for culling: true becomes renderer-based culling, false always
    // animates.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersion(2))
        {
            bool animateOnlyIfVisible = false;
            transfer.Transfer(animateOnlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = animateOnlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Pads after the two bools so that the following 32-bit field starts aligned.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // The two older renderer-based culling types read as the one kept.
    if constexpr (TransferFunction::IsReading())
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Animation)
