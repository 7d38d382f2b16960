// Textures of the OpenGL device: records by texture id, storage, uploads,
// sampling parameters, binding, mipmaps, copies and wrapped GL textures.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// Set by the first upload of a frame that submits and cleared by EndFrameTextureMarker, so uploads
// cause at most one Submit between two frame ends.
bool s_FlushedThisFrame = false;
// Declared here because DeleteTexture needs it before the map of sparse textures is defined.
void EraseSparseEntry(int32_t id);

int Max(int a, int b)
{
    return a > b ? a : b;
}

// Counts the halvings down to 1, the start included: 4 gives 3 (4, 2, 1), 16 gives 5 and 1 gives
// 1.
int MipCountOf(int b) // CalculateMipMapCount3D(b, b, b)
{
    int count = 1;
    for (int s = b >> 1; s > 0; s >>= 1)
        ++count;
    return count;
}

// Upload format of a source format (first match wins).
int SubstituteFormat(int format, bool decompress, const GraphicsCaps& caps, bool esContext)
{
    // Decompression is decided first, so none of the cases below can pick a target for a source
    // that has to be unpacked.
    if (decompress)
        return format == 24 && caps.supportsTextureFormat[17] ? 17 : 4;
    // With swizzleSupport at 2 the pixels stay in format 1 and UploadTexture sets a channel
    // swizzle instead; ES contexts also keep the format. Elsewhere the pixels are converted to 4.
    if (format == 1 && caps.gl.swizzleSupport != 2 && !esContext)
        return 4;
    if (format == 2)
        return 13;
    if (format == 5)
        return 4;
    if (format == 8)
        return 3;
    if (format == 6)
        return caps.supportsTextureFormat[6] ? 6 : caps.supportsTextureFormat[20] ? 20 : 4;
    if (format == 14)
        return caps.supportsTextureFormat[14] ? 14 : 4;
    return format;
}

uint32_t ImageBytes(int width, int height, int format)
{
    return GfxImageServicesSeam()->CalculateImageSize(width, height, format);
}

// A dimension that the tables do not map falls back to the 2D target, so GL is not handed the
// unmapped marker as an enum.
GLenum TargetOf(const GLApi& api, int dimension)
{
    const GLenum target = api.GetEnumTables().Target(dimension);
    return target == kGLUnmappedValue ? GL_TEXTURE_2D : target;
}
} // namespace

// Pure lookup: id 0, a missing map and an unknown id all give null. Binding, copying and deleting
// use it so that they do not create records by accident.
GLTextureRecord* GfxDeviceGLES::FindTextureRecord(DeviceTextureId id)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    return id.m_ID != 0 && map != nullptr ? static_cast<GLTextureRecord*>(map->Find(id.m_ID)) : nullptr;
}

// Creates the record on first use, so uploads and parameter calls may come in either order. The
// record has to be freed by DeleteTexture or UnregisterNativeTexture, which also take it out of
// the map.
GLTextureRecord* GfxDeviceGLES::GetTextureRecord(DeviceTextureId id)
{
    if (GLTextureRecord* record = FindTextureRecord(id))
        return record;
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    if (id.m_ID == 0 || map == nullptr)
        return nullptr;
    GLTextureRecord* record = NewLabelled<GLTextureRecord>(kMemGfxDevice);
    map->Insert(id.m_ID, record);
    return record;
}

// A texture that already has a name is left alone, one set by RegisterNativeTexture included. Its
// dimension is then not updated either, so a caller that changes the dimension must store it
// itself, as UploadTexture does.
void GfxDeviceGLES::EnsureGLTexture(GLTextureRecord& record, int dimension)
{
    if (record.name != 0)
        return;
    m_Api.glGenTextures(1, &record.name);
    record.dimension = dimension;
}

// Goes through m_State, so the binding stays in place afterwards. Code that must leave the
// bindings as they were binds on m_Api and puts the previous texture back.
void GfxDeviceGLES::BindTextureForDraw(GLuint texture, int dimension, int unit)
{
    m_State.SetTexture(texture, dimension, unit, GLDeviceState::kNoSampler);
}

// Defines the levels without pixels and returns how many of them the caller should fill, which can
// be fewer than mipCount. The binding of the active unit is the same before and after.
int GfxDeviceGLES::AllocateTextureStorage(GLuint texture, int dimension, int row, int mipCount, int width, int height,
                                          int depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLFormatRow& format = m_Api.GetEnumTables().RowRecord(row);
    int count = mipCount;
    if (mipCount > 1)
    {
        // b is the edge length at which the chain is cut off. With 9 requested levels and b = 4, k
        // is 3 and count becomes 7, so a 256 texture ends at 4x4. With b = 1 nothing is cut.
        int b = (format.flags & kGLFormatETC2) != 0 ? 4 : 1;
        // These rows replace the value from above. For 9 requested levels, b = 8 leaves 6 and b =
        // 16 leaves 5.
        if (row >= 48 && row <= 55)
            b = (row == 50 || row == 51 || row == 54 || row == 55) ? (dimension == 2 ? 8 : 16) : 16;
        const int k = MipCountOf(b);
        // At least one level must remain: 2 requested levels with b = 16 would give -2 and become
        // 1.
        count = mipCount - (k - 1) >= 1 ? mipCount - (k - 1) : 1;
    }
    // Only the glTexStorage calls use the full number. The maximum level and the returned count
    // stay at the shortened chain, so the extra levels are neither sampled nor filled by
    // UploadTexture.
    const int allocated = caps.gl.keepRequestedMipCount ? mipCount : count;
    const GLenum target = TargetOf(m_Api, dimension);
    // A negative active unit, meaning none is recorded, counts as unit 0.
    const int unit = m_Api.GetActiveTexture() < 0 ? 0 : m_Api.GetActiveTexture();
    const GLuint previous = m_Api.GetBoundTexture(unit);
    const int previousTarget = m_Api.GetBoundTextureTarget(unit);
    m_Api.BindTexture(texture, dimension);
    const auto restore = [&] { m_Api.BindTexture(previous, previousTarget); };
    if (caps.gl.hasTextureStorage)
    {
        // Immutable storage cannot be specified a second time; GL would raise an error. A repeated
        // upload therefore keeps the storage it has and just learns how many levels to write.
        GLint immutable = 0;
        m_Api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable != 0)
        {
            restore();
            return count;
        }
    }
    // GL's default minification filter expects mipmaps, which would leave a texture with a single
    // level incomplete. SetTextureParams replaces these filters later.
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL ES 2.0 has no base level parameter and would report an invalid enum.
    if (m_Level != kGLContextLevelES20)
        m_Api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this limit GL expects the chain to run down to 1x1, and a shortened chain would
    // count as incomplete.
    if (caps.hasMipMaxLevel)
        m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, count - 1);
    // Volumes and both array kinds use the 3D calls. For arrays, depth holds the number of slices
    // and is not halved per level.
    const bool layered = dimension == 3 || dimension == 5 || dimension == 6;
    if ((format.flags & kGLFormatStorage) != 0)
    {
        if (layered)
            m_Api.glTexStorage3D(target, allocated, format.internalFormat, width, height, depth);
        else
            m_Api.glTexStorage2D(target, allocated, format.internalFormat, width, height);
    }
    else
    {
        // OpenGL ES 2.0 demands that the internal format equals the pixel format, so the sized
        // format cannot be used there.
        const GLenum internal = m_Level == kGLContextLevelES20 ? format.format : format.internalFormat;
        const bool compressed = (format.flags & kGLFormatCompressed) != 0;
        const int faces = dimension == 4 ? 6 : 1;
        for (int face = 0; face < faces; ++face)
        {
            // The six cube face targets are consecutive enums starting at positive X, so adding
            // the face index selects the face.
            const GLenum faceTarget = dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
            if (layered)
                m_Api.glTexImage3D(target, 0, GLint(internal), width, height, depth, 0, format.format, format.type,
                                   nullptr);
            else if (compressed)
                m_Api.glCompressedTexImage2D(faceTarget, 0, internal, width, height, 0, 0, nullptr);
            else
                m_Api.glTexImage2D(faceTarget, 0, GLint(internal), width, height, 0, format.format, format.type,
                                   nullptr);
        }
        // Only level 0 was specified above. Generating mipmaps brings the smaller levels into
        // being, so that sub-image uploads have something to write to.
        if (mipCount > 1)
            m_Api.glGenerateMipmap(target);
    }
    restore();
    return count;
}

// Returns the bytes handed to GL over all faces and levels, or 0 when refused. The data holds one
// face or slice after another, stride bytes apart, each with its full mip chain from the largest
// level down. A stride of 0 means tightly packed. For a volume, each level holds all its depth
// slices.
size_t GfxDeviceGLES::UploadTexture(DeviceTextureId id, int dimension, const uint8_t* data, size_t dataSize,
                                    size_t stride, int width, int height, int depth, int format, int mipCount,
                                    int colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    // These checks and the size check below come before the record is created, so data refused by
    // them leaves an existing texture untouched.
    if (width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0 || services == nullptr)
        return 0;
    // The slices of an array are handled like faces, each with its own chain. The depth of a
    // volume belongs to the levels instead and halves along with width and height.
    const bool arrays = dimension == 5 || dimension == 6;
    const int faces = dimension == 4 ? 6 : arrays ? depth : 1;
    const int levelDepth = dimension == 3 ? depth : 1;
    // Refuse data shorter than the whole chain of every face or slice.
    size_t chain = 0;
    // At 4 bytes per pixel, a 4x4 texture with 3 levels needs 64 + 16 + 4 = 84 bytes; as a volume
    // of depth 4 it needs 256 + 32 + 4 = 292.
    for (int m = 0; m < mipCount; ++m)
        chain += size_t(ImageBytes(Max(width >> m, 1), Max(height >> m, 1), format)) * size_t(Max(levelDepth >> m, 1));
    if (stride == 0)
        stride = chain;
    // The last face need not be padded up to the stride. Six faces with a stride of 100 and a
    // chain of 84 need 5 * 100 + 84 = 584 bytes.
    if (data == nullptr || stride < chain || dataSize < stride * size_t(faces - 1) + chain)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "Texture upload refused: %zu bytes given, the mip chain needs %zu bytes per face or slice", dataSize,
                 chain);
        ErrorString(text);
        return 0;
    }
    GLTextureRecord* record = GetTextureRecord(id);
    if (record == nullptr)
        return 0;
    EnsureGLTexture(*record, dimension);
    record->dimension = dimension;
    if (caps.gl.finishBeforeTextureUpload && !s_FlushedThisFrame)
    {
        m_Api.Submit(1);
        s_FlushedThisFrame = true;
    }
    BindTextureForDraw(record->name, dimension, 0);
    const GLenum target = TargetOf(m_Api, dimension);
    // The swizzle comes from the row of the source format, not of the upload format. A row without
    // one gives null and the channels stay as they are. The four swizzle parameters are
    // consecutive enums, so i steps from red to alpha.
    if (caps.gl.swizzleSupport == 2 && (format == 1 || format == 8 || format == 9 || format == 14))
        if (const GLenum* swizzle = GLEnumTables::Swizzle(
                m_Api.GetEnumTables().RowRecord(m_Api.GetEnumTables().FormatRow(format, false)).swizzle))
            for (int i = 0; i < 4; ++i)
                m_Api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R + i, GLint(swizzle[i]));
    const bool compressed = services->IsCompressedFormat(format);
    // The range test must come before the array access, as a format at or past the table's end has
    // no support flag to read.
    const bool decompress =
        compressed && format < kGraphicsCapsTextureFormatCount && !caps.supportsTextureFormat[format];
    // The record and its GL name exist by now, but size, format row and mip count still hold their
    // earlier values when this returns.
    if (decompress && !services->CanDecompress())
    {
        ErrorString("Texture upload refused: the format cannot be sampled and cannot be decompressed here");
        return 0;
    }
    const int uploadFormat = SubstituteFormat(format, decompress, caps, IsGLESLevel(m_Level));
    // Decompression and conversion exclude each other. Format 5, for instance, has upload format 4
    // and goes through ConvertPixels.
    const bool convert = uploadFormat != format && !decompress;

    const int row = m_Api.GetEnumTables().FormatRow(uploadFormat, colorSpace != 0);
    const GLFormatRow& formatRow = m_Api.GetEnumTables().RowRecord(row);
    record->width = width;
    record->height = height;
    // CopyTexture uses this as its number of layers: 6 for a cube, the slice count for an array, 1
    // for a 2D texture. For a volume it is the real depth.
    record->depth = dimension == 4 ? 6 : arrays ? depth : levelDepth;
    record->formatRow = row;
    int mips = mipCount;
    // Arrays are allocated up front even without the storage flag, because their slices are
    // written one by one with sub-image calls, which need existing levels. Other textures without
    // the flag get each level defined in the loop below.
    if ((formatRow.flags & kGLFormatStorage) != 0 || arrays)
        mips =
            AllocateTextureStorage(record->name, dimension, row, mipCount, width, height, arrays ? depth : levelDepth);
    // This may be less than mipCount. Record, upload loop and m_LastUploadMipCount must all use
    // the shortened count, or levels without storage would be written or copied.
    record->mipCount = mips;
    m_LastUploadMipCount = mips;
    std::vector<uint8_t> temporary;
    // Sized for level 0, the largest, so the same buffer serves the smaller levels and the other
    // faces.
    if (decompress || convert)
        temporary.resize(size_t(ImageBytes(width, height, uploadFormat)) * size_t(levelDepth) + 64);
    size_t uploaded = 0;
    const bool uploadCompressed = (formatRow.flags & kGLFormatCompressed) != 0;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts again from the stride. Levels cut from the end of a chain are skipped
        // this way and do not shift the next face.
        const uint8_t* pointer = data + stride * size_t(face);
        for (int m = 0; m < mips; ++m)
        {
            // Each edge stops at 1 on its own: level 3 of a 16x4 texture is 2x1, not 2x0.
            const int w = Max(width >> m, 1), h = Max(height >> m, 1), d = Max(levelDepth >> m, 1);
            const size_t sourceBytes = size_t(ImageBytes(w, h, format)) * size_t(d);
            const uint8_t* pixels = pointer;
            if (decompress)
            {
                services->Decompress(format, uploadFormat, w, h, pointer, temporary.data());
                pixels = temporary.data();
            }
            else if (convert)
            {
                // ConvertPixels takes a width and a height but no depth, so a volume is converted
                // slice by slice. The row pitch is the slice size divided by the rows: 4x4 at 2
                // bytes per pixel is 32 / 4 = 8.
                const size_t sliceIn = ImageBytes(w, h, format), sliceOut = ImageBytes(w, h, uploadFormat);
                for (int z = 0; z < d; ++z)
                    services->ConvertPixels(format, pointer + sliceIn * z, int(sliceIn / size_t(h)), uploadFormat,
                                            temporary.data() + sliceOut * z, int(sliceOut / size_t(h)), w, h);
                pixels = temporary.data();
            }
            // Measured in the upload format, while the read pointer advances in the source format.
            // For a 4x4 level going from 2 to 4 bytes per pixel, GL gets 64 bytes and the pointer
            // moves by 32.
            const GLsizei imageSize = GLsizei(ImageBytes(w, h, uploadFormat) * uint32_t(d));
            const GLenum faceTarget = dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
            const bool storage = (formatRow.flags & kGLFormatStorage) != 0;
            const GLenum internal = m_Level == kGLContextLevelES20 ? formatRow.format : formatRow.internalFormat;
            // The slice index is the z offset of the call. In a cube array, face 2 of the second
            // cube is slice 8.
            if (arrays)
            {
                if (uploadCompressed)
                    m_Api.glCompressedTexSubImage3D(target, m, 0, 0, face, w, h, 1, formatRow.internalFormat, imageSize,
                                                    pixels);
                else
                    m_Api.glTexSubImage3D(target, m, 0, 0, face, w, h, 1, formatRow.format, formatRow.type, pixels);
            }
            else if (dimension == 3)
            {
                // Levels made by glTexStorage are immutable and accept only sub-image writes.
                // Without the storage flag, glTexImage3D defines the level and fills it in one
                // call. The 2D branches below make the same choice.
                if (storage)
                    m_Api.glTexSubImage3D(target, m, 0, 0, 0, w, h, d, formatRow.format, formatRow.type, pixels);
                else
                    m_Api.glTexImage3D(target, m, GLint(internal), w, h, d, 0, formatRow.format, formatRow.type,
                                       pixels);
            }
            else if (uploadCompressed)
            {
                if (storage)
                    m_Api.glCompressedTexSubImage2D(faceTarget, m, 0, 0, w, h, formatRow.internalFormat, imageSize,
                                                    pixels);
                else
                    m_Api.glCompressedTexImage2D(faceTarget, m, formatRow.internalFormat, w, h, 0, imageSize, pixels);
            }
            else if (storage)
                m_Api.glTexSubImage2D(faceTarget, m, 0, 0, w, h, formatRow.format, formatRow.type, pixels);
            else
                m_Api.glTexImage2D(faceTarget, m, GLint(internal), w, h, 0, formatRow.format, formatRow.type, pixels);
            uploaded += size_t(imageSize);
            pointer += sourceBytes;
        }
    }
    return uploaded;
}

// A dimension below 2 is treated as plain 2D. Stride 0 is enough because there is a single chain.
void GfxDeviceGLES::UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                    int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t,
                                    int32_t colorSpace)
{
    UploadTexture(texture, dimension < 2 ? 2 : dimension, data, dataSize, 0, width, height, 1, format, mipCount,
                  colorSpace);
}

// faceDataSize becomes the stride, so the faces may have padding between them; 0 means they follow
// each other directly.
void GfxDeviceGLES::UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize,
                                      size_t faceDataSize, int32_t width, int32_t format, int32_t mipCount, uint32_t,
                                      int32_t colorSpace)
{
    UploadTexture(texture, 4, data, dataSize, faceDataSize, width, width, 1, format, mipCount, colorSpace);
}

// Volumes take the format row for color space 0, as this call has no color space parameter.
void GfxDeviceGLES::UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    UploadTexture(texture, 3, data, dataSize, 0, width, height, depth, format, mipCount, 0);
}

// A negative count becomes 0 before the multiplication, since it would turn into a huge size_t.
// UploadTexture then refuses the depth.
void GfxDeviceGLES::UploadTexture2DArray(DeviceTextureId texture, const uint8_t* data, size_t elementSize,
                                         int32_t width, int32_t height, int32_t elementCount, int32_t format,
                                         int32_t mipCount, uint32_t, int32_t colorSpace)
{
    UploadTexture(texture, 5, data, elementSize * size_t(elementCount > 0 ? elementCount : 0), elementSize, width,
                  height, elementCount, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize, int32_t width,
                                           int32_t elementCount, int32_t format, int32_t mipCount, uint32_t,
                                           int32_t colorSpace)
{
    // Cube arrays are addressed by face, so 2 cubes make 12 slices, and faceSize is the distance
    // between two faces rather than two cubes.
    const int slices = 6 * elementCount;
    UploadTexture(texture, 6, data, faceSize * size_t(slices > 0 ? slices : 0), faceSize, width, width, slices, format,
                  mipCount, colorSpace);
}

// Writes into a level that must already exist: a new id gets a GL name here but no storage. Short
// data and empty rectangles are ignored silently.
void GfxDeviceGLES::UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t dataSize,
                                           int32_t mipLevel, int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t format, int32_t colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    if (data == nullptr || width <= 0 || height <= 0 || dataSize < ImageBytes(width, height, format))
        return;
    GLTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    EnsureGLTexture(*record, 2);
    BindTextureForDraw(record->name, 2, 0);
    const bool compressed = services.IsCompressedFormat(format);
    const bool decompress = compressed && !caps.supportsTextureFormat[format];
    // The same substitution as in UploadTexture, so that the region arrives in the format in which
    // the full texture was stored.
    const int uploadFormat = SubstituteFormat(format, decompress, caps, IsGLESLevel(m_Level));
    const GLFormatRow& row =
        m_Api.GetEnumTables().RowRecord(m_Api.GetEnumTables().FormatRow(uploadFormat, colorSpace != 0));
    if (uploadFormat == format)
    {
        if ((row.flags & kGLFormatCompressed) != 0)
            m_Api.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat,
                                            GLsizei(ImageBytes(width, height, format)), data);
        else
            m_Api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, data);
        return;
    }
    // There is no path here that decompresses a region, so such a call leaves the earlier pixels
    // in place.
    if (decompress || GfxImageServicesSeam().Installed() == nullptr)
        return;
    std::vector<uint8_t> temporary(ImageBytes(width, height, uploadFormat));
    services.ConvertPixels(format, data, int(ImageBytes(width, 1, format)), uploadFormat, temporary.data(),
                           int(ImageBytes(width, 1, uploadFormat)), width, height);
    m_Api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, temporary.data());
}

// Works before or after the upload, as it creates record and name when needed. The state is stored
// in the GL texture itself, so it must be bound first. wrapU sets the mode of S, T and R alike: 0
// repeats, other values clamp to the edge.
void GfxDeviceGLES::SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU, int32_t,
                                     int32_t, bool hasMipMap, int32_t anisoLevel, float mipBias)
{
    if (dimension < 2 || dimension > 6)
        return;
    GLTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    EnsureGLTexture(*record, dimension);
    BindTextureForDraw(record->name, dimension, 0);
    const GLenum target = TargetOf(m_Api, dimension);
    if (filter == 2 && !hasMipMap)
        filter = 1;
    const GLint wrap = wrapU == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (caps.has3DTexture)
        m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Filter 0 takes the nearest texel of the nearest level, 1 blends texels within the nearest
    // level and 2 also blends two levels. Without mips the plain filters above must stay, since a
    // mipmap filter needs a complete chain.
    if (hasMipMap)
        minFilter = filter == 0   ? GL_NEAREST_MIPMAP_NEAREST
                    : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST
                                  : GL_LINEAR_MIPMAP_LINEAR;
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    // The level is capped at the driver's limit: 16 requested with a maximum of 8 gives 8. Zero or
    // less leaves the current setting untouched.
    if (caps.hasAnisoFilter && anisoLevel > 0)
        m_Api.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY,
                              float(anisoLevel < caps.maxAnisotropy ? anisoLevel : caps.maxAnisotropy));
    // OpenGL ES has no LOD bias as a texture parameter, hence the additional test for a desktop
    // level.
    if (caps.hasMipLevelBias && IsGLDesktopLevel(m_Level))
        m_Api.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (caps.gl.hasSRGBDecode)
        m_Api.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
}

// An id without a record binds texture 0, so the unit does not keep showing the texture of an
// earlier draw. A null array does nothing.
void GfxDeviceGLES::SetTextures(int32_t, int32_t count, const GfxTextureBinding* bindings)
{
    for (int i = 0; i < count && bindings != nullptr; ++i)
    {
        const GLTextureRecord* record = FindTextureRecord(bindings[i].texture);
        const int unit = bindings[i].textureRegister;
        if (record != nullptr)
        {
            MarkBarrierIfWritten(record->lastShaderWrite, 3);
            BindTextureForDraw(record->name, record->dimension, unit);
        }
        else
            BindTextureForDraw(0, 2, unit);
    }
}

// The order matters. The sparse entry goes first, so a reused id does not find old tile sizes.
// m_State must forget the name because GL may hand out a deleted name again. The record is freed
// last, as its name is read until then.
void GfxDeviceGLES::DeleteTexture(DeviceTextureId texture)
{
    GLTextureRecord* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    EraseSparseEntry(texture.m_ID);
    m_State.ForgetTexture(record->name);
    GetGfxResourceIdMap()->Remove(texture.m_ID);
    m_Api.DeleteTexture(record->name);
    DeleteLabelled(record, kMemGfxDevice);
}

// Binds on m_Api and restores the previous texture, so it can run between draws without disturbing
// the unit's binding.
void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (surface.object == nullptr)
        return;
    const GLTextureRecord* record = FindTextureRecord(surface.object->textureID);
    if (record == nullptr || record->name == 0)
        return;
    const int unit = m_Api.GetActiveTexture() < 0 ? 0 : m_Api.GetActiveTexture();
    const GLuint previous = m_Api.GetBoundTexture(unit);
    const int previousTarget = m_Api.GetBoundTextureTarget(unit);
    m_Api.BindTexture(record->name, record->dimension);
    m_Api.glGenerateMipmap(TargetOf(m_Api, record->dimension));
    m_Api.BindTexture(previous, previousTarget);
}

// The queue holds plain pointers that FlushMipmapQueue dereferences, so a surface must be taken
// out with RemoveFromMipmapQueue before it is freed. A surface queued twice gets its mips
// generated twice.
void GfxDeviceGLES::QueueMipmapGeneration(GLRenderSurface* surface)
{
    m_MipmapQueue.push_back(surface);
}

// Removes every entry for the surface, not just the first.
void GfxDeviceGLES::RemoveFromMipmapQueue(GLRenderSurface* surface)
{
    std::erase(m_MipmapQueue, surface);
}

// The queue is swapped out before the work starts, so it is already empty during the loop.
// Surfaces whose texture has lost its record since queuing are skipped.
void GfxDeviceGLES::FlushMipmapQueue()
{
    std::vector<GLRenderSurface*> queued;
    queued.swap(m_MipmapQueue);
    for (GLRenderSurface* surface : queued)
        if (FindTextureRecord(surface->textureID) != nullptr)
            GenerateRenderSurfaceMips(RenderSurfaceHandle{surface});
}

// Gives true only when both textures exist, their formats match and the context can copy images.
// Both output pointers are set even on failure and may then be null. Missing copy support gives
// false without a message.
bool GfxDeviceGLES::CopyTextureCheck(DeviceTextureId source, DeviceTextureId destination, GLTextureRecord** src,
                                     GLTextureRecord** dst)
{
    *src = FindTextureRecord(source);
    *dst = FindTextureRecord(destination);
    if (*src == nullptr || (*src)->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that "
                    "is not created yet?");
        return false;
    }
    if (*dst == nullptr || (*dst)->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                    "that is not created yet?");
        return false;
    }
    const GLFormatRow& a = m_Api.GetEnumTables().RowRecord((*src)->formatRow);
    const GLFormatRow& b = m_Api.GetEnumTables().RowRecord((*dst)->formatRow);
    // glCopyImageSubData copies raw blocks without conversion, so block sizes must agree while the
    // formats may differ: 4 bytes to another 4-byte format passes, 4 to 8 does not.
    if (a.bytes != b.bytes)
    {
        char text[200];
        snprintf(text, sizeof(text),
                 "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                 "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                 int(a.internalFormat), a.bytes, int(b.internalFormat), b.bytes);
        ErrorString(text);
        return false;
    }
    return GetGraphicsCaps().gl.hasCopyImage && m_Api.glCopyImageSubData != nullptr;
}

namespace
{
// Makes one GL call per layer and level. The size halves with each level, 64x16 becoming 8x2 at k
// = 3, but the x and y offsets do not, so a copy of several levels has to start at 0, 0. Depth
// counts only for a volume destination.
void CopyLevels(GLApi& api, const GLTextureRecord& src, const GLTextureRecord& dst, int layers, int levels,
                int sourceMip, int destinationMip, int sourceX, int sourceY, int destinationX, int destinationY,
                int sourceZ, int destinationZ, int width, int height, int depth)
{
    const GLenum sourceTarget = TargetOf(api, src.dimension), destinationTarget = TargetOf(api, dst.dimension);
    for (int j = 0; j < layers; ++j)
        for (int k = 0; k < levels; ++k)
            api.glCopyImageSubData(src.name, sourceTarget, sourceMip + k, sourceX, sourceY, sourceZ + j, dst.name,
                                   destinationTarget, destinationMip + k, destinationX, destinationY, destinationZ + j,
                                   Max(width >> k, 1), Max(height >> k, 1),
                                   dst.dimension == 3 ? Max(depth >> k, 1) : 1);
}
} // namespace

// Copies the source's full chain, so the destination needs at least as many levels and layers. A
// volume goes over whole in one call per level, while cubes and arrays go layer by layer.
void GfxDeviceGLES::CopyTexture(DeviceTextureId source, DeviceTextureId destination)
{
    GLTextureRecord *src, *dst;
    if (!CopyTextureCheck(source, destination, &src, &dst))
        return;
    const bool toVolume = dst->dimension == 3;
    CopyLevels(m_Api, *src, *dst, toVolume ? 1 : src->depth, src->mipCount, 0, 0, 0, 0, 0, 0, 0, 0, src->width,
               src->height, toVolume ? src->depth : 1);
}

// The element is passed as the z offset: a cube face, an array slice or a depth slice. The size is
// that of the chosen source level, so a width of 64 at mip 2 copies 16 texels.
void GfxDeviceGLES::CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t,
                                       DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                                       int32_t)
{
    GLTextureRecord *src, *dst;
    if (!CopyTextureCheck(source, destination, &src, &dst))
        return;
    CopyLevels(m_Api, *src, *dst, 1, 1, sourceMip, destinationMip, 0, 0, 0, 0, sourceElement, destinationElement,
               Max(src->width >> sourceMip, 1), Max(src->height >> sourceMip, 1), 1);
}

// Offsets and size are in texels of the chosen mip levels, not of level 0, and are passed on
// without clamping.
void GfxDeviceGLES::CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t,
                                      int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                      DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                                      int32_t, int32_t destinationX, int32_t destinationY)
{
    GLTextureRecord *src, *dst;
    if (!CopyTextureCheck(source, destination, &src, &dst))
        return;
    CopyLevels(m_Api, *src, *dst, 1, 1, sourceMip, destinationMip, sourceX, sourceY, destinationX, destinationY,
               sourceElement, destinationElement, width, height, 1);
}

// The pointer is not an address: its value is the GL texture name. Size, format row and mip count
// of the record are not filled in here.
void GfxDeviceGLES::RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t kind)
{
    GLTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    record->name = GLuint(reinterpret_cast<uintptr_t>(nativeTexture));
    record->dimension = kind;
}

// Frees the record but leaves the GL texture alive, because it was created outside this device.
// DeleteTexture would delete the GL object as well.
void GfxDeviceGLES::UnregisterNativeTexture(DeviceTextureId texture)
{
    GLTextureRecord* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    GetGfxResourceIdMap()->Remove(texture.m_ID);
    DeleteLabelled(record, kMemGfxDevice);
}

// The inverse of RegisterNativeTexture: the GL name travels in the pointer value. An unknown id
// and a name of 0 both come out as null.
void* GfxDeviceGLES::GetNativeTexturePointer(DeviceTextureId texture)
{
    const GLTextureRecord* record = FindTextureRecord(texture);
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->name)) : nullptr;
}

void GfxDeviceGLES::SetTextureName(DeviceTextureId texture, const char* name)
{
    const GLTextureRecord* record = FindTextureRecord(texture);
    if (record != nullptr && name != nullptr && GetGraphicsCaps().gl.hasDebugLabel)
        m_Api.SetObjectLabel(7, record->name, GLsizei(strlen(name)), name);
}

namespace
{
// The sparse textures by texture id, for the one OpenGL device of the process.
struct SparseEntry
{
    // Sizes are in texels, width and height those of level 0. Levels from firstTailLevel on are
    // committed at creation; the ones before it are committed tile by tile.
    int width, height, tileWidth, tileHeight, firstTailLevel, formatRow;
};
std::map<int32_t, SparseEntry>& SparseEntries()
{
    static std::map<int32_t, SparseEntry> entries;
    return entries;
}

constexpr GLenum kTextureSparse = 0x91A6;
constexpr GLenum kVirtualPageSizeX = 0x9195;
constexpr GLenum kVirtualPageSizeY = 0x9196;
constexpr GLenum kNumSparseLevels = 0x91AA;
void EraseSparseEntry(int32_t id)
{
    SparseEntries().erase(id);
}
} // namespace

// On failure the result keeps its default values. The old entry is dropped first, so after a
// failed attempt UploadSparseTextureTile ignores the texture instead of using outdated tile sizes.
SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(DeviceTextureId texture, int32_t width, int32_t height,
                                                     int32_t format, int32_t mipCount)
{
    SparseTextureInfo info;
    SparseEntries().erase(texture.m_ID);
    GLTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
        return info;
    if (!GetGraphicsCaps().supportsSparseTextures || m_Api.glTexPageCommitment == nullptr)
    {
        ErrorString("Sparse textures are not supported by this OpenGL context");
        return info;
    }
    const int row = m_Api.GetEnumTables().FormatRow(format, false);
    const GLFormatRow& formatRow = m_Api.GetEnumTables().RowRecord(row);
    EnsureGLTexture(*record, 2);
    record->formatRow = row;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    BindTextureForDraw(record->name, 2, 0);
    GLint tileWidth = 1, tileHeight = 1, tailLevel = 0;
    m_Api.glGetInternalformativ(GL_TEXTURE_2D, formatRow.internalFormat, kVirtualPageSizeX, 1, &tileWidth);
    m_Api.glGetInternalformativ(GL_TEXTURE_2D, formatRow.internalFormat, kVirtualPageSizeY, 1, &tileHeight);
    // Pages are committed in whole tiles. With 128x128 tiles, 512x256 passes, but a width of 500
    // leaves a remainder of 116 and is refused.
    if (tileWidth <= 0 || tileHeight <= 0 || width % tileWidth != 0 || height % tileHeight != 0)
    {
        char text[200];
        snprintf(text, sizeof(text),
                 "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying "
                 "to create texture of size %ix%i",
                 int(tileWidth), int(tileHeight), width, height);
        ErrorString(text);
        return info;
    }
    // The sparse flag must be set before the storage is allocated. Once glTexStorage2D has run,
    // the texture is immutable and the flag can no longer be changed.
    m_Api.glTexParameteri(GL_TEXTURE_2D, kTextureSparse, 1);
    m_Api.glTexStorage2D(GL_TEXTURE_2D, mipCount, formatRow.internalFormat, width, height);
    m_Api.glGetTexParameteriv(GL_TEXTURE_2D, kNumSparseLevels, &tailLevel);
    // The small levels of the tail get their memory in one go here, since they do not fill whole
    // tiles. For a width of 1024 and a tail starting at level 3, the committed region is 128 wide.
    // A tail level equal to mipCount means there is no tail.
    if (tailLevel < mipCount)
        m_Api.glTexPageCommitment(GL_TEXTURE_2D, tailLevel, 0, 0, 0, Max(width >> tailLevel, 1),
                                  Max(height >> tailLevel, 1), 1, GL_TRUE);
    SparseEntries()[texture.m_ID] = SparseEntry{width, height, tileWidth, tileHeight, tailLevel, row};
    info.tileWidth = tileWidth;
    info.tileHeight = tileHeight;
    return info;
}

// With data, the tile is given memory and filled; with null its memory is released. Ids that
// CreateSparseTexture has not set up are ignored.
void GfxDeviceGLES::UploadSparseTextureTile(DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                            const uint8_t* data, size_t dataSize, int32_t)
{
    auto found = SparseEntries().find(texture.m_ID);
    if (found == SparseEntries().end() || mipLevel < 0)
        return;
    const SparseEntry& entry = found->second;
    GLTextureRecord* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    EnsureGLTexture(*record, 2);
    BindTextureForDraw(record->name, 2, 0);
    // Tile indices count tiles within the given level: index 2 with 128 wide tiles starts at texel
    // 256.
    const int x = tileX * entry.tileWidth, y = tileY * entry.tileHeight;
    // The commitment must precede the write, as GL discards texels written to pages without
    // memory. Tail levels are skipped because they stay committed from creation on.
    if (mipLevel < entry.firstTailLevel)
        m_Api.glTexPageCommitment(GL_TEXTURE_2D, mipLevel, x, y, 0, entry.tileWidth, entry.tileHeight, 1,
                                  data != nullptr ? GL_TRUE : GL_FALSE);
    if (data == nullptr)
        return;
    // A small level can be narrower than a tile: 1024 wide at level 4 is 64, so only 64 texels of
    // a 128 wide tile are written.
    const int w = std::min(entry.tileWidth, Max(entry.width >> mipLevel, 1));
    const int h = std::min(entry.tileHeight, Max(entry.height >> mipLevel, 1));
    const GLFormatRow& row = m_Api.GetEnumTables().RowRecord(entry.formatRow);
    // Compressed data is passed with its given size. Other data must cover the whole region, 128 *
    // 128 * 4 = 65536 bytes for a full tile at 4 bytes per texel; shorter data is not uploaded,
    // though the tile remains committed.
    if ((row.flags & kGLFormatCompressed) != 0)
        m_Api.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, w, h, row.internalFormat, GLsizei(dataSize),
                                        data);
    else if (dataSize >= size_t(w) * size_t(h) * size_t(row.bytes > 0 ? row.bytes : 1))
        m_Api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, w, h, row.format, row.type, data);
}

// Has to be called at each frame end; otherwise uploads of later frames would go without the
// Submit that finishBeforeTextureUpload asks for.
void GfxDeviceGLES::EndFrameTextureMarker()
{
    s_FlushedThisFrame = false;
}
