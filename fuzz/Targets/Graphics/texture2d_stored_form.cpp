// The stored form of a Texture2D read into one texture, little-endian or
// byte-swapped by the first input byte; what was read is then written back
// and its pixels read.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static Texture2D* s_Texture =
        static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemBaseObject, kCreateObjectDefault));
    if ((data[0] & 1) != 0)
    {
        SwappedBinaryReadTransfer reader(data + 1, size - 1, 0, kMemBaseObject);
        s_Texture->TransferBinaryReadSwapped(reader);
    }
    else
    {
        BinaryReadTransfer reader(data + 1, size - 1, 0, kMemBaseObject);
        s_Texture->TransferBinaryRead(reader);
    }
    s_Texture->CheckConsistency();
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        s_Texture->TransferBinaryWrite(writer);
    }
    ColorRGBA32 pixels[16];
    s_Texture->GetPixels32(0, pixels, 16);
    s_Texture->GetPixel(0, 1, 1);
    return 0;
}
