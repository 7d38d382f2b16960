#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// The stored records of a terrain data asset beside its height field:
// texture layers, detail layers and patches, and trees, in their serialized
// order.

// A colour kept as its four bytes r, g, b, a and stored as one 32-bit word of
// those bytes (so a little-endian file holds r first).
struct TerrainPackedColor
{
    uint8_t r = 255, g = 255, b = 255, a = 255;

    static TerrainPackedColor FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }
    uint32_t ToWord() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    void FromWord(uint32_t word)
    {
        r = uint8_t(word), g = uint8_t(word >> 8), b = uint8_t(word >> 16), a = uint8_t(word >> 24);
    }
    bool operator==(const TerrainPackedColor&) const = default;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = ToWord();
        transfer.Transfer(rgba, "rgba");
        if (TransferFunction::IsReading())
            FromWord(rgba);
    }
};

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize{15.0f, 15.0f};
    Vector2f tileOffset{0.0f, 0.0f};
    Vector4f specularMetallic{0.0f, 0.0f, 0.0f, 0.0f};
    float smoothness = 0.0f;
    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
        transfer.Transfer(specularMetallic, "specularMetallic");
        transfer.Transfer(smoothness, "smoothness");
    }
};

// One detail patch: the layers present and, per layer in turn, S x S
// density bytes row by row (S = the database's patch samples).
struct DetailPatch
{
    AABB bounds;
    TransferVector<uint8_t> layerIndices;
    TransferVector<uint8_t> numberOfObjects;
    bool dirty = false; // not stored
    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

// A detail layer: upright quads of a texture or the scattered mesh of a
// prefab, and the small source mesh its refresh builds (not stored).
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBA healthyColor{67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f};
    ColorRGBA dryColor{205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f};
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // The first layout had no mesh switch: a set prefab meant a mesh.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (transfer.IsVersionAtMost(1))
                usePrototypeMesh = prototype.ResolveThreaded() != nullptr ? 1 : 0;
    }
    void ClearGeneratedMesh()
    {
        vertices.clear();
        uvs.clear();
        colors.clear();
        triangles.clear();
    }
};

struct TreeInstance
{
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float rotation = 0.0f;
    TerrainPackedColor color;
    TerrainPackedColor lightmapColor;
    int32_t index = 0;
    int32_t temporaryDistance = 0; // carried in memory, never stored
    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;
    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};
