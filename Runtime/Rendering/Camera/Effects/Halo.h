#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A soft glow around its game object, drawn by every camera that sees its
// layer. Registered as "Halo", 122.
class Halo : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Writes the entry from the transform and the fields.
    void UpdateEntry();
    void OnTransformChanged();

    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    // 0 while not registered.
    int32_t GetHandle() const { return m_Handle; }

    static void RegisterClass(TypeRegistry& registry);

private:
    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};
