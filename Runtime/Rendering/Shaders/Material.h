#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;
class Shader;

// A shader with its property values. Registered as "Material", 21; its data and behaviour come with
// its subsystem.
// STAND-IN: Material: no properties, serialized data or binding; only a shader reference set in code
class Material : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Material, NamedObject)

    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    // The shader, null when unset or destroyed.
    Shader* GetShader() const;
    void SetShader(Shader* shader);

private:
    int32_t m_ShaderID = 0;
};
