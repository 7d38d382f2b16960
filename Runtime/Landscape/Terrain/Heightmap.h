#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class PxHeightField;
class TerrainData;
class Heightmap;

// What a terrain's patch renderer knows of the terrains beside it, so that
// heights and normals read across a border match the neighbour's. Sides: 0
// left (-x), 1 right (+x), 2 bottom (-z), 3 top (+z); a side answers null
// when there is no neighbour or its terrain data is not loaded.
class HeightmapNeighbours
{
public:
    enum Side
    {
        kLeft = 0,
        kRight = 1,
        kBottom = 2,
        kTop = 3
    };
    virtual const Heightmap& GetNeighbourHeightmap() const = 0;
    virtual const HeightmapNeighbours* GetNeighbour(Side side) const = 0;

protected:
    ~HeightmapNeighbours() = default;
};

// The height field of one terrain data asset: a square grid of 16-bit
// samples (0 to 32766 for heights 0 to 1) at index y + x * Height, the world
// size of one sample step, and per patch of every level of detail its
// largest drawing error and its lowest and highest height, so that patch
// selection never reads samples. Width = Height = 16 x 2^levels + 1; a patch
// of level L covers 16 x 2^L steps a side.
class Heightmap
{
public:
    // More levels than this (32769 samples a side) are clamped with a
    // warning, so that 16 x 2^levels never overflows.
    static constexpr int kMaxLevels = 11;
    static constexpr int kPatchSize = 16;
    static constexpr float kMaxSample = 32766.0f;

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Sizes and layout.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    float GetThickness() const { return m_Thickness; }
    // ((width - 1) x scale.x, scale.y, (height - 1) x scale.z).
    Vector3f GetSize() const;
    void SetSize(const Vector3f& size);
    // The resolution a request rounds to (33 up to 50, 65 for 51, ...).
    static int64_t GetAdjustedSize(int size);
    // The levels GetAdjustedSize's resolution has, before clamping.
    static int GetAdjustedLevels(int size);
    // A flat map of the adjusted resolution.
    void SetResolution(int size);
    void SetThickness(float thickness);
    size_t GetSampleCount() const { return m_Heights.Size(); }
    const DynamicArray<int16_t>& GetSamples() const { return m_Heights; }
    int16_t GetSample(int x, int y) const;

    // Patch tables.
    int GetPatchIndex(int x, int y, int level) const;
    int GetPatchCount() const;
    const DynamicArray<float>& GetPrecomputedError() const { return m_PrecomputedError; }
    const DynamicArray<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    AABB GetPatchBounds(int x, int y, int level) const;
    float ComputeMaximumHeightError(int x, int y, int level) const;
    void UpdatePatchMinMax(int x, int y, int level);
    void RecomputeErrorsInRect(int x, int y, int width, int height, bool markOnly);
    // Computes every patch whose error is +infinity; their indices go to changed.
    void RecomputeInvalidPatches(DynamicArray<int>& changed);

    // Height queries (world heights; normalised ones for GetHeights).
    float GetHeight(int x, int y) const;
    // Reads a block into out (width floats a row); false, with nothing
    // read, for a block reaching outside the map.
    bool GetHeights(int xBase, int yBase, int width, int height, float* out) const;
    float GetInterpolatedHeight(float u, float v) const;
    float GetHeightAcrossNeighbors(int x, int y, const HeightmapNeighbours& renderer) const;
    Vector3f ComputeSampleNormal(int x, int y) const;
    Vector3f ComputeSampleNormalAcrossNeighbors(int x, int y, const HeightmapNeighbours& renderer) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    float GetSteepness(float u, float v) const;

    // Whether a block lies inside the map (negative bases and sizes refused).
    bool IsBlockInside(int xBase, int yBase, int width, int height) const;
    // Quantises normalised heights into the block (width floats a row) and
    // refreshes the tables and the physics height field; false, with
    // nothing changed, for a block reaching outside the map.
    bool SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLOD);
    // The quantisation of one normalised height.
    static int16_t QuantiseHeight(float value);

    // After loading: the grid size from the levels, the samples and tables
    // of the sizes they must have (recomputed when they were not).
    void CheckConsistency();
    // After reading stored data of the first layout: the tables are rebuilt
    // (by the consistency check when the stored sizes disagree).
    void OnReadOldLayout() { RecomputeErrorsInRect(0, 0, m_Width, m_Height, false); }
    // Levels, grid size, samples and tables agree.
    bool IsLayoutConsistent() const;

    // The physics height field, built on first use; null without the physics
    // module or when it cannot be built.
    PxHeightField* GetPhysicsHeightField();
    void CreatePhysicsHeightField();
    void RecreatePhysicsHeightField();
    ListNode& GetColliders() { return m_Colliders; }
    // Every terrain collider in the list rebuilds its shape.
    void RebuildColliders();

private:
    void ReleasePhysicsHeightField();
    void SetLevels(int levels);
    void ResizeTables();
    int ClampedSample(int x, int y) const;
    bool IsPatchInside(int x, int y, int level) const;
    const int16_t* PatchSamples(int x, int y, int level) const;
    void HeightsChanged(); // physics field rebuilt, colliders rebuilt, users told

    TerrainData* m_Owner;
    DynamicArray<int16_t> m_Heights{kMemTerrain};
    DynamicArray<float> m_PrecomputedError{kMemTerrain};
    DynamicArray<float> m_MinMaxPatchHeights{kMemTerrain};
    ListNode m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    PxHeightField* m_PhysicsHeightField = nullptr;
};

template <class TransferFunction> void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(1))
            OnReadOldLayout();
}
