#pragma once

#include "Runtime/Landscape/Wind/SpeedTreeWind.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The wind parameters of a tree model: one wind model, owned by value.
// Registered as "SpeedTreeWindAsset", 228. Serialized: the name, then
// "m_Wind". From its first awake until it is destroyed the asset's wind is
// registered with the wind manager (when the wind module runs).
class SpeedTreeWindAsset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    SpeedTreeWindAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~SpeedTreeWindAsset() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

    static void RegisterClass(TypeRegistry& registry);

private:
    SpeedTreeWind m_Wind;
};
