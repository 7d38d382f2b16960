#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class MeshSharedState;
class PathCollection2D;
class Texture2D;

// The parameters of the sprite outline driver.
struct SpriteOutlineRequest
{
    PPtr<Texture2D> texture;
    float pixelsPerUnit = 100.0f;
    // The sprite's rectangle in the texture, in pixels.
    Rectf rect;
    // The pivot's offset from the rect's centre, in pixels.
    Vector2f offset;
    // 0..1; negative lets the tracer choose its reduction.
    float detail = 0.0f;
    uint8_t alphaTolerance = 0;
    bool holeDetection = false;
    // 0 is taken as 1, values above 32 as 32.
    unsigned extrude = 1;
    int tracerFlag = 1;
    // Passed, negated, to the triangulator (its snapping).
    bool triangulationFlag = true;
    // Input outlines when given and not empty (points relative to the rect's
    // centre), else receives one path per traced contour, in pixels relative to the pivot.
    PathCollection2D* outlines = nullptr;
    // Receives the tight mesh (taken for writing by the caller).
    MeshSharedState* mesh = nullptr;
    // Receives the outlines' bounding rectangle in the cropped pixels.
    Rectf* bounds = nullptr;
    // Receives the render data's uvTransform.
    Vector4f* uvTransform = nullptr;
};

// Cuts the sprite's rectangle out of its texture and traces its outlines,
// then builds what the request asks for.
void GenerateSpriteOutline(const SpriteOutlineRequest& request);

// The boundary of a triangle mesh: edges used by one triangle only, chained
// end to start; the output is the start position of every edge.
void ExtractMeshOutline(const uint16_t* indices, uint32_t indexCount, const uint8_t* positions, uint32_t positionStride,
                        DynamicArray<Vector2f>& outline);

// An open-addressing set of undirected edges between 16-bit vertex indices,
// keeping each edge's first seen direction and a use count.
class SpriteEdgeHashSet
{
public:
    struct Entry
    {
        uint32_t key;
        uint16_t from, to;
        uint32_t count;
    };
    static_assert(sizeof(Entry) == 12);

    static uint32_t KeyOf(uint16_t a, uint16_t b) { return a < b ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a; }

    explicit SpriteEdgeHashSet(size_t expected = 0);
    // Counts the edge; the first insertion records its direction.
    void Add(uint16_t from, uint16_t to);
    // The entry of the edge (either direction), or null.
    const Entry* Find(uint16_t a, uint16_t b) const;
    size_t GetSize() const { return m_Size; }
    size_t GetBucketCount() const { return m_Buckets.Size(); }
    // Entries in bucket order.
    template <class F> void ForEach(F&& f) const
    {
        for (const Entry& e : m_Buckets)
            if (e.key != kEmpty)
                f(e);
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    void Rehash(size_t bucketCount);
    size_t Probe(uint32_t key) const;

    DynamicArray<Entry> m_Buckets{kMemSprites};
    size_t m_Size = 0;
};
