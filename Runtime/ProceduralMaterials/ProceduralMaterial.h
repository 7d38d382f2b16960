#pragma once

#include "Runtime/Rendering/Shaders/Material.h"

class TypeRegistry;

// A material whose textures a procedural graph generates. Registered as "ProceduralMaterial", 185; its data
// and behaviour come with its subsystem.
// STAND-IN: ProceduralMaterial: no graph inputs or texture generation; registered class only
class ProceduralMaterial : public Material
{
    SORVI_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
