/*
 * Produces a stored texture in two matching halves: the bytes of its fields, and the type tree
 * that describes those bytes. The two functions share no state and agree only because both follow
 * the same field order, sizes and alignment points. A field changed in one must change in the
 * other, and both need the same versionOne for a given object.
 */
#include "Tools/SerializedFile/TextureWriter.h"

#include "Tools/SerializedFile/ByteWriter.h"

std::vector<uint8_t> WriteTexture2DStoredForm(const StoredTexture2D& texture, bool bigEndian, bool versionOne)
{
    ByteWriter out(bigEndian);
    out.WriteAlignedString(texture.name);
    out.WriteI32(texture.width);
    out.WriteI32(texture.height);
    out.WriteI32(texture.completeImageSize);
    out.WriteI32(texture.format);
    if (versionOne)
        out.WriteU8(texture.mipMap ? 1 : 0);
    else
        out.WriteI32(texture.mipCount);
    out.WriteU8(texture.readable ? 1 : 0);
    // With versionOne the mip flag and the readable flag are adjacent bytes, padded by 2;
    // otherwise the readable flag stands alone and is padded by 3.
    out.Align();
    out.WriteI32(texture.imageCount);
    out.WriteI32(texture.dimension);
    out.WriteI32(texture.filterMode);
    out.WriteI32(texture.aniso);
    out.WriteFloat(texture.mipBias);
    out.WriteI32(texture.wrapMode);
    out.WriteI32(texture.lightmapFormat);
    out.WriteI32(texture.colorSpace);
    out.WriteU32(static_cast<uint32_t>(texture.imageData.size()));
    out.WriteBytes(texture.imageData);
    out.Align();
    out.WriteU32(texture.streamOffset);
    out.WriteU32(texture.streamSize);
    out.WriteAlignedString(texture.streamPath);
    return out.TakeBytes();
}

const TypeTree& BuildTexture2DTypeTree(TypeTreeBuilder& b, bool versionOne)
{
    b.Version(versionOne ? 1 : 2);
    b.String("m_Name");
    b.Field("m_Width", "int", 4, 0x10).Field("m_Height", "int", 4, 0x10);
    b.Field("m_CompleteImageSize", "int", 4, 0x10).Field("m_TextureFormat", "int", 4, 0x1);
    if (versionOne)
        b.Field("m_MipMap", "bool", 1);
    else
        b.Field("m_MipCount", "int", 4, 0x10);
    b.Field("m_IsReadable", "bool", 1).Align();
    b.Field("m_ImageCount", "int", 4, 0x10).Field("m_TextureDimension", "int", 4, 0x1);
    b.Begin("m_TextureSettings", "GLTextureSettings");
    b.Field("m_FilterMode", "int", 4).Field("m_Aniso", "int", 4).Field("m_MipBias", "float", 4);
    b.Field("m_WrapMode", "int", 4).End();
    b.Field("m_LightmapFormat", "int", 4).Field("m_ColorSpace", "int", 4);
    // A raw byte block is an array node itself, without an "Array" child.
    const int32_t block = int32_t(b.Tree().GetNodeCount());
    // Align acts on the block, which End has just left as the root's last child, matching the
    // padding written after the pixels.
    b.Begin("image data", "TypelessData").Field("size", "int", 4).Field("data", "UInt8", 1).End().Align();
    b.Tree().GetNode(block).isArray = 1;
    // End has summed the children to 4 + 1 = 5, so the variable size is set here, before Finish
    // carries it up to the root.
    b.Tree().GetNode(block).byteSize = -1;
    b.Begin("m_StreamData", "StreamingInfo");
    b.Field("offset", "unsigned int", 4).Field("size", "unsigned int", 4).String("path").End();
    return b.Finish();
}
