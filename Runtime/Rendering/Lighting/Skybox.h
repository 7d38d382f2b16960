#pragma once

#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Material;
class TypeRegistry;

// A camera's own sky: while enabled, with a material that resolves, the
// camera draws this material instead of the scene's skybox. Registered as
// "Skybox", 45; serialized as the Behaviour fields then m_CustomSkybox.
class Skybox : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    static void RegisterClass(TypeRegistry& registry);

private:
    PPtr<Material> m_CustomSkybox;
};

// Draws the sky with the material for the camera, at infinity around it:
// face by face for a material of exactly six unlit passes, else as the sky
// sphere with its "ALWAYS", "VERTEX" and "FORWARDBASE" passes. False when
// nothing was drawn. The camera's target and viewport must be set.
bool DrawSkybox(Material* material, Camera& camera);
// Draws the sky with the material around the origin at the device's view
// and projection: a six-sided material only its given pass on its cube face
// (every face for -1), any other as the sky sphere. False when nothing was drawn.
bool DrawSkyboxAtOrigin(Material* material, int pass);
// The passes of the material's active subshader (0 without a shader).
int GetSkyboxPassCount(Material* material);
// Deletes the cube and sphere buffers (built again on next use).
void ReleaseSkyboxBuffers();
// The sky sphere's vertices (position, then texture coordinate = position), for tests.
void BuildSkySphere(std::vector<float>& positions);
// Reflection-probe captures mark their span: the sky then gets no sun colour.
void BeginReflectionProbeCapture();
void EndReflectionProbeCapture();
