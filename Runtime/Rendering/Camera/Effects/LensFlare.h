#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Lighting/Projector.h"

class Flare;
class TypeRegistry;

// A lens flare at its game object (or, directional, infinitely far away
// opposite its forward axis). Registered as "LensFlare", 123.
class LensFlare : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Writes the component's slot of the flare table.
    void UpdateEntry();
    void OnTransformChanged();

    // The setters write the slot while the component is registered.
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    ColorRGBA GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional);
    // -1 while not registered.
    int32_t GetSlot() const { return m_Slot; }

    static void RegisterClass(TypeRegistry& registry);

private:
    void UpdateEntryIfRegistered();

    PPtr<Flare> m_Flare;
    ColorRGBA m_Color{1, 1, 1, 0};
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    BitField m_IgnoreLayers{6};
    bool m_Directional = false;
    int32_t m_Slot = -1;
};
