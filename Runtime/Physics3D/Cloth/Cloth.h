#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/SkinnedClothInterface.h"

class CapsuleCollider;
class Mesh;
class PxCloth;
class SkinnedMeshRenderer;
class SphereCollider;
class Transform;
class TypeRegistry;

// Per particle: how far it may leave its skinned position, and how far
// behind the surface its collision sphere sits. The largest float means
// unconstrained; a maxDistance of 0 or below fixes the particle.
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

// A lone sphere (second empty) or a tapered capsule between two spheres.
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The renderer's handle on a cloth: the record skinned renderers carry, with
// the component behind it.
struct ClothLink : ClothRecord
{
    class Cloth* cloth = nullptr;
};

// Simulates the mesh of the SkinnedMeshRenderer on its game object as a
// cloth of the kit ("Cloth", 183): its welded vertices are particles tied to
// their skinned positions, pushed by sphere and capsule colliders; the
// simulated positions and normals replace the skinned ones.
class Cloth : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Cloth, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    // The renderer let go of the cloth (it is deactivated or destroyed).
    void ClearRendererLink();

    // Builds the kit cloth from the renderer's mesh (or re-adds an existing one).
    void Create();
    // Releases the kit cloth and its fabric.
    void Release();
    // True (after creating the cloth again) when the renderer's mesh or its
    // vertex count changed.
    bool CheckMeshChanged(SkinnedMeshRenderer& renderer);
    void SetupColliders();
    void UpdateColliderSpheres();

    // Settings: clamped with a message where out of range.
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetCollisionMassScale(float value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseContinuousCollision(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetUseVirtualParticles(bool value);
    float GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSolverFrequency(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    const TransferVector<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    // The length must be the particle count; otherwise an error and no change.
    void SetCoefficients(const ClothConstrainCoefficients* values, size_t count);
    // Authoring: stores the array as loading would, without the particle-count
    // check; the next creation keeps it when its length matches the particles.
    void SetStoredCoefficients(const ClothConstrainCoefficients* values, size_t count)
    {
        m_Coefficients.assign(values, values + count);
    }
    const TransferVector<PPtr<CapsuleCollider>>& GetCapsuleColliders() const { return m_CapsuleColliders; }
    void SetCapsuleColliders(const std::vector<PPtr<CapsuleCollider>>* colliders);
    const TransferVector<ClothSphereColliderPair>& GetSphereColliders() const { return m_SphereColliders; }
    void SetSphereColliders(const std::vector<ClothSphereColliderPair>* colliders);

    // Fades the simulation in or out over interpolationTime seconds;
    // enabling enables a disabled component first.
    void SetEnabledFading(bool enabled, float interpolationTime);
    // Teleports: no inertia from the root's motion since the last frame.
    void ClearTransformMotion();

    // Particle positions and normals (cloth local space; empty before creation).
    const DynamicArray<Vector3f>& GetVertices() const { return m_ParticlePositions; }
    const DynamicArray<Vector3f>& GetNormals() const { return m_ParticleNormals; }
    float GetFade() const { return m_Fade; }
    PxCloth* GetKitCloth() const { return m_KitCloth; }
    const AABB& GetBounds() const { return m_Link.bounds; }
    SkinnedMeshRenderer* GetRenderer() const { return m_Renderer; }
    ClothLink& GetLink() { return m_Link; }

    // Moves the fade value towards its target by deltaTime / fade time (at
    // once with fade time 0); faded out completely, the component disables itself.
    void UpdateFade(float deltaTime);

    // From the renderer's skinning (the cloth job): target pose, reset,
    // motion and separation constraints; the output pointers are remembered.
    void OnSkinned(uint8_t* positions, uint8_t* normals, uint32_t vertexCount, uint32_t stride);
    // The simulated (and faded) particles into the remembered output.
    void WriteBack();

private:
    void ApplySettings();
    void ApplyStretching();
    void ApplyTethers();
    void ApplyVirtualParticles();
    void UpdatePause();
    bool CreateKitCloth();
    void ComputeParticleNormals();
    Transform* GetClothRoot() const;
    void StoreWorldBounds();

    // Serialized.
    float m_StretchingStiffness;
    float m_BendingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    float m_SolverFrequency;
    float m_SleepThreshold;
    TransferVector<ClothConstrainCoefficients> m_Coefficients;
    TransferVector<PPtr<CapsuleCollider>> m_CapsuleColliders;
    TransferVector<ClothSphereColliderPair> m_SphereColliders;

    // Runtime.
    BehaviourListNode m_UpdateNode;
    ClothLink m_Link;
    PxCloth* m_KitCloth = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    int32_t m_RendererInstanceID = 0;
    Mesh* m_Mesh = nullptr;
    uint32_t m_ParticleCount = 0;
    uint32_t m_VertexCount = 0;
    DynamicArray<uint16_t> m_VertexToParticle;
    DynamicArray<uint16_t> m_Triangles;
    DynamicArray<Vector3f> m_ParticlePositions;
    DynamicArray<Vector3f> m_ParticleNormals;
    uint8_t* m_OutPositions = nullptr;
    uint8_t* m_OutNormals = nullptr;
    uint32_t m_OutStride = 0;
    uint32_t m_OutCount = 0;
    float m_Fade = 1, m_FadeTarget = 1, m_FadeTime = 0;
    int m_PauseCount = 0;
    bool m_Paused = false;
    bool m_Dirty = false;
    bool m_Reset = true;
    bool m_HasFixedParticles = false;
    Vector3f m_PreviousRootPosition;
    std::vector<const SphereCollider*> m_SphereList;
    std::vector<const CapsuleCollider*> m_CapsuleList;
    std::vector<std::pair<uint32_t, uint32_t>> m_CapsulePairs;
};
