#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/TextAsset.h"

class TypeRegistry;

// A legacy shader program text asset, registered as "CGProgram", 109: the
// text asset's transfers and operations serve; its two strings are never
// serialized.
class CGProgram : public TextAsset
{
    SORVI_DECLARE_OBJECT_CLASS(CGProgram, TextAsset)

public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    String programName;
    String programSource;
};
