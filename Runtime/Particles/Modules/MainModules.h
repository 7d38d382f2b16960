#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

class Mesh;
class MeshRenderer;
class ParticleBuffer;
class SkinnedMeshRenderer;
struct EmissionState;
struct EmitParams;
struct Particle;
struct ProceduralEmission;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The start values of every new particle (the system's main module). Always
// enabled.
struct InitialModule : ParticleSystemModule
{
    InitialModule();
    void Reset();
    void CheckConsistency();
    // The module's random stream, from the system's seed.
    void ResetSeed(uint32_t seed) { random.SeedFromOne(seed); }
    // Start values a single emission applies instead of the drawn ones.
    void ResetStartOverrides();

    // The world gravity the particles fall with: (0, 0, 0) for a modifier
    // of 0, the physics gravity, or (0, -9.81, 0) without 3D physics.
    Vector3f GetGravity() const;
    // The process-wide flag of the stripped-physics warning; tests put the
    // previous value back.
    static bool ExchangeGravityWarned(bool warned);
    // Starts the particles [first, buffer end) at the emission matrix, at the
    // given cycle time.
    void StartParticles(const ParticleSystemSettings& settings, ParticleBuffer& buffer,
                        const Matrix4x4f& emissionMatrix, size_t first, float emissionTime);
    // Appends the particles of one recorded emission that are still alive
    // at count (whole groups of four), each aged by the record.
    void StartRecordedParticles(const ParticleSystemSettings& settings, ParticleBuffer& buffer,
                                const Matrix4x4f& emissionMatrix, const Vector3f& emitterVelocity,
                                const ProceduralEmission& record, size_t& count);
    // The fields of a script's records its flags leave unset.
    void FillEmitDefaults(const Matrix4x4f& emitterMatrix, const ParticleBuffer& buffer, const EmitParams& params,
                          Particle* records, size_t n);
    // The first pass of every sub-step: gravity, cleared animated velocity
    // and (with rotation modules) cleared spin.
    void UpdateModule(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                      size_t first, size_t end, const float deltaTimes[4], bool resetSpin) const;

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    MinMaxCurve gravityModifier;
    // Stored only by data of version 1 (the inherit velocity of the system
    // before it had a module of its own); 0 otherwise.
    float inheritVelocity = 0.0f;

    void StartGroup(ParticleBuffer& buffer, size_t group, const float times[4], const float sign[4],
                    const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& axis, uint32_t tint);
    static void StartPlacement(ParticleBuffer& buffer, size_t group, const Matrix4x4f& emissionMatrix);

    ParticleRandom random;
    uint32_t startTint = 0xFFFFFFFFu;
    Vector3f startSizeScale{1.0f, 1.0f, 1.0f};
    Vector3f startRotationOffset{0.0f, 0.0f, 0.0f};
    Vector3f startAxisOfRotation{0.0f, 0.0f, 0.0f};

    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferEnabled(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startSizeY, "startSizeY");
        transfer.Transfer(startSizeZ, "startSizeZ");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            if (transfer.IsVersionAtMost(1))
                transfer.Transfer(inheritVelocity, "inheritVelocity");
            if (transfer.IsVersionAtMost(2))
            {
                float gravity = gravityModifier.scalar;
                transfer.Transfer(gravity, "gravityModifier");
                SetCurveConstant(gravityModifier, gravity);
                return;
            }
        }
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

// The emission shapes ("type").
enum ParticleShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeSingleSidedEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeTypeCount = 17
};

// One triangle of the emitting mesh: its area, its corners and the slot of
// its submesh among the submeshes used. Corners keep 32 bits, so meshes with
// 32-bit index data sample the triangles they hold.
struct MeshTriangle
{
    float area;
    uint32_t index[3];
    uint16_t submesh;
};

// Where new particles start and in which direction they leave.
struct ShapeModule : ParticleSystemModule
{
    ShapeModule();
    void Reset();
    // The clamps that need no mesh; the material index is clamped when the
    // mesh source is resolved.
    void CheckConsistency();
    // Lane k of the shape stream from seed + 367·k.
    void ResetSeed(uint32_t seed) { shapeRandom.SeedFromOne(seed); }

    // Places the particles [first, buffer end) on the shape and turns their
    // directions (the 3×3 part of the emission matrix takes the shape into
    // the simulation space); mesh types without mesh data leave them.
    void SampleParticles(const ParticleSystemState& state, ParticleBuffer& buffer, const Matrix4x4f& emissionMatrix,
                         size_t first, bool withAxis);
    // The mesh to sample for the mesh types (the shape's mesh, or the mesh of
    // its renderer) with its triangle table, vertex data and submesh colours;
    // an unusable mesh (a submesh without triangles) leaves all empty.
    void ResolveMeshSource();
    // The used submeshes' colours from the renderer's materials ("_Color",
    // else "_TintColor"); white for a submesh without a material.
    void UpdateMeshColors();
    // Fills the area-sorted table from the mesh; answers the total area.
    float BuildTriangleTable(Mesh& mesh);
    // Before an emission of the mesh types: the mesh source again when it was
    // lost or its renderer went away.
    void PrepareMeshData();
    // Drops what PrepareMeshData took, so the next emission sees the mesh's
    // (and the skin's) current data.
    void ReleaseEmissionReferences();
    void BakeSkinnedVertices(SkinnedMeshRenderer& renderer);
    // The mesh data is no longer valid (the mesh changed or goes away); the
    // next preparation resolves the source again.
    void ClearMeshReference();
    Mesh* GetShapeMesh() const { return shapeMesh; }
    const DynamicArray<MeshTriangle>& GetTriangleTable() const { return triangleTable; }

    // The local box of start positions grown by the start directions times
    // the minimum and the maximum travel, scaled per axis.
    MinMaxAABB GetBounds(const Vector3f& scale, float minimumTravel, float maximumTravel) const;
    // The direction post-processing of one group of four samples.
    void ApplySample(const ParticleSystemState& state, ParticleBuffer& buffer, const Matrix4x4f& emissionMatrix,
                     size_t group, float position[3][4], float direction[3][4], bool randomApplied, bool withAxis);

    int32_t type = 4;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    float arc = 360.0f;
    int32_t placementMode = 0;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    float m_MeshScale = 1.0f;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;

    ParticleRandom shapeRandom;

    // The mesh source of the mesh types (not serialized).
    Mesh* shapeMesh = nullptr;
    DynamicArray<MeshTriangle> triangleTable{kMemParticles};
    float totalArea = 0.0f;
    DynamicArray<ColorRGBA32> submeshColors{kMemParticles};
    DynamicArray<Vector3f> meshPositions{kMemParticles};
    DynamicArray<Vector3f> meshNormals{kMemParticles};
    DynamicArray<ColorRGBA32> meshColors{kMemParticles};
    // Taken for one step or emission and released after it: whether the
    // mesh data is held, and a skinned renderer's posed vertices.
    bool shapeMeshDataHeld = false;
    DynamicArray<Vector3f> bakedPositions{kMemParticles};
    DynamicArray<Vector3f> bakedNormals{kMemParticles};

    // The positions and normals a mesh shape samples: the posed ones while
    // held, else the mesh's own.
    const DynamicArray<Vector3f>& SamplePositions() const
    {
        return bakedPositions.Empty() ? meshPositions : bakedPositions;
    }
    const DynamicArray<Vector3f>& SampleNormals() const { return bakedPositions.Empty() ? meshNormals : bakedNormals; }

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(m_Mesh, "m_Mesh");
            transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
            transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
            return;
        }
        transfer.SetVersion(3);
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m_MeshScale, "m_MeshScale");
        transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(alignToDirection, "alignToDirection");
        transfer.Align();
        transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
        transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            if (transfer.IsVersionAtMost(2))
            {
                bool randomDirection = randomDirectionAmount != 0.0f;
                transfer.Transfer(randomDirection, "randomDirection");
                randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
            }
        }
    }
};

// Particles per second, per unit travelled, and up to four bursts.
struct EmissionModule : ParticleSystemModule
{
    static constexpr int kMaxNumBursts = 4;

    EmissionModule();
    void Reset();
    void CheckConsistency();
    // The slot count kept in [0, 4], after every read and every set.
    void SetBurstCount(int count) { m_BurstCount = ClampInt(count, 0, kMaxNumBursts); }

    // Particles due from loop time t0 to t1 (t0 > t1: the loop wrapped): the
    // rate part (also in rateCount) plus the bursts.
    static int CalculateTimeEmission(EmissionState& state, int& rateCount, const EmissionModule& module, float t0,
                                     float t1, float duration);
    // Particles due for dt seconds of emitter motion at the velocity.
    static int CalculateDistanceEmission(EmissionState& state, const EmissionModule& module, const Vector3f& velocity,
                                         float t, float dt, float duration);
    // The particles of the bursts whose time lies in [from, to).
    static int CountBursts(EmissionState& state, const EmissionModule& module, float from, float to);

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t cnt[kMaxNumBursts];
    int32_t cntmax[kMaxNumBursts];
    float time[kMaxNumBursts];
    int32_t m_BurstCount = 0;

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kCntNames[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kCntMaxNames[] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTimeNames[] = {"time0", "time1", "time2", "time3"};
        transfer.SetVersion(3);
        TransferEnabled(transfer);
        transfer.Transfer(rateOverTime, "rateOverTime");
        transfer.Transfer(rateOverDistance, "rateOverDistance");
        for (int i = 0; i < kMaxNumBursts; ++i)
            transfer.Transfer(cnt[i], kCntNames[i]);
        for (int i = 0; i < kMaxNumBursts; ++i)
            transfer.Transfer(cntmax[i], kCntMaxNames[i]);
        for (int i = 0; i < kMaxNumBursts; ++i)
            transfer.Transfer(time[i], kTimeNames[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            ReadOldForms(transfer);
        if constexpr (TransferFunction::IsReading())
            SetBurstCount(m_BurstCount);
    }

private:
    template <class TransferFunction> void ReadOldForms(TransferFunction& transfer)
    {
        if (transfer.IsVersionAtMost(1))
            for (int i = 0; i < kMaxNumBursts; ++i)
                cntmax[i] = cnt[i];
        if (!transfer.IsVersionAtMost(2))
            return;
        int32_t storedType = 0;
        transfer.Transfer(storedType, "m_Type");
        if (storedType != 0)
        {
            transfer.Transfer(rateOverDistance, "rate");
            SetCurveScalar(rateOverTime, 0.0f);
            m_BurstCount = 0;
        }
        else
        {
            transfer.Transfer(rateOverTime, "rate");
            SetCurveScalar(rateOverDistance, 0.0f);
        }
    }
};
