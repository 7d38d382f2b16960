// The stored form of a ParticleSystem: the component base, the main
// settings, then the 22 modules in the fixed order, each node named after
// its type and followed by the module's consistency pass.
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Particles/System/ParticleSystem.h"

namespace
{
// The settings as one stored group, with the conversions of older versions.
template <class TransferFunction> void TransferSettings(ParticleSystemSettings& settings, TransferFunction& transfer)
{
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
    bool oldLayout = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        oldLayout = transfer.IsVersionAtMost(1);
    if (oldLayout)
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
    bool boolSpace = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        boolSpace = transfer.IsVersionAtMost(4);
    if (boolSpace)
    {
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
    if (oldLayout)
        settings.scalingMode = kScalingModeShape;
    else
        transfer.Transfer(settings.scalingMode, "scalingMode");
    int32_t seed = int32_t(settings.randomSeed);
    transfer.Transfer(seed, "randomSeed");
    settings.randomSeed = uint32_t(seed);
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(3))
            settings.autoRandomSeed = seed == 0;
}

template <class Module, class TransferFunction> void TransferModule(Module& module, TransferFunction& transfer)
{
    transfer.Transfer(module, Module::GetTypeString());
    if constexpr (kModuleHasConsistencyCheck<Module>)
        module.CheckConsistency();
}
} // namespace

template <class TransferFunction> void ParticleSystem::TransferModules(TransferFunction& transfer)
{
#define PARTICLE_MODULE_TRANSFER(Name) TransferModule(m_Modules->Name##_, transfer);
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_TRANSFER)
#undef PARTICLE_MODULE_TRANSFER
    TransferModule(*m_CustomDataModule, transfer);
}

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    const int32_t scalingModeBefore = m_Settings.scalingMode;
    bool versionOne = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        versionOne = transfer.IsVersionAtMost(1);
    TransferSettings(m_Settings, transfer);
    m_Settings.CheckConsistency();
    TransferModules(transfer);
    if (versionOne && m_Modules->InitialModule_.inheritVelocity > 0.0f)
    {
        InheritVelocityModule& inherit = m_Modules->InheritVelocityModule_;
        inherit.enabled = true;
        SetCurveConstant(inherit.m_Curve, m_Modules->InitialModule_.inheritVelocity);
    }
    if constexpr (TransferFunction::IsReading())
    {
        m_State.supportsProcedural = DetermineSupportsProcedural();
        m_State.proceduralInvalid = true;
        if (m_Settings.scalingMode != scalingModeBefore)
            m_State.sendTransformChanged = true;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
