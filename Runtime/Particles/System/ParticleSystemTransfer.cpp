// The stored form of a ParticleSystem: the component base, then its fields.
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemFieldsTransfer.h"

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // Reading overwrites m_Settings in place, so the old mode is kept here for the comparison
    // below.
    const int32_t scalingModeBefore = m_Settings.scalingMode;
    TransferParticleSystemFields(m_Settings, *m_Modules, *m_CustomDataModule, transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Derived from the modules just read, so it has to follow the field transfer.
        m_State.supportsProcedural = DetermineSupportsProcedural();
        m_State.proceduralInvalid = true;
        // FinishUpdate later sends the transform change and clears the flag.
        if (m_Settings.scalingMode != scalingModeBefore)
            m_State.sendTransformChanged = true;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
