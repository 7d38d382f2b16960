/*
 * Checks the word stream that GpuProgramParameters packs from property sheets, comparing it with
 * expected 32-bit words. PrepareValues reads one sheet and leaves out parameters the sheet lacks,
 * while PrepareValuesFromSources takes a primary and a fallback sheet, then built-in values, then
 * defaults. The stream holds global values closed by 0xFFFF, a section for each constant buffer
 * closed the same way, a texture count with its entries, and a final 0xFFFFFFFF. Each test
 * declares parameters, calls Finalize, fills the sheets and then packs. The fixture provides the
 * property names and the thread's device that these steps rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
std::vector<uint32_t> Words(const DynamicArray<uint8_t>& buffer)
{
    // A tail shorter than four bytes is dropped, so an exact comparison needs a buffer of whole
    // words.
    std::vector<uint32_t> words(buffer.Size() / 4);
    memcpy(words.data(), buffer.Data(), words.size() * 4);
    return words;
}

uint32_t FloatBits(float f)
{
    // Copying the bytes keeps the exact bit pattern, which a cast to an integer would not: 2.0f
    // gives 0x40000000, not 2.
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// The property names, the thread's device and the built-in textures outlive a single test, so
// TearDown resets all three, even after a test that set no textures.
class ShaderValuePackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestPropertyNames();
        SetGfxDeviceForThread(&m_Device);
    }
    void TearDown() override
    {
        // The thread must let go of the device here, because m_Device is destroyed with the
        // fixture.
        SetGfxDeviceForThread(nullptr);
        RemoveTestPropertyNames();
        ClearBuiltinTextures();
    }
    int32_t Id(const char* name) { return TestPropertyId(name); }
    LoggingGfxDevice m_Device;
};

TEST_F(ShaderValuePackingTest, OneFloatPacksByteExactly)
{
    GpuProgramParameters p;
    p.AddVectorParam("_Float", 0, 0, 0, 1, -1, nullptr);
    // Five words of four bytes: header, value, end of the globals, texture count and end of the
    // stream.
    EXPECT_EQ(p.Finalize(), 20);
    PropertySheetData sheet;
    const float two = 2.0f;
    sheet.AddProperty(kShaderPropFloat, Id("_Float"), &two, 0);

    // The header carries the element count in its upper half and the parameter's place in the list
    // in its lower half, so 0x00010000 is one element of parameter 0.
    const std::vector<uint32_t> expected = {0x00010000u, 0x40000000u, 0x0000FFFFu, 0u, 0xFFFFFFFFu};
    DynamicArray<uint8_t> packed(kMemTempAlloc);
    p.PrepareValues(&sheet, packed);
    EXPECT_EQ(Words(packed), expected);
    DynamicArray<uint8_t> fromSources(kMemTempAlloc);
    p.PrepareValuesFromSources(&sheet, nullptr, fromSources, 0, nullptr, nullptr);
    EXPECT_EQ(Words(fromSources), expected);
    EXPECT_LE(fromSources.Size(), size_t(p.valueBufferSize));
}

TEST_F(ShaderValuePackingTest, ShortArraysAndMissingProperties)
{
    GpuProgramParameters p;
    // The parameter declares four elements but the sheet will hold two, which is where the two
    // packers part ways.
    p.AddVectorParam("_Floats", 0, 4, 0, 1, -1, nullptr);
    p.AddVectorParam("_Vector", 16, 0, 0, 4, -1, nullptr);
    p.Finalize();
    PropertySheetData sheet;
    const float values[2] = {1.0f, 3.0f};
    sheet.AddProperty(kShaderPropFloat, Id("_Floats"), values, 2);

    DynamicArray<uint8_t> packed(kMemTempAlloc);
    p.PrepareValues(&sheet, packed);
    // PrepareValues writes the count the sheet has, 2, and no header at all for the missing
    // _Vector.
    const std::vector<uint32_t> resolved = {0x00020000u, FloatBits(1.0f), FloatBits(3.0f), 0xFFFFu, 0u, 0xFFFFFFFFu};
    EXPECT_EQ(Words(packed), resolved);

    DynamicArray<uint8_t> fromSources(kMemTempAlloc);
    p.PrepareValuesFromSources(&sheet, nullptr, fromSources, 0, nullptr, nullptr);
    // Count 4 with two zero elements, then the missing vector as its default.
    const std::vector<uint32_t> filled = {
        0x00040000u, FloatBits(1.0f), FloatBits(3.0f), 0u, 0u, 0x00010001u, 0u, 0u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFFFFFu};
    EXPECT_EQ(Words(fromSources), filled);
    EXPECT_LE(fromSources.Size(), size_t(p.valueBufferSize));
}

TEST_F(ShaderValuePackingTest, ConstantBufferKindsAndTheDefaultMatrix)
{
    GpuProgramParameters p;
    p.constantBuffers.resize(3);
    p.constantBuffers[1].kind = kConstantBufferPerInstance;
    p.constantBuffers[2].kind = kConstantBufferDeviceFilled;
    // The same matrix goes into all three buffers, so any difference between their sections comes
    // from the buffer's kind.
    for (int cb = 0; cb < 3; ++cb)
        p.AddMatrixParam("_Matrix", 0, 0, 0, 4, cb, nullptr);
    p.Finalize();
    PropertySheetData sheet;
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    sheet.AddProperty(kShaderPropMatrix, Id("_Matrix"), &m, 0);

    DynamicArray<uint8_t> packed(kMemTempAlloc);
    p.PrepareValues(&sheet, packed);
    // Global end, cb0 and cb1 each 1 + 16 + 1 words, cb2 only its end, 0, end.
    std::vector<uint32_t> words = Words(packed);
    ASSERT_EQ(words.size(), 1u + 18 + 18 + 1 + 2);
    EXPECT_EQ(words[0], 0xFFFFu);
    EXPECT_EQ(words[1], 0x00010000u);
    // Word 0 ends the globals and word 1 is cb0's header, so the matrix fills words 2 to 17 and
    // its element 15 is the last of them.
    EXPECT_EQ(words[2 + 15], FloatBits(15.0f));
    // cb2 begins at 1 + 18 + 18 = 37 and has nothing but its end marker, although the sheet holds
    // its matrix.
    EXPECT_EQ(words[37], 0xFFFFu);

    DynamicArray<uint8_t> fromSources(kMemTempAlloc);
    p.PrepareValuesFromSources(nullptr, nullptr, fromSources, 0, nullptr, nullptr);
    words = Words(fromSources);
    // Only cb0 is packed; its missing matrix is the identity.
    ASSERT_EQ(words.size(), 1u + 18 + 1 + 1 + 2);
    EXPECT_EQ(words[2], FloatBits(1.0f));
    EXPECT_EQ(words[3], 0u);
    // Diagonal elements of a 4 x 4 matrix lie five apart, so element 5 is the next 1 after element
    // 0, at word 2 + 5.
    EXPECT_EQ(words[7], FloatBits(1.0f));
    // Word 18 closes cb0. The per-instance and device-filled buffers follow as bare end markers,
    // which keeps one section for each buffer.
    EXPECT_EQ(words[19], 0xFFFFu);
    EXPECT_EQ(words[20], 0xFFFFu);
}

TEST_F(ShaderValuePackingTest, TexturesByDimensionAndDefaults)
{
    GpuProgramParameters p;
    p.AddTextureParam("_MainTex", 3, 4, 1, nullptr);
    p.AddTextureParam("_BumpMap", 5, 6, 4, nullptr);
    p.AddTextureParam("_Cube", 7, 8, 4, nullptr);
    p.Finalize();
    PropertySheetData sheet;
    TexturePropertyValue twoD;
    twoD.textureID = 11;
    twoD.assignedDimension = 2;
    sheet.AddProperty(kShaderPropTexture, Id("_MainTex"), &twoD, 0);
    // A 2D texture under a parameter of dimension 4 is a deliberate mismatch: the property exists
    // but cannot be used.
    sheet.AddProperty(kShaderPropTexture, Id("_BumpMap"), &twoD, 0);

    DynamicArray<uint8_t> packed(kMemTempAlloc);
    p.PrepareValues(&sheet, packed);
    // Dimension 1 accepts the 2D texture; the cube parameter skips it; _Cube is missing.
    EXPECT_EQ(Words(packed), (std::vector<uint32_t>{0xFFFFu, 1u, 3u, 4u, 11u, 0xFFFFFFFFu}));

    BuiltinTextureSet set;
    // Defaults are looked up by the parameter's dimension, so slot 4 serves both _BumpMap and
    // _Cube.
    set.defaultIds[4].m_ID = 40;
    set.defaultValues[4].assignedDimension = 4;
    SetBuiltinTextures(set);
    DynamicArray<uint8_t> fromSources(kMemTempAlloc);
    LateBoundValues recorder;
    bool usedDefault = false;
    p.PrepareValuesFromSources(&sheet, nullptr, fromSources, 0, &recorder, &usedDefault);
    // Three entries follow the count, each made of the parameter's two numbers and a texture id.
    // The mismatched _BumpMap and the missing _Cube both get id 40.
    EXPECT_EQ(Words(fromSources),
              (std::vector<uint32_t>{0xFFFFu, 3u, 3u, 4u, 11u, 5u, 6u, 40u, 7u, 8u, 40u, 0xFFFFFFFFu}));
    EXPECT_TRUE(usedDefault);
    // Neither the texture found in the primary sheet nor the defaults are listed for filling
    // again.
    EXPECT_TRUE(recorder.lists[kLateBoundTexture].Empty());
}

TEST_F(ShaderValuePackingTest, RecorderListsWhatMustBeFilledAgain)
{
    GpuProgramParameters p;
    p.AddVectorParam("_Float", 0, 0, 0, 1, -1, nullptr);
    p.AddVectorParam("_Color", 4, 0, 0, 4, -1, nullptr);
    p.AddVectorParam("_Time", 8, 0, 0, 4, -1, nullptr);
    p.AddVectorParam("_Vector", 12, 2, 0, 4, -1, nullptr);
    p.AddBufferParam("_Buffer", 0, -1, -1, nullptr);
    p.Finalize();
    PropertySheetData primary;
    PropertySheetData fallback;
    const float one = 1.0f;
    const float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    primary.AddProperty(kShaderPropFloat, Id("_Float"), &one, 0);
    // _Other comes first so that _Color has index 1 among the fallback's vectors, which tells a
    // real index from a zero.
    fallback.AddProperty(kShaderPropVector, Id("_Other"), color, 0);
    fallback.AddProperty(kShaderPropVector, Id("_Color"), color, 0);
    const uint32_t handle = 77;
    fallback.AddProperty(kShaderPropBuffer, Id("_Buffer"), &handle, 0);
    const Vector4f time(1.0f, 2.0f, 3.0f, 4.0f);
    int32_t timeIndex = -1;
    // The index must be found before it is used, as -1 would address memory ahead of the array.
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeIndex));
    m_Device.GetBuiltinParamValues().vectors[timeIndex] = time;

    DynamicArray<uint8_t> packed(kMemTempAlloc);
    LateBoundValues recorder;
    // The 1000 is added to the recorded destinations and does not move the packed data, so the
    // checks subtract it before indexing words.
    p.PrepareValuesFromSources(&primary, &fallback, packed, 1000, &recorder, nullptr);
    const std::vector<uint32_t> words = Words(packed);
    // Float (primary) is not recorded; the colour comes from the fallback's
    // second vector, _Time from the device, the vector array from defaults.
    ASSERT_EQ(recorder.lists[kLateBoundFloat].Size(), 0u);
    ASSERT_EQ(recorder.lists[kLateBoundVector].Size(), 3u);
    const LateBoundValue& fromFallback = recorder.lists[kLateBoundVector][0];
    const LateBoundValue& builtin = recorder.lists[kLateBoundVector][1];
    const LateBoundValue& byDefault = recorder.lists[kLateBoundVector][2];
    EXPECT_EQ(fromFallback.sourceIndex, 1);
    // _Float takes bytes 0 to 7 with its header and _Color's header bytes 8 to 11, so the colour's
    // value starts at byte 12.
    EXPECT_EQ(fromFallback.destination, 1000u + 12u);
    EXPECT_EQ(builtin.sourceIndex, timeIndex);
    EXPECT_EQ(words[(builtin.destination - 1000) / 4], FloatBits(1.0f));
    EXPECT_EQ(words[(builtin.destination - 1000) / 4 + 3], FloatBits(4.0f));
    EXPECT_EQ(byDefault.sourceIndex, -1);
    EXPECT_EQ(byDefault.count, 2);
    // The total counts elements, not entries: one for _Color, one for _Time and two for the
    // _Vector array.
    EXPECT_EQ(recorder.totals[kLateBoundVector], 4u);
    ASSERT_EQ(recorder.lists[kLateBoundBuffer].Size(), 1u);
    EXPECT_EQ(words[(recorder.lists[kLateBoundBuffer][0].destination - 1000) / 4], 77u);
    EXPECT_EQ(words.back(), 0xFFFFFFFFu);
    EXPECT_LE(packed.Size(), size_t(p.valueBufferSize));
}

TEST_F(ShaderValuePackingTest, PackersAppendToWhatIsThere)
{
    GpuProgramParameters p;
    p.Finalize();
    DynamicArray<uint8_t> packed(kMemTempAlloc);
    packed.PushBack(0xAB);
    // Filling up to four bytes makes the existing content one whole word, so the appended stream
    // starts on a word boundary.
    packed.Resize(4);
    // With no parameters a null sheet is accepted, and the three closing words are still written
    // after the existing one.
    p.PrepareValues(nullptr, packed);
    EXPECT_EQ(Words(packed), (std::vector<uint32_t>{0xABu, 0xFFFFu, 0u, 0xFFFFFFFFu}));
}
} // namespace
