#pragma once

// The stored fields of the six legacy particle components without their
// component bases, read and written by the same field blocks the components
// use; the selector's kind picks the component.

#include "Runtime/Particles/Legacy/LegacyParticleFields.h"

struct FuzzLegacyEmitterRecord : LegacyEmitterFields
{
    static const char* GetTypeString() { return "ParticleEmitter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kClassVersion);
        TransferFields(transfer);
    }
};

struct FuzzEllipsoidEmitterRecord : LegacyEmitterFields, EllipsoidEmitterFields
{
    static const char* GetTypeString() { return "EllipsoidParticleEmitter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kClassVersion);
        LegacyEmitterFields::TransferFields(transfer);
        EllipsoidEmitterFields::TransferFields(transfer);
    }
};

struct FuzzMeshEmitterRecord : LegacyEmitterFields, MeshEmitterFields
{
    static const char* GetTypeString() { return "MeshParticleEmitter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kClassVersion);
        LegacyEmitterFields::TransferFields(transfer);
        MeshEmitterFields::TransferFields(transfer);
    }
};

// A component without a class version of its own.
template <class Fields> struct FuzzLegacyRecord : Fields
{
    static const char* GetTypeString() { return "LegacyParticleComponent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Fields::TransferFields(transfer); }
};

struct FuzzLegacyRendererRecord : LegacyRendererFields
{
    static const char* GetTypeString() { return "ParticleRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kClassVersion);
        TransferFields(transfer);
    }
};
