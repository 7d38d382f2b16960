#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

class TypeRegistry;

// A volume that limits occlusion baking; the player only stores its box.
// Registered as "OcclusionArea", 192.
class OcclusionArea : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 2;

    OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void Reset() override;

    Vector3f m_Size{1, 1, 1};
    Vector3f m_Center{0, 0, 0};
    bool m_IsViewVolume = true;

    static void RegisterClass(TypeRegistry& registry);
};
