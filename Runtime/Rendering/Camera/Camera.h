#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A camera: renders the scene it sees. Requires a Transform. Registered as "Camera", 20; its data and behaviour come
// with its subsystem.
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
