#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Legacy/LegacyParticleFields.h"
#include "Runtime/Particles/Values/ParticleRandom.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Mesh;
class TypeRegistry;
class RenderNodeQueue;

// The legacy particle components: an emitter (ellipsoid or mesh) owns its
// particles and steps them once per frame, handing them to the animator and
// the world collider of its game object; the particle renderer draws them.

// One particle of a legacy emitter.
struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds of life left
    float startEnergy;
    ColorRGBA32 color;
};

// The script's particle record: degrees and float colours.
struct LegacyScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    float color[4];
};
static_assert(sizeof(LegacyScriptParticle) == 60, "the script's legacy Particle is 15 floats");

using LegacyParticleArray = std::vector<LegacyParticle>;

// What the emitter refreshes each step for its animator, collider and renderer.
struct LegacyParticleInfo
{
    MinMaxAABB aabb;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

constexpr int kMaxLegacyParticles = 16250;

// Radians and degrees as the legacy records convert them.
float LegacyRadiansToDegrees(float radians);
float LegacyDegreesToRadians(float degrees);
// Clamped to 0..1, times 255, plus 0.5, truncated.
uint8_t LegacyFloatToByte(float value);
// The time manager's delta time (0 without one): the start energy's time offset.
float GetLegacyFrameDeltaTime();

// The abstract emitter ("ParticleEmitter", 88).
class ParticleEmitter : public Component, public LegacyEmitterFields
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    // One step (the frame's, or a script's Simulate).
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    void Emit(int count, float invDeltaTime);
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    void PrepareEmission(Vector3f& outVelocity, Matrix3x3f& outRotation, float invDeltaTime);
    void ResetEmitterPosition();
    // False (and an error) outside the array.
    bool ReadParticles(LegacyScriptParticle* out, int first, int count) const;
    void WriteParticles(const LegacyScriptParticle* in, int count);
    void ClearParticles();
    void SetEmit(bool emit);
    void UpdateManagerState(bool active);
    static void RemoveParticle(LegacyParticleArray& particles, size_t index);

    // Gives particles [firstIndex, end) their start values.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                int firstIndex) = 0;

    LegacyParticleArray& GetParticles() { return m_Particles; }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    LegacyParticleInfo& GetInfo() { return m_Info; }
    const LegacyParticleInfo& GetInfo() const { return m_Info; }
    bool GetEmit() const { return m_Emit; }
    bool IsInEmitterList() const { return m_ListNext != nullptr; }

protected:
    // The common start values before the shape offset (steps 1 and 3 to 5)
    // and after it (7 to 10, 12, 13) with the class's generator.
    void StartEnergy(LegacyParticle& p, XorShift128& random, float timeOffset) const;
    void StartPosition(LegacyParticle& p, XorShift128& random, const Vector3f& velocity, float timeOffset) const;
    void StartMotion(LegacyParticle& p, XorShift128& random, const Vector3f& baseVelocity,
                     const Matrix3x3f& rotation) const;
    void StartLook(LegacyParticle& p, XorShift128& random) const;
    bool IsActiveInHierarchy() const;

    Vector3f m_CurrentPosition{0, 0, 0};
    Vector3f m_PreviousPosition{0, 0, 0};
    LegacyParticleArray m_Particles;
    LegacyParticleInfo m_Info;
    float m_EmissionFraction = 0.0f;
    bool m_FirstFrame = true;

private:
    friend struct LegacyEmitterList;
    ParticleEmitter* m_ListNext = nullptr;
    ParticleEmitter* m_ListPrevious = nullptr;
};

// "EllipsoidParticleEmitter" (15).
class EllipsoidParticleEmitter : public ParticleEmitter, public EllipsoidEmitterFields
{
    SORVI_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;
    void SetupParticle(LegacyParticle& p, const Vector3f& velocity, const Matrix3x3f& rotation, float timeOffset);
};

// "MeshParticleEmitter" (87).
class MeshParticleEmitter : public ParticleEmitter, public MeshEmitterFields
{
    SORVI_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
    void Reset() override;
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;
    // The sibling MeshFilter's mesh becomes the emitter's.
    void OnMeshFilterChanged();
    static void InitializeClass();

    // The next vertex of systematic emission (not stored).
    int systematicIndex = 0;

private:
    struct Placement;
    void SetupAt(LegacyParticle& p, const Placement& at, const Vector3f& v, const Vector3f& n);
};

// "ParticleAnimator" (12).
class ParticleAnimator : public Component, public LegacyAnimatorFields
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);

    void UpdateAnimator(LegacyParticleArray& particles, LegacyParticleInfo& info, float deltaTime);
    void AnimateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float deltaTime);
    bool ShouldAutoDestruct(const LegacyParticleInfo& info) const;
    void GetColorAnimation(ColorRGBA* out) const;
    void SetColorAnimation(const ColorRGBA* colors);
    bool GetAutodestruct() const { return autodestructState != 0; }
    void SetAutodestruct(bool value) { autodestructState = value ? 1 : 0; }
};

// "WorldParticleCollider" (76).
class WorldParticleCollider : public Component, public LegacyColliderFields
{
    SORVI_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void Reset() override;
    void UpdateParticleCollider(LegacyParticleArray& particles, LegacyParticleInfo& info, float deltaTime);
};

enum ParticleRenderMode
{
    kLegacyBillboard = 0,
    kLegacyScreenStretched = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretched = 3,
    kLegacyHorizontalBillboard = 4,
    kLegacyVerticalBillboard = 5,
};

// The snapshot a legacy particle node draws from.
struct LegacyParticleDrawData
{
    Matrix4x4f localToWorld;
    Matrix4x4f worldToCamera;
    Vector3f cameraVelocity;
    Quaternionf cameraRotation;
    float maxSizePerDepth = 0.0f;
    float maxSizeConstant = 0.0f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    int renderMode = 0;
    int uvFrameCount = 0;
    bool useWorldSpace = true;
    int particleCount = 0;
    LegacyParticle* particles = nullptr;
    int uvTileCount = 0;
    Rectf* uvTiles = nullptr;
};

// The 36-byte vertex of a legacy particle quad.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(LegacyParticleVertex) == 36);

// "ParticleRenderer" (26), renderer kind 4.
class ParticleRenderer : public Renderer, public LegacyRendererFields
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    static constexpr int kRendererKind = 4;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

    void UpdateUVTiles();
    void SetUVTiles(const Rectf* rectangles, int count);
    void SetXTile(int value);
    void SetYTile(int value);
    void SetCycles(float value) { cycles = value < 0.0f ? 0.0f : value; }
    const std::vector<Rectf>& GetUVTiles() const { return m_UVTiles; }
    void ExtendBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& box) const;

    // Writes snapshot.particleCount × 4 vertices and returns their count
    // (none for an unknown mode).
    static int GenerateParticleQuads(LegacyParticleVertex* vertices, const LegacyParticleDrawData& snapshot,
                                     const LegacyParticle* particles, const Rectf* rectangles);
    // Fills the snapshot's camera terms (everything but the copies).
    void FillDrawData(LegacyParticleDrawData& data, const ParticleEmitter& emitter, const Matrix4x4f& worldToCamera,
                      const Quaternionf& cameraRotation, const Vector3f& cameraVelocity, bool orthographic,
                      float farPlaneWidth, float farClip) const;

protected:
    AABB ComputeLocalAABB() const override;

private:
    std::vector<Rectf> m_UVTiles;
};

// Registers the six classes in the module's order: ParticleAnimator,
// EllipsoidParticleEmitter, ParticleRenderer, WorldParticleCollider,
// MeshParticleEmitter, ParticleEmitter.
void RegisterLegacyParticleClasses(TypeRegistry& registry);

// The module's registration: its classes, the legacy particle update in the
// callback list the scene-load integration runs (list 9), the generators'
// re-seeding after a scene load (list 0) and the script bindings.
void RegisterLegacyParticlesModule(TypeRegistry& registry);

// The legacy step of the frame: while play mode is active and the time manager's
// delta time is at least 0.0001 seconds, steps every listed emitter with it.
// Without a time manager nothing is stepped.
void UpdateLegacyParticleEmitters();
// The frame's step of the emitters, from the area's registration.
void InstallLegacyParticlePlayerLoopPhase();
void UpdateLegacyParticleEmitters(float deltaTime);

// The listed emitters in stepping order.
std::vector<ParticleEmitter*> GetLegacyParticleEmitters();
// The class generators (emitter 5, ellipsoid 3, mesh 4, animator 2) and their re-seeding.
XorShift128& GetLegacyEmitterRandom();
XorShift128& GetLegacyEllipsoidRandom();
XorShift128& GetLegacyMeshRandom();
XorShift128& GetLegacyAnimatorRandom();
void ReseedLegacyParticleRandoms();
void StretchedQuadSideVector(const Vector3f& head, const Vector3f& direction, float& outX, float& outY);
