#pragma once

#include <cstdint>

#include "Runtime/Foundation/ModuleSlots/ClothInterface.h"

class TypeRegistry;

// The cloth module: one cloth scene for every Cloth component, stepped once
// per rendered frame in a job between a start and a finish phase.
class ClothModule final : public ClothInterface
{
public:
    PxClothScene* GetScene() override;
    void SetGravity(const Vector3f& gravity) override;
    void OnSkinned(Cloth& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents, uint32_t vertexCount,
                   uint32_t stride, bool copyBack) override;
    bool CheckMeshChanged(Cloth& cloth, SkinnedMeshRenderer& renderer) override;
    void FinishFrame() override;
    void UpdateColliders(Cloth& cloth) override;
    void Initialize() override;
    void ForgetScene() override;
    void ReleaseScene() override;
    // Module clean-up: the scene and the two phases.
    void Shutdown();
};

ClothModule& GetClothModule();

// The step of a frame: the raw delta time on the first frame (smoothed 0),
// then 0.3 x the last step + 0.7 x the delta time.
float StepClothTime(float smoothed, float deltaTime);
// The cloth scene when there is one (GetScene makes one).
PxClothScene* GetExistingClothScene();
// The start phase's work once the step is taken: collect the cloth
// renderers, bring their cloths up to date and submit the cloth job.
void StartClothFrame();

// The module's initialise and clean-up steps: the cloth interface and the two
// phases.
void InstallClothModule();
void RemoveClothModule();
// What skinned renderers tell the cloths they drive, from the area's
// registration.
void InstallClothSkinning();

// The module's classes and lifecycle steps.
void RegisterClothModule(TypeRegistry& registry);
