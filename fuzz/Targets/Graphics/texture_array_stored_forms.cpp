// The stored forms of the array, volume, cube-array and sparse textures read
// into one texture of each kind: bits 1-2 of the first input byte choose the
// kind, bit 0 byte-swapped reading. What was read is written back and its
// pixels read.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/SparseTexture.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
template <class T> T* Single()
{
    static T* s_Texture = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, kCreateObjectDefault));
    return s_Texture;
}

template <class T> void ReadAndWrite(T& texture, const uint8_t* data, size_t size, bool swapped)
{
    if (swapped)
    {
        SwappedBinaryReadTransfer reader(data, size, 0, kMemBaseObject);
        texture.TransferBinaryReadSwapped(reader);
    }
    else
    {
        BinaryReadTransfer reader(data, size, 0, kMemBaseObject);
        texture.TransferBinaryRead(reader);
    }
    texture.CheckConsistency();
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        texture.TransferBinaryWrite(writer);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    ColorRGBA32 pixels[64];
    switch ((data[0] >> 1) & 3)
    {
    case 0:
    {
        Texture2DArray& array = *Single<Texture2DArray>();
        ReadAndWrite(array, data + 1, size - 1, swapped);
        array.GetPixels32(64, pixels, array.GetDataDepth() - 1, array.GetMipmapCount() - 1);
        break;
    }
    case 1:
    {
        Texture3D& volume = *Single<Texture3D>();
        ReadAndWrite(volume, data + 1, size - 1, swapped);
        // The level measures width × height × depth; read only levels that fit.
        const int last = std::clamp(volume.GetMipmapCount() - 1, 0, 31);
        const int64_t texels = int64_t(std::max(1, volume.GetDataWidth() >> last)) *
                               std::max(1, volume.GetDataHeight() >> last) * std::max(1, volume.GetDataDepth() >> last);
        if (texels <= 64)
            volume.GetPixels32(pixels, last);
        break;
    }
    case 2:
    {
        CubemapArray& cubes = *Single<CubemapArray>();
        ReadAndWrite(cubes, data + 1, size - 1, swapped);
        cubes.GetPixels32(64, pixels, 5, cubes.GetCubemapCount() - 1, cubes.GetMipmapCount() - 1);
        break;
    }
    default:
        ReadAndWrite(*Single<SparseTexture>(), data + 1, size - 1, swapped);
        break;
    }
    return 0;
}
