#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A shader with its property values. Registered as "Material", 21; its data and behaviour come with
// its subsystem.
// STAND-IN: Material: no shader, properties or binding; only the custom render queue
class Material : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Material, NamedObject)

    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    // The custom render queue when set (0 or more), else the shader's; a
    // material without a shader takes the default shader's queue 2000.
    int GetRenderQueue() const { return m_CustomRenderQueue >= 0 ? m_CustomRenderQueue : 2000; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

private:
    int m_CustomRenderQueue = -1;
};
