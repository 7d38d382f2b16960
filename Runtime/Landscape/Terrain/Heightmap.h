#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

class PxHeightField;
class TerrainData;

// The height field of one terrain data asset: Width x Height 16-bit samples
// (0 to 32766 for heights 0 to 1) at index y + x * Height, the size of one
// sample step, the terrain colliders that use it and the physics height
// field built from the samples.
// STAND-IN: Heightmap: samples, scale, collider list and the physics height field only; no level-of-detail tables,
// height queries or edits
class Heightmap
{
public:
    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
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
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    float GetThickness() const { return m_Thickness; }
    // ((width - 1) x scale.x, scale.y, (height - 1) x scale.z).
    Vector3f GetSize() const;
    int16_t GetSample(int x, int y) const;
    // Replaces the whole field (tools and tests build terrains so); the
    // physics height field is rebuilt and the colliders are told.
    void SetSamples(int width, int height, std::vector<int16_t> samples, const Vector3f& scale);
    // Keeps the sample count Width x Height (zeros where it is not).
    void CheckConsistency();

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

    TerrainData* m_Owner;
    TransferVector<int16_t> m_Heights;
    TransferVector<float> m_PrecomputedError;
    TransferVector<float> m_MinMaxPatchHeights;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    ListNode m_Colliders;
    PxHeightField* m_PhysicsHeightField = nullptr;
};
