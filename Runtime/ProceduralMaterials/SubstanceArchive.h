#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The packed procedural graphs of procedural materials. Registered as "SubstanceArchive", 184; its data
// and behaviour come with its subsystem.
// STAND-IN: SubstanceArchive: no packed graphs or linking; registered class only
class SubstanceArchive : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)

    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
