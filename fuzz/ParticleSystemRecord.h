#pragma once

// The stored fields of a ParticleSystem without its component base, read
// and written by the same template the component uses.

#include "Runtime/Particles/System/ParticleSystemFieldsTransfer.h"

struct FuzzParticleSystemRecord
{
    ParticleSystemSettings settings;
    ParticleSystemModules modules;
    CustomDataModule customData;

    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        TransferParticleSystemFields(settings, modules, customData, transfer);
    }
};
