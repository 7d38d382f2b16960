/*
 * Follows a texture from its stored form to the device. Bytes made by the test-side writer are
 * read through plain, byte-swapped or type-tree readers and the resulting pixels compared; uploads
 * are checked for size, levels and bytes as the device got them, and sampler settings through the
 * line the device logs. Several cases turn on shared capabilities or limits, which are set before
 * the call that consults them; the fixture puts back the ones it saved.
 */
#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"
#include "Tools/SerializedFile/TextureWriter.h"

namespace
{
using TextureStoredFormTest = TextureDeviceTest;
using TextureUploadTest = TextureDeviceTest;
using TextureSettingsTest = TextureDeviceTest;

// Reads one texture and checks that the reader stopped exactly at the end, so a field read too
// wide, too narrow or not at all shows up even when the pixels look right.
void ReadBinary(Texture2D& texture, const std::vector<uint8_t>& bytes, bool swapped)
{
    if (swapped)
    {
        SwappedBinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
        texture.TransferBinaryReadSwapped(reader);
        EXPECT_EQ(bytes.size(), reader.GetPosition());
    }
    else
    {
        BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
        texture.TransferBinaryRead(reader);
        EXPECT_EQ(bytes.size(), reader.GetPosition());
    }
}

// Builds a stored texture whose parts agree with one another, for a test to alter. For 8 x 4 with
// 4 levels the chain holds 32 + 8 + 2 + 1 = 43 pixels, or 172 bytes, each set to its index modulo
// 256.
StoredTexture2D RGBA32Texture(int width, int height, int mipCount)
{
    StoredTexture2D stored;
    stored.width = width;
    stored.height = height;
    stored.format = kTexFormatRGBA32;
    stored.mipCount = mipCount;
    stored.completeImageSize = int(CalculateMipChainSize(width, height, kTexFormatRGBA32, mipCount));
    stored.imageData.resize(size_t(stored.completeImageSize));
    for (size_t i = 0; i < stored.imageData.size(); ++i)
        stored.imageData[i] = uint8_t(i);
    return stored;
}
} // namespace

TEST_F(TextureStoredFormTest, InitTextureTakesTheLargestSizeAndRefusesBadFormats)
{
    LogEntryCapture log;
    TextureHandle texture = NewTexture();
    // Crunched data has no computed image size, so the largest size costs no memory.
    EXPECT_TRUE(texture->InitTexture(16384, 16384, kTexFormatCrunchedDXT1, 0, 1, -1));
    EXPECT_EQ(16384, texture->GetDataWidth());
    EXPECT_FALSE(texture->InitTexture(16385, 16384, kTexFormatCrunchedDXT1, 0, 1, -1));
    EXPECT_FALSE(texture->InitTexture(8, 8, 38, 0, 1, -1));
    EXPECT_EQ((std::vector<std::string>{"Texture has out of range width / height", "TextureFormat is invalid!"}),
              log.Messages());
}

TEST_F(TextureStoredFormTest, ReadsWhatItWritesAndRepairsSettings)
{
    StoredTexture2D stored = RGBA32Texture(8, 4, 4);
    stored.filterMode = 5;
    stored.wrapMode = 7;
    TextureHandle texture = NewTexture();
    ReadBinary(*texture, WriteTexture2DStoredForm(stored, false, false), false);
    // CheckConsistency brings settings into range: filter 5 drops to 2 and wrap 7 to 1, while the
    // negative wrap further down rises to 0.
    texture->CheckConsistency();
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);
    EXPECT_EQ(4, texture->GetMipmapCount());
    ASSERT_NE(nullptr, texture->GetImageData());
    EXPECT_EQ(0, memcmp(stored.imageData.data(), texture->GetImageData()->GetData(), stored.imageData.size()));

    stored.wrapMode = -3;
    ReadBinary(*texture, WriteTexture2DStoredForm(stored, false, false), false);
    texture->CheckConsistency();
    EXPECT_EQ(0, texture->GetSettings().m_WrapMode);

    // Written back, the bytes are the stored form again.
    stored.filterMode = 2;
    stored.wrapMode = 0;
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        texture->TransferBinaryWrite(writer);
    }
    const std::vector<uint8_t> expected = WriteTexture2DStoredForm(stored, false, false);
    ASSERT_EQ(expected.size(), written.Size());
    EXPECT_EQ(0, memcmp(expected.data(), written.Data(), expected.size()));
}

TEST_F(TextureStoredFormTest, VersionOneMipMapFlagGivesTheFullChain)
{
    StoredTexture2D stored;
    stored.width = 64;
    stored.height = 16;
    stored.format = kTexFormatRGBA32;
    stored.mipMap = true;
    // 64 x 16 halves through 64, 32, 16, 8, 4, 2 and 1, where the longer side sets the count: 7
    // levels.
    stored.completeImageSize = int(CalculateMipChainSize(64, 16, kTexFormatRGBA32, 7));
    stored.imageData.resize(size_t(stored.completeImageSize), 9);
    // The last argument picks the old layout, and the type tree below gets the same choice. The
    // two must agree, since the reader finds the fields of the bytes through the tree.
    const std::vector<uint8_t> bytes = WriteTexture2DStoredForm(stored, false, true);
    TypeTreeBuilder builder("Texture2D");
    const TypeTree& tree = BuildTexture2DTypeTree(builder, true);

    TextureHandle texture = NewTexture();
    BlockArrayCacheReader cache(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    texture->TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
    EXPECT_EQ(7, texture->GetMipmapCount());
    ASSERT_NE(nullptr, texture->GetImageData());
    EXPECT_EQ(9, texture->GetImageData()->GetData()[0]);
    EXPECT_EQ(9, texture->GetImageData()->GetData()[stored.imageData.size() - 1]);
    EXPECT_EQ(stored.imageData.size(), texture->GetImageData()->GetImageSize());
}

TEST_F(TextureStoredFormTest, ByteSwappedFilesSwapEachElement)
{
    struct Case
    {
        TextureFormat format;
        // Bytes per unit that swaps as a whole: 2 for packed or half values, 4 for floats, and 1
        // where pixels are separate bytes and nothing may move.
        int element;
    };
    for (const Case& c : {Case{kTexFormatARGB4444, 2}, Case{kTexFormatRHalf, 2}, Case{kTexFormatRFloat, 4},
                          Case{kTexFormat22, 4}, Case{kTexFormatRGBA32, 1}})
    {
        StoredTexture2D stored;
        stored.width = stored.height = 2;
        stored.format = c.format;
        stored.completeImageSize = int(CalculateImageSize(2, 2, c.format));
        for (int i = 0; i < stored.completeImageSize; ++i)
            stored.imageData.push_back(uint8_t(i + 1));
        TextureHandle texture = NewTexture();
        ReadBinary(*texture, WriteTexture2DStoredForm(stored, true, false), true);
        ASSERT_NE(nullptr, texture->GetImageData()) << c.format;
        const uint8_t* read = texture->GetImageData()->GetData();
        for (int i = 0; i < stored.completeImageSize; ++i)
        {
            // The expected byte is the mirror within its element. With elements of 4, byte 5 is
            // element 1, position 1, and comes from stored byte 1 * 4 + 4 - 1 - 1 = 6; with
            // elements of 1 the index stays i.
            const int element = i / c.element, within = i % c.element;
            EXPECT_EQ(stored.imageData[size_t(element * c.element + c.element - 1 - within)], read[i])
                << "format " << c.format << " byte " << i;
        }
    }
}

TEST_F(TextureStoredFormTest, InconsistentDataKeepsNoPixels)
{
    struct Case
    {
        const char* what;
        void (*change)(StoredTexture2D&);
    };
    const Case cases[] = {
        {"invalid format", [](StoredTexture2D& s) { s.format = 37; }},
        {"too wide", [](StoredTexture2D& s) { s.width = 20000; }},
        {"negative height", [](StoredTexture2D& s) { s.height = -4; }},
        {"mips beyond the chain", [](StoredTexture2D& s) { s.mipCount = 9; }},
        {"short data", [](StoredTexture2D& s) { s.imageData.resize(s.imageData.size() - 4); }},
        {"image size lies", [](StoredTexture2D& s) { s.completeImageSize = 4; }},
        {"image count lies", [](StoredTexture2D& s) { s.imageCount = 3; }},
        // 4 GB of float pixels: a chain too large to keep is no empty chain.
        {"chain too large, stored as empty",
         [](StoredTexture2D& s)
         {
             // The first level alone takes 16384 x 16384 x 16 bytes = 2^32, one more than a 32-bit
             // size can hold. The stored size of 0 matches the empty data, so the refusal has to
             // come from the computed chain.
             s.width = s.height = 16384;
             s.format = kTexFormatRGBAFloat;
             s.completeImageSize = 0;
             s.imageData.clear();
         }},
    };
    for (const Case& c : cases)
    {
        StoredTexture2D stored = RGBA32Texture(8, 8, 4);
        c.change(stored);
        LogEntryCapture log;
        TextureHandle texture = NewTexture();
        ReadBinary(*texture, WriteTexture2DStoredForm(stored, false, false), false);
        // No pixels can mean no image data at all or image data without a buffer; both are
        // accepted.
        const bool kept = texture->GetImageData() != nullptr && texture->GetImageData()->GetData() != nullptr;
        EXPECT_FALSE(kept) << c.what;
        EXPECT_EQ(1u, log.Count()) << c.what;
    }
}

TEST_F(TextureStoredFormTest, StreamedUnreadablePixelsStayInTheFile)
{
    StoredTexture2D stored = RGBA32Texture(4, 4, 1);
    stored.readable = false;
    // No pixels are stored in line, while the image size still says 64 bytes; the stream fields
    // name where they lie.
    stored.imageData.clear();
    stored.streamPath = "sharedassets0.resource";
    stored.streamSize = uint32_t(stored.completeImageSize);
    TextureHandle texture = NewTexture();
    ReadBinary(*texture, WriteTexture2DStoredForm(stored, false, false), false);
    ASSERT_NE(nullptr, texture->GetImageData());
    EXPECT_EQ(nullptr, texture->GetImageData()->GetData());
    EXPECT_EQ("sharedassets0.resource", std::string(texture->GetStreamData().path.CStr()));
}

TEST_F(TextureUploadTest, MasterTextureLimitSkipsTopLevels)
{
    Texture::SetMasterTextureLimit(2, false);
    struct Case
    {
        int size, mips, uploadedSize, uploadedMips;
    };
    // Two levels are dropped where possible: 256 becomes 64 with 9 - 2 = 7 levels and 32 becomes 8
    // with 4. For 16 the same step would give 4, yet 8 is uploaded with 4 levels, so one level was
    // dropped.
    for (const Case& c : {Case{256, 9, 64, 7}, Case{32, 6, 8, 4}, Case{16, 5, 8, 4}})
    {
        TextureHandle texture = NewTexture();
        ASSERT_TRUE(texture->InitTexture(c.size, c.size, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, c.mips));
        device.uploads.clear();
        texture->UploadTexture();
        ASSERT_EQ(1u, device.uploads.size());
        const CapturedUpload& upload = device.uploads[0];
        EXPECT_EQ(c.uploadedSize, upload.width) << c.size;
        EXPECT_EQ(c.uploadedSize, upload.height) << c.size;
        EXPECT_EQ(c.uploadedMips, upload.mipCount) << c.size;
        EXPECT_EQ(CalculateMipChainSize(c.uploadedSize, c.uploadedSize, kTexFormatRGBA32, c.uploadedMips),
                  upload.bytes.size());
        EXPECT_EQ(3u, upload.uploadFlags); // readable
    }
}

TEST_F(TextureUploadTest, TooLargeTexturesUploadTheFallbackPixel)
{
    GetGraphicsCaps().maxTextureSize = 16;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    texture->UploadTexture();
    ASSERT_EQ(1u, device.uploads.size());
    const CapturedUpload& upload = device.uploads[0];
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 128, 255}), upload.bytes);
}

TEST_F(TextureUploadTest, NonPowerOfTwoWithoutSupportUploadsScaledAndPaddedCopies)
{
    GetGraphicsCaps().npot = 0;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1, -1));
    ImageView view;
    ASSERT_TRUE(texture->GetWriteImageReference(view, 0, 0));
    // Red holds the column and green the row, so an uploaded pixel tells where it came from.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 7, 255};
            memcpy(view.GetRowPtr(y) + x * 4, pixel, 4);
        }
    texture->UploadTexture();
    ASSERT_EQ(2u, device.uploads.size());
    const CapturedUpload& scaled = device.uploads[0];
    const CapturedUpload& padded = device.uploads[1];
    // The stretched copy goes to the main id and the padded one to the unscaled id, which is the
    // one GetTextureID hands out here.
    EXPECT_EQ(texture->GetMainTextureID().m_ID, scaled.texture);
    EXPECT_EQ(texture->GetUnscaledTextureID().m_ID, padded.texture);
    for (const CapturedUpload* upload : {&scaled, &padded})
    {
        EXPECT_EQ(128, upload->width);
        EXPECT_EQ(64, upload->height);
    }
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_FLOAT_EQ(1.0f / 100.0f, texture->GetTexelSize().x);
    EXPECT_FLOAT_EQ(1.0f / 60.0f, texture->GetTexelSize().y);
    // The padded copy keeps the pixels unscaled and repeats the last column and row.
    const uint8_t* row10 = padded.bytes.data() + 10 * 128 * 4;
    EXPECT_EQ(42, row10[42 * 4]);
    EXPECT_EQ(99, row10[120 * 4]);
    EXPECT_EQ(59, padded.bytes[size_t(63 * 128 + 5) * 4 + 1]);
    // The scaled copy stretches across the whole upload size.
    EXPECT_GT(scaled.bytes[size_t(10 * 128 + 127) * 4], 95);

    // With full support the texture uploads once, as it is.
    GetGraphicsCaps().npot = 2;
    device.uploads.clear();
    TextureHandle direct = NewTexture();
    ASSERT_TRUE(direct->InitTexture(100, 60, kTexFormatRGBA32, 0, 1, -1));
    direct->UploadTexture();
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(100, device.uploads[0].width);
    EXPECT_EQ(direct->GetMainTextureID(), direct->GetTextureID());
}

TEST_F(TextureUploadTest, UnreadableTexturesFreeTheirPixelsAfterTheUpload)
{
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    TextureImageData* queued = texture->GetImageData();
    // The added reference keeps the pointer valid after the texture lets go, which allows the
    // count to be read below.
    queued->AddRef(); // a device thread still holds the upload
    texture->SetIsReadable(false);
    texture->UploadTexture();
    EXPECT_EQ(nullptr, texture->GetImageData());
    EXPECT_EQ(1, queued->GetRefCount());
    queued->Release();
    // Readable textures upload with flags 3 in the test of the master limit; the missing 2 goes
    // with readability.
    EXPECT_EQ(1u, device.uploads[0].uploadFlags);
}

TEST_F(TextureUploadTest, WithoutACrunchDecoderNothingIsUploaded)
{
    LogEntryCapture log;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatCrunchedDXT1, Texture2D::kFlagMipChain, 1, -1));
    const std::vector<uint8_t> crunched(100, 0x5A);
    ASSERT_TRUE(texture->LoadRawTextureData(crunched.data(), crunched.size()));
    texture->UploadTexture();
    EXPECT_TRUE(device.uploads.empty());
    const std::vector<std::string> messages = log.Messages();
    // The failure to read the texture info is logged first, then the failed decompression with
    // size, format and levels; 64 x 64 has 7 levels.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Failed getting crunch texture info.", messages[0]);
    EXPECT_EQ("Failed to decompress Crunch texture data (size 64x64 format 28 mips 7)", messages[1]);
}

TEST_F(TextureSettingsTest, AnisotropyFollowsFilterModeAndForcedLimits)
{
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    const std::string id = "tex:" + std::to_string(texture->GetTextureID().m_ID);
    // Writes the settings directly, applies them once and returns the logged line. An empty string
    // for no line turns a missing call into a failed comparison instead of an access out of range.
    auto applied = [&](int filter, int aniso)
    {
        device.ClearLog();
        texture->GetSettings().m_FilterMode = filter;
        texture->GetSettings().m_Aniso = aniso;
        texture->ApplySettings();
        const std::vector<std::string> lines = device.Lines("SetTextureParams");
        return lines.empty() ? std::string() : lines[0];
    };
    // Filter mode 0 takes no anisotropy: the stored 8 reaches the device as 1.
    EXPECT_EQ("SetTextureParams(" + id + ", 2, 0, 0, 0, 0, false, 1, 0)", applied(0, 8));
    // Mode 2 forces a range of levels, which lifts 1 to 9 and holds 20 down to 16.
    Texture::SetAnisotropicFilteringMode(2, false);
    EXPECT_EQ("SetTextureParams(" + id + ", 2, 1, 0, 0, 0, false, 9, 0)", applied(1, 1));
    EXPECT_EQ("SetTextureParams(" + id + ", 2, 1, 0, 0, 0, false, 16, 0)", applied(1, 20));

    // Setting a value it already has does not apply again.
    device.ClearLog();
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    EXPECT_TRUE(device.Lines("SetTextureParams").empty());
    texture->SetWrapMode(1);
    EXPECT_EQ(1u, device.Lines("SetTextureParams").size());
}

// A stored level far past any device (or user limits past 16) reaches the
// device as no more than the device's maximum; a device that reports no
// maximum gets what the user limits leave.
TEST_F(TextureSettingsTest, AnisotropyNeverExceedsTheDevicesMaximum)
{
    // The fixture does not save the device's maximum, so this object notes it on construction and
    // puts it back in its destructor, which also runs when an ASSERT leaves the test early.
    struct Restore
    {
        int mode = Texture::GetAnisotropicFilteringMode();
        int deviceMaximum = GetGraphicsCaps().maxAnisotropy;
        ~Restore()
        {
            GetGraphicsCaps().maxAnisotropy = deviceMaximum;
            Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
            Texture::SetAnisotropicFilteringMode(mode, true);
        }
    } restore;
    Texture::SetAnisotropicFilteringMode(1, true);
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 0x40000000;
    struct Case
    {
        int deviceMaximum, userMaximum, expected;
    };
    // The smaller of the two maxima wins, as in {8, 16, 8} and {1, 16, 1}. A device maximum of 0
    // means none reported, so {0, 16, 16} keeps the user's limit and does not clamp to 0.
    const Case cases[] = {{8, 16, 8}, {16, 16, 16}, {1, 16, 1}, {0, 16, 16}, {8, 0x40000000, 8}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().maxAnisotropy = c.deviceMaximum;
        LogEntryCapture log; // user limits past 16 are reported, and kept
        Texture::SetUserAnisoLimits(1, c.userMaximum);
        EXPECT_EQ(texture->GetSettings().GetEffectiveAniso(), c.expected)
            << "device " << c.deviceMaximum << ", user " << c.userMaximum;
    }
}

TEST_F(TextureSettingsTest, NonPowerOfTwoTexturesClampOnRestrictedDevices)
{
    GetGraphicsCaps().npot = 1;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(12, 12, kTexFormatRGBA32, 0, 1, -1));
    device.ClearLog();
    texture->ApplySettings();
    const std::vector<std::string> lines = device.Lines("SetTextureParams");
    ASSERT_EQ(1u, lines.size());
    // The three values after the filter mode are the wrap modes; 0 would be repeat, 1 is clamp.
    EXPECT_NE(std::string::npos, lines[0].find(", 2, 1, 1, 1, 1, false")); // clamp, though the mode repeats
}

TEST_F(TextureSettingsTest, UserAnisotropyLimitsReportOutOfRangeValues)
{
    LogEntryCapture log;
    Texture::SetUserAnisoLimits(0, 17);
    int minimum = 0, maximum = 0;
    Texture::GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
    EXPECT_EQ((std::vector<std::string>{"gUserMinAniso < 1", "gUserMaxAniso > 16"}), log.Messages());
    Texture::SetGlobalAnisotropicFilteringLimits(4, 8);
    // -1 asks for the defaults, so the 4 and 8 set just before give way to 1 and 16.
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    Texture::GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(1, minimum);
    EXPECT_EQ(16, maximum);
}
