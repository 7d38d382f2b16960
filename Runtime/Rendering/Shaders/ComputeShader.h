#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A compute shader asset. Registered as "ComputeShader", 72; its data and behaviour come with
// its subsystem.
// STAND-IN: ComputeShader: no kernels or programs; registered class only
class ComputeShader : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)

    ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
