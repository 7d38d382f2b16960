/*
 * Keeps a cube texture as six images of a 2D texture, uploads them to the device and smooths the
 * seams between faces. SmoothEdges takes each mip level from the image data to linear floats, lets
 * SmoothCubeSeams average corners and blend the twelve edges, and writes the result back. The
 * neighbour, edge and corner tables describe how the faces meet and must agree with each other.
 * Smoothing and mip rebuilding change only the image data; UploadTexture is the step that sends it
 * to the device.
 */
#include "Runtime/Rendering/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Image/CrunchDecompression.h"

namespace
{
// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, while 48 & 47 is
// 32. Zero and negative sizes are refused first.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Neighbour (face, edge) across the left, right, top and bottom edge of each face.
const int kCubeFaceNeighbours[6][4][2] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}}, {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};
// Names each of the cube's twelve edges once, as (face, edge) seen from one side; the neighbour
// table supplies the other side. Listing an edge from both sides would blend it twice.
const int kCubeEdgeList[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                  {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};
// Cube corner of each face's upper-left, upper-right, lower-left, lower-right texel.
const int kCubeFaceCorners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

// A walk along one face edge: start texel, step along the edge, step inwards.
struct EdgeWalk
{
    int x, y, stepX, stepY, inX, inY;
};

// Edges 0 to 3 are left, right, top and bottom. An unreversed walk runs down or to the right. With
// n = 4, edge 1 reversed starts at (3, 3), moves up and steps inwards to the left.
EdgeWalk MakeEdgeWalk(int edge, int n, bool reversed)
{
    const int last = n - 1;
    switch (edge)
    {
    case 0:
        return reversed ? EdgeWalk{0, last, 0, -1, 1, 0} : EdgeWalk{0, 0, 0, 1, 1, 0};
    case 1:
        return reversed ? EdgeWalk{last, last, 0, -1, -1, 0} : EdgeWalk{last, 0, 0, 1, -1, 0};
    case 2:
        return reversed ? EdgeWalk{last, 0, -1, 0, 0, 1} : EdgeWalk{0, 0, 1, 0, 0, 1};
    default:
        return reversed ? EdgeWalk{last, last, -1, 0, 0, -1} : EdgeWalk{0, last, 1, 0, 0, -1};
    }
}

// Points at the first channel of a texel in tightly packed rows. Coordinates are not checked, so
// callers keep them inside the face.
float* Texel(CubeFaceFloatImage& face, int x, int y)
{
    return face.data + (size_t(y) * size_t(face.width) + size_t(x)) * size_t(face.channels);
}

// Collects pointers to the three texels that meet at each cube corner and writes their mean to all
// three. The corner table names each corner exactly three times, so every slot is filled before
// the averaging loop reads it.
void AverageCorners(CubeFaceFloatImage faces[6], int n, int channels)
{
    float* corners[8][3] = {};
    int gathered[8] = {};
    const int cornerX[4] = {0, n - 1, 0, n - 1};
    const int cornerY[4] = {0, 0, n - 1, n - 1};
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k)
        {
            const int corner = kCubeFaceCorners[face][k];
            if (gathered[corner] < 3)
                corners[corner][gathered[corner]++] = Texel(faces[face], cornerX[k], cornerY[k]);
        }
    for (int corner = 0; corner < 8; ++corner)
        for (int c = 0; c < channels; ++c)
        {
            const float value =
                (0.0f + corners[corner][0][c] + corners[corner][1][c] + corners[corner][2][c]) * 0.33333334f;
            for (int i = 0; i < 3; ++i)
                corners[corner][i][c] = value;
        }
}

// Gives both edge texels their mean and fades the correction out over the texels behind them. The
// pull modes carry the edge's own deviation inwards; the average modes draw each inner texel
// towards the edge mean. For edges 1 and 0 at distance 4 in linear pull mode, the mean is 0.5 and
// A's deviation 0.5, so inner texels of 1 become 0.625, 0.75 and 0.875.
void BlendEdgePair(CubeFaceFloatImage& faceA, const EdgeWalk& a, CubeFaceFloatImage& faceB, const EdgeWalk& b, int step,
                   int mode, int distance)
{
    const int ax = a.x + a.stepX * step, ay = a.y + a.stepY * step;
    const int bx = b.x + b.stepX * step, by = b.y + b.stepY * step;
    const bool smooth = mode == kCubeSeamPullSmooth || mode == kCubeSeamAverageSmooth;
    const bool retake = mode == kCubeSeamAverageLinear || mode == kCubeSeamAverageSmooth;
    for (int c = 0; c < faceA.channels; ++c)
    {
        float* texelA = Texel(faceA, ax, ay);
        float* texelB = Texel(faceB, bx, by);
        const float avg = 0.5f * (texelA[c] + texelB[c]);
        // The deviations must be taken before the edge texels are overwritten with the mean;
        // afterwards they would both be zero.
        float devA = texelA[c] - avg;
        float devB = texelB[c] - avg;
        texelA[c] = avg;
        texelB[c] = avg;
        for (int i = 1; i < distance; ++i)
        {
            const float f = float(distance - i) / float(distance);
            // The smooth weight is the cubic 3f² - 2f³, which flattens at both ends of the fade: f
            // = 0.75 gives about 0.84 and f = 0.25 about 0.16.
            const float weight = smooth ? (3.0f - 2.0f * f) * f * f : f;
            float* innerA = Texel(faceA, ax + a.inX * i, ay + a.inY * i);
            float* innerB = Texel(faceB, bx + b.inX * i, by + b.inY * i);
            if (retake)
            {
                devA = innerA[c] - avg;
                devB = innerB[c] - avg;
            }
            innerA[c] -= weight * devA;
            innerB[c] -= weight * devB;
        }
    }
}
} // namespace

void SmoothCubeSeams(CubeFaceFloatImage faces[6], int mode, int width)
{
    if (mode == kCubeSeamNone || width == 0)
        return;
    const int n = faces[0].width;
    const int channels = faces[0].channels;
    if (n <= 0)
        return;
    // A single texel belongs to every edge and corner of its face, so the only consistent result
    // is one colour shared by all six faces.
    if (n == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int face = 0; face < 6; ++face)
                sum += faces[face].data[c];
            for (int face = 0; face < 6; ++face)
                faces[face].data[c] = sum / 6.0f;
        }
        return;
    }
    if (mode > kCubeSeamAverageSmooth)
        return;
    // Corners come first and are not touched again: the walks below cover steps 1 to n - 2 and
    // move inwards from there, so they reach neither corners nor the texels of another edge.
    AverageCorners(faces, n, channels);
    // Limiting the fade to half the face keeps walks from opposite edges apart. With n = 8 and
    // width 10 the distance is 4, so the left edge reaches column 3 and the right edge column 4.
    const int distance = std::min(width, n / 2);
    for (const auto& entry : kCubeEdgeList)
    {
        const int face = entry[0], edge = entry[1];
        const int otherFace = kCubeFaceNeighbours[face][edge][0];
        const int otherEdge = kCubeFaceNeighbours[face][edge][1];
        // Decides whether the two walks must run in opposite directions to meet texel by texel.
        // The top of face 0 passes corners 7, 6 while the right side of face 2 passes 6, 7
        // downwards; edges 2 and 1 add up to 3, so the second walk is reversed.
        const bool reversed = otherEdge == edge || otherEdge + edge == 3;
        const EdgeWalk own = MakeEdgeWalk(edge, n, false);
        const EdgeWalk other = MakeEdgeWalk(otherEdge, n, reversed);
        for (int step = 1; step <= n - 2; ++step)
            BlendEdgePair(faces[face], own, faces[otherFace], other, step, mode, distance);
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
    m_SourceTextures.resize(6);
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                          void* extra)
{
    (void)imageCount;
    // Other sizes pass only if the device supports them, and the question put to it depends on
    // whether more than one mip level is requested.
    if (!(IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height)) && !IsNonPowerOfTwoSupported(mipCount > 1))
    {
        ErrorStringObject("NPOT Cubemaps are not supported", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    // The imageCount argument is ignored; a cubemap is always initialised with six images.
    return Texture2D::InitTexture(width, height, format, flags, 6, mipCount, extra);
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", this);
        return;
    }
    // Unsharing comes before the pointer is fetched, so the mips are written to data that belongs
    // to this texture alone. Each face is then reduced separately from its own level 0.
    UnshareTextureData();
    TextureImageData* data = GetImageData();
    for (int face = 0; face < 6; ++face)
        CreateMipMaps(data->GetLevelData(face, 0), data->GetWidth(), data->GetWidth(), 1, data->GetFormat());
}

void Cubemap::UploadTexture()
{
    if (GetGLHeight() != GetGLWidth() || GetImageCount() != 6)
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", this);
    TextureImageData* data = GetImageData();
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || data->GetData() == nullptr || device == nullptr)
        return;
    UnshareTextureData();
    // Fetched again because unsharing may have replaced the image data, which would leave the
    // earlier pointer stale.
    data = GetImageData();
    const TextureFormat format = data->GetFormat();
    const size_t faceBytes = data->GetImageSize();
    if (IsCrunchedTextureFormat(format))
    {
        // The crunched data of all six faces is one block of the image size;
        // it is unpacked into six plain faces for the device.
        uint32_t size = uint32_t(faceBytes);
        TextureFormat unpackedFormat = format;
        // size goes in as the length of the crunched block and is used afterwards as the length of
        // all six unpacked faces, hence size / 6 per face. unpackedFormat is likewise the format
        // that the upload uses.
        uint8_t* unpacked = UnpackCrunchedTexture(data->GetData(), size, unpackedFormat, GetMipmapCount(),
                                                  GetDataWidth(), GetDataHeight(), 6, kMemTempAlloc);
        if (unpacked == nullptr)
        {
            ErrorStringObject("Decrunching failed.", this);
            return;
        }
        device->UploadTextureCube(GetMainTextureID(), unpacked, size, size / 6, GetDataWidth(), unpackedFormat,
                                  GetMipmapCount(), 0, GetActiveTextureColorSpace());
        LabelFree(unpacked, kMemTempAlloc);
    }
    else
    {
        // The extra reference is taken before the device sees the pixels and is given up through
        // the device after the upload call.
        data->AddRef();
        device->UploadTextureCube(GetMainTextureID(), data->GetData(), faceBytes * 6, faceBytes, GetDataWidth(), format,
                                  GetMipmapCount(), 1, GetActiveTextureColorSpace());
        device->ReleaseSharedTextureData(data);
    }
    RegisterTextureID(GetMainTextureID(), this);
    // Every upload forces this wrap mode, overriding whatever was set on the texture before.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    MarkUploaded();
    device->SetTextureName(GetMainTextureID(), GetName());
    // Left to the end because the steps above still read the image data.
    if (!IsReadable())
        ReleaseImageData();
}

// The width is in texels and stays the same for every mip, so it covers a growing share of smaller
// levels until the cap of half a face applies. Without a mip chain, or with width 0, nothing is
// changed.
void Cubemap::SmoothEdges(int width)
{
    UnshareTextureData();
    TextureImageData* data = GetImageData();
    if (!HasMipMap() || width == 0 || data == nullptr)
        return;
    const int faceSize = data->GetWidth();
    // Sized for four channels of level 0, the largest level, so the same six buffers serve all
    // smaller mips. A face of 8 × 8 needs 256 floats.
    const size_t floats = size_t(faceSize) * size_t(faceSize) * 4;
    float* buffers[6] = {};
    bool allocated = true;
    for (float*& buffer : buffers)
    {
        buffer = static_cast<float*>(LabelAlloc(floats * sizeof(float), 16, kMemDefault,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        allocated = allocated && buffer != nullptr;
    }
    auto freeAll = [&]
    {
        for (float* buffer : buffers)
            if (buffer != nullptr)
                LabelFree(buffer, kMemDefault);
    };
    if (!allocated)
    {
        ErrorStringObject("Unable to allocate enough memory to process 'Fixup Edge Seemless' operation", this);
        freeAll();
        return;
    }
    // Colours stored in gamma space are averaged in linear space and converted back on writing;
    // alpha is never converted.
    const bool gamma = m_ColorSpace == 1;
    int size = faceSize;
    for (int mip = 0; mip < GetMipmapCount(); ++mip, size = std::max(1, size / 2))
    {
        CubeFaceFloatImage faces[6];
        ImageView views[6];
        for (int face = 0; face < 6; ++face)
        {
            faces[face] = CubeFaceFloatImage{size, size, 4, buffers[face]};
            // A failure here stops the whole operation, but mip levels already written back keep
            // their smoothed pixels.
            if (!GetWriteImageReference(views[face], face, mip))
            {
                ErrorStringObject("Can't draw into cubemap", this);
                freeAll();
                return;
            }
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    ColorRGBA colour =
                        GetImagePixelWrapped(views[face].GetData(), size, size, views[face].GetFormat(), true, x, y);
                    if (gamma)
                        colour = ColorRGBA(GammaToLinearSpace(colour.r), GammaToLinearSpace(colour.g),
                                           GammaToLinearSpace(colour.b), colour.a);
                    float* texel = Texel(faces[face], x, y);
                    texel[0] = colour.r, texel[1] = colour.g, texel[2] = colour.b, texel[3] = colour.a;
                }
        }
        SmoothCubeSeams(faces, kCubeSeamPullSmooth, width);
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float* texel = Texel(faces[face], x, y);
                    ColorRGBA colour(texel[0], texel[1], texel[2], texel[3]);
                    if (gamma)
                        colour = ColorRGBA(LinearToGammaSpace(colour.r), LinearToGammaSpace(colour.g),
                                           LinearToGammaSpace(colour.b), colour.a);
                    SetImagePixelWrapped(views[face], x, y, colour, true);
                }
    }
    freeAll();
}

void Cubemap::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{89, "Cubemap"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<Cubemap>(registry, info);
}
