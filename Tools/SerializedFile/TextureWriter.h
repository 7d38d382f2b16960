#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/SerializedFile/TypeTreeBuilder.h"

// The stored form of a Texture2D, written field by field as the player
// reads it: the name, the image fields, the sampling settings, the pixel
// bytes and the streamed-data reference.
struct StoredTexture2D
{
    std::string name = "texture";
    int32_t width = 0;
    int32_t height = 0;
    int32_t completeImageSize = 0;
    int32_t format = 4;
    int32_t mipCount = 1;
    bool mipMap = false; // the version-1 layout stores this flag in place of the mip count
    bool readable = true;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t aniso = 1;
    float mipBias = 0.0f;
    int32_t wrapMode = 0;
    int32_t lightmapFormat = 0;
    int32_t colorSpace = 0;
    std::vector<uint8_t> imageData;
    uint32_t streamOffset = 0;
    uint32_t streamSize = 0;
    std::string streamPath;
};

// The bytes of the stored form; big-endian for a byte-swapped file. The
// version-1 layout writes "m_MipMap" (bool) where version 2 writes "m_MipCount".
std::vector<uint8_t> WriteTexture2DStoredForm(const StoredTexture2D& texture, bool bigEndian, bool versionOne);
// The type tree of either layout, for the type-tree-guided reader, into a
// builder made as TypeTreeBuilder("Texture2D"); returns the finished tree.
const TypeTree& BuildTexture2DTypeTree(TypeTreeBuilder& b, bool versionOne);
