#pragma once

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

class TypeRegistry;

// A texture of six square faces (+X, -X, +Y, -Y, +Z, -Z), kept as the six
// images of a 2D texture's image data. Registered as "Cubemap", 89.
class Cubemap : public Texture2D
{
    SORVI_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int GetDataDepth() const override { return 6; }
    int GetDimension() const override { return kTexDimCube; }
    void UploadTexture() override;

    // Refuses non-square faces and non-power-of-two sizes the device cannot
    // use; initialises six images otherwise.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                     void* extra = nullptr);
    void RebuildMipMap();
    // Blends the face seams of every mip level over the given width.
    void SmoothEdges(int width);

    static void RegisterClass(TypeRegistry& registry);

private:
    // The textures the faces were made from; only kept and stored.
    TransferVector<PPtr<Texture2D>> m_SourceTextures;
};

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

// One face of float pixels for seam smoothing.
struct CubeFaceFloatImage
{
    int width = 0;
    int height = 0;
    int channels = 4;
    float* data = nullptr;
};

enum CubeSeamFixupMode
{
    kCubeSeamNone = 0,
    kCubeSeamPullLinear = 1,
    kCubeSeamPullSmooth = 2,
    kCubeSeamAverageLinear = 3,
    kCubeSeamAverageSmooth = 4,
};

// Makes the six faces agree along their shared edges and corners.
void SmoothCubeSeams(CubeFaceFloatImage faces[6], int mode, int width);
