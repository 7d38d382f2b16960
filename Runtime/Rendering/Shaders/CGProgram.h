#pragma once

#include "Runtime/Objects/TextAsset.h"

class TypeRegistry;

// The source text of a shader program. Registered as "CGProgram", 109; its data and behaviour come with
// its subsystem.
// STAND-IN: CGProgram: no program source handling; registered class only
class CGProgram : public TextAsset
{
    SORVI_DECLARE_OBJECT_CLASS(CGProgram, TextAsset)

    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
