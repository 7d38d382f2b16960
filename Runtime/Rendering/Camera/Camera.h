#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A camera. Requires a Transform. Registered as "Camera", 20; its data and behaviour come
// with its subsystem.
// STAND-IN: Camera: no camera data, culling or rendering; registered class only
class Camera : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Camera, Behaviour)

    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};

// The camera of the first game object tagged "MainCamera" whose camera is
// enabled, or null.
Camera* FindMainCamera();
