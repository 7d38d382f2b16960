#pragma once

#include "Runtime/Objects/Behaviour.h"

class Camera;
class Material;
class TypeRegistry;

// A camera's own skybox material. Registered as "Skybox", 45; its data and behaviour come with
// its subsystem.
// STAND-IN: Skybox: no material or skybox drawing; registered class only
class Skybox : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Skybox, Behaviour)

    Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};

// Draws the skybox material for the camera; false when nothing was drawn.
// STAND-IN: skybox drawing: no skybox mesh yet; logs once and draws nothing
bool DrawSkyboxForCamera(Camera& camera, Material& material);
