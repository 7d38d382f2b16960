#pragma once

// The stored fields of a ParticleSystemRenderer without its Renderer base,
// read and written by the same template the component uses.

#include "Runtime/Particles/Rendering/ParticleRendererFieldsTransfer.h"

struct FuzzParticleRendererRecord
{
    ParticleRendererSettings settings;
    PPtr<Mesh> meshes[4];

    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferParticleRendererFields(settings, meshes, transfer);
    }
};
