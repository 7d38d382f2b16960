#pragma once

#include "Runtime/Objects/Behaviour.h"

class Camera;
class TypeRegistry;

// Lets the camera of its game object show lens flares. Registered as
// "FlareLayer", 124.
class FlareLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;

    static void RegisterClass(TypeRegistry& registry);

private:
    Camera* GetCamera() const;
};
