/*
 * Passes a particle system's settings, modules and custom data through one transfer function, so
 * reading, writing and reference remapping share a single field order.
 * TransferParticleSystemFields runs the settings first, then the modules in table order, then the
 * custom data, and finishes with a conversion that needs the modules already read. Old layouts are
 * chosen by the stored version, which is consulted for type-tree reads alone; other transfers use
 * the current layout. The names and order of the calls are part of the stored format.
 */
#pragma once

// The body of TransferParticleSystemFields (see ParticleSystemSettings.h),
// included by the files that instantiate it.
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"

namespace ParticleSystemTransferDetail
{
template <class TransferFunction> bool IsStoredVersionAtMost(TransferFunction& transfer, int version)
{
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        return transfer.IsVersionAtMost(version);
    (void)transfer;
    (void)version;
    return false;
}

template <class TransferFunction> void TransferSettings(ParticleSystemSettings& settings, TransferFunction& transfer)
{
    // Remapping concerns object references, and the custom space is the one settings field visited
    // for it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(settings.customSimulationSpace, "moveWithCustomTransform");
        return;
    }
    transfer.Transfer(settings.lengthInSec, "lengthInSec");
    transfer.Transfer(settings.simulationSpeed, "simulationSpeed");
    transfer.Transfer(settings.looping, "looping");
    transfer.Transfer(settings.prewarm, "prewarm");
    transfer.Transfer(settings.playOnAwake, "playOnAwake");
    transfer.Transfer(settings.autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    // Version 1 stored the start delay as a plain float and had no scaling mode.
    const bool versionOne = IsStoredVersionAtMost(transfer, 1);
    if (versionOne)
    {
        float delay = settings.startDelay.scalar;
        transfer.Transfer(delay, "startDelay");
        SetCurveConstant(settings.startDelay, delay);
    }
    else
    {
        transfer.Transfer(settings.startDelay, "startDelay");
    }
    transfer.Align();
    // Up to version 4 the simulation space was a bool: true moves with the transform.
    if (IsStoredVersionAtMost(transfer, 4))
    {
        // The old bool and the newer value share one stored name, so the version test decides how
        // it is read. false maps to world space.
        bool moveWithTransform = settings.simulationSpace == kSimulationSpaceLocal;
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        settings.simulationSpace = moveWithTransform ? kSimulationSpaceLocal : kSimulationSpaceWorld;
    }
    else
    {
        transfer.Transfer(settings.simulationSpace, "moveWithTransform");
    }
    transfer.Align();
    transfer.Transfer(settings.customSimulationSpace, "moveWithCustomTransform");
    if (versionOne)
        settings.scalingMode = kScalingModeShape;
    else
        transfer.Transfer(settings.scalingMode, "scalingMode");
    // Stored as signed with the same bits: 4294967295 travels as -1 and comes back unchanged.
    int32_t seed = int32_t(settings.randomSeed);
    transfer.Transfer(seed, "randomSeed");
    settings.randomSeed = uint32_t(seed);
    // Up to version 3 a zero seed meant a new seed at every restart.
    if (IsStoredVersionAtMost(transfer, 3))
        settings.autoRandomSeed = seed == 0;
}

template <class Module, class TransferFunction> void TransferModule(Module& module, TransferFunction& transfer)
{
    transfer.Transfer(module, Module::GetTypeString());
    // The check follows the transfer in both directions, so it runs after a write as well as after
    // a read.
    if constexpr (kModuleHasConsistencyCheck<Module>)
        module.CheckConsistency();
}
} // namespace ParticleSystemTransferDetail

template <class TransferFunction>
void TransferParticleSystemFields(ParticleSystemSettings& settings, ParticleSystemModules& modules,
                                  CustomDataModule& customData, TransferFunction& transfer)
{
    using namespace ParticleSystemTransferDetail;
    const bool versionOne = IsStoredVersionAtMost(transfer, 1);
    TransferSettings(settings, transfer);
    settings.CheckConsistency();
#define PARTICLE_MODULE_TRANSFER(Name, ...) TransferModule(modules.Name##_, transfer);
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_TRANSFER)
#undef PARTICLE_MODULE_TRANSFER
    TransferModule(customData, transfer);
    // Version 1 kept the inherited velocity in the main module.
    if (versionOne && modules.InitialModule_.inheritVelocity > 0.0f)
    {
        modules.InheritVelocityModule_.enabled = true;
        SetCurveConstant(modules.InheritVelocityModule_.m_Curve, modules.InitialModule_.inheritVelocity);
    }
}
