/*
 * Exercises a property sheet from single values up to arrays, texture records, flattened bytes and
 * the parameter packing that reads them. Entries are grouped by kind, and a setter adds or updates
 * one by name; Find then gives the entry index that the getters take. Adding a property of an
 * earlier kind shifts the entries behind it, so an index is good only until the next insertion.
 * Most tests share a fixture whose color space query reads a static variable, which each setup
 * puts back to gamma.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Runs the deferred creates before each name is initialized, so a test can call this first,
// whatever ran before it.
FastPropertyName Id(const char* name)
{
    RunDeferredCreates();
    FastPropertyName id;
    id.Init(name);
    return id;
}

// What the color space query answers: 0 for gamma, 1 for linear. It is static because the query is
// installed as a plain function pointer, which carries no object.
int s_ColorSpace = 0;
int ColorSpace()
{
    return s_ColorSpace;
}

class PropertyValueSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        // The static outlives each test, so a test that left it at 1 would otherwise change how
        // the next one stores gamma values.
        s_ColorSpace = 0;
    }
    // Declared ahead of the sheet, so the query is installed before the sheet is built and is
    // removed only after the sheet is destroyed.
    ScopedActiveColorSpaceQuery m_ColorSpace{&ColorSpace};
    PropertyValueSheet sheet;
};

TEST(ColorSpaceConversionTest, CurvesAndTheirExtensions)
{
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_EQ(LinearToGammaSpace(1.0f), 1.0f);
    // Negative input clamps to zero rather than being mirrored.
    EXPECT_EQ(LinearToGammaSpace(-0.5f), 0.0f);
    // Near black the curve is a straight line: 0.002 becomes 0.02584.
    EXPECT_EQ(LinearToGammaSpace(0.002f), 0.002f * 12.92f);
    // Above 1 a plain 1/2.2 power takes over, so 4 gives about 1.88.
    EXPECT_FLOAT_EQ(LinearToGammaSpace(4.0f), std::pow(4.0f, 1.0f / 2.2f));
    // The two directions must undo each other in both ranges; 2.0 covers the part above 1.
    for (float v : {0.01f, 0.2f, 0.5f, 0.9f, 2.0f})
        EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(v)), v, 1e-5f) << v;
}

TEST_F(PropertyValueSheetTest, ArraysAreCappedWithTheSpecifiedWarnings)
{
    const FastPropertyName id = Id("_SheetArray");
    std::vector<float> values(2000, 2.0f);
    LogCapture log;
    // The 4 is the size of one element in bytes and the last argument is a count of elements, not
    // bytes.
    const int32_t entry = sheet.SetArray(id, kShaderPropFloat, values.data(), 4, values.size());
    ASSERT_GE(entry, 0);
    int32_t length = 0;
    EXPECT_NE(sheet.GetArray(entry, &length), nullptr);
    EXPECT_EQ(length, 1023);
    EXPECT_EQ(log.Count("Property (_SheetArray) exceeds maximum allowed array size (2000). Cap to (1023)."), 1u);

    // The array now exists with 1023 elements, so its own length is the limit and the second
    // warning is used. The message gives the requested 1500, not a count already cut to 1023, and
    // the entry index stays the same.
    std::vector<float> more(1500, 3.0f);
    EXPECT_EQ(sheet.SetArray(id, kShaderPropFloat, more.data(), 4, more.size()), entry);
    EXPECT_EQ(log.Count("Property (_SheetArray) exceeds previous array size (1500 vs 1023). Cap to previous size."),
              1u);
    const float* stored = static_cast<const float*>(sheet.GetArray(entry, &length));
    EXPECT_EQ(stored[0], 3.0f);
    EXPECT_EQ(stored[1022], 3.0f);

    // A shorter write replaces just the leading elements and keeps the length. The pointer taken
    // earlier sees the 8 because the values are overwritten in place, while element 2 still holds
    // the 3 of the previous write.
    const float one[2] = {7.0f, 8.0f};
    sheet.SetArray(id, kShaderPropFloat, one, 4, 2);
    EXPECT_EQ(stored[1], 8.0f);
    EXPECT_EQ(stored[2], 3.0f);
    // An empty array is refused with -1 and leaves no entry behind for its name.
    EXPECT_EQ(sheet.SetArray(Id("_EmptyArray"), kShaderPropFloat, one, 4, 0), -1);
    EXPECT_EQ(sheet.Find(kShaderPropFloat, Id("_EmptyArray")), -1);
}

// A reserved array takes count values of its kind (capped at 1023 with the
// warning); an existing property or a count of 0 adds nothing.
TEST_F(PropertyValueSheetTest, ReservedArraysTakeTheirCountOnce)
{
    struct Case
    {
        const char* name;
        int kind;
        size_t count;
        // The length expected after the cap, which differs from count only for the matrices (1100
        // becomes 1023).
        int32_t length;
    };
    const Case cases[] = {{"_ReservedFloats", kShaderPropFloat, 3, 3},
                          {"_ReservedVectors", kShaderPropVector, 2, 2},
                          {"_ReservedMatrices", kShaderPropMatrix, 1100, 1023}};
    LogCapture log;
    for (const Case& c : cases)
    {
        sheet.ReserveArray(Id(c.name), c.kind, c.count);
        const int32_t entry = sheet.Find(c.kind, Id(c.name));
        ASSERT_GE(entry, 0) << c.name;
        int32_t length = 0;
        EXPECT_NE(sheet.GetArray(entry, &length), nullptr);
        EXPECT_EQ(length, c.length) << c.name;
    }
    EXPECT_EQ(log.Count("Property (_ReservedMatrices) exceeds maximum allowed array size (1100). Cap to (1023)."), 1u);
    // Taken before two calls that must change nothing: a repeat with a larger count and a first
    // reservation of zero.
    const size_t entries = sheet.GetEntryCount();
    sheet.ReserveArray(Id("_ReservedFloats"), kShaderPropFloat, 50);
    sheet.ReserveArray(Id("_ReservedNothing"), kShaderPropFloat, 0);
    EXPECT_EQ(sheet.GetEntryCount(), entries);
    // The length is still the 3 of the first reservation, not 50.
    int32_t length = 0;
    sheet.GetArray(sheet.Find(kShaderPropFloat, Id("_ReservedFloats")), &length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(sheet.Find(kShaderPropFloat, Id("_ReservedNothing")), -1);
}

TEST_F(PropertyValueSheetTest, ValuesPastTwentyBitsOfOffsetAreRefused)
{
    // 1023 matrices are 65,472 bytes: sixteen such arrays fill 1 MiB but for 1,024 bytes.
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(sheet.SetArray(Id(("_Big" + std::to_string(i)).c_str()), kShaderPropMatrix, nullptr, 64, 1023), 0);
    // Capturing starts after the fill, so the single message expected belongs to the refused
    // array. It needs 20 * 64 = 1,280 bytes where 1,024 are left. The null data pointer is
    // accepted: the sixteen arrays above were added with it too.
    LogCapture log;
    EXPECT_EQ(sheet.SetArray(Id("_Big16"), kShaderPropMatrix, nullptr, 64, 20), -1);
    EXPECT_EQ(sheet.Find(kShaderPropMatrix, Id("_Big16")), -1);
    EXPECT_EQ(log.Messages().size(), 1u);
    // What still fits is added, at an offset that fits the word.
    sheet.SetVector(Id("_StillFits"), Vector4f(1, 2, 3, 4));
    const int32_t entry = sheet.Find(kShaderPropVector, Id("_StillFits"));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(sheet.GetVector(entry), Vector4f(1, 2, 3, 4));
}

TEST_F(PropertyValueSheetTest, ScaleOffsetSnapsAndDerivedIndicesSurviveNewFloats)
{
    const FastPropertyName tex = Id("_SheetTex");
    sheet.AddTextureFromDeclaration(tex, kTexDim2D, "white");
    const int32_t texEntry = sheet.Find(kShaderPropTexture, tex);
    // A copy, not a reference, as the calls below add to the sheet.
    const TexturePropertyValue before = sheet.GetTexture(texEntry);
    EXPECT_EQ(before.defaultTextureID, static_cast<int32_t>(0xC0000000u));
    // Values a rounding error away from 1 or 0 are stored as exactly those, so the vector reads
    // (1, 1, 0, 0).
    sheet.SetTextureScaleAndOffset(tex, 1.0000001f, 1.0f, 1e-7f, 0.0f);
    const int32_t st = sheet.FindDerivedVector(tex, "_ST");
    EXPECT_EQ(sheet.GetVector(st), Vector4f(1, 1, 0, 0));
    // Component 2 is z, the first of the two offsets; the other three components keep their
    // values.
    sheet.SetTextureScaleOffsetComponent(tex, 2, 0.5f);
    EXPECT_EQ(sheet.GetVector(sheet.FindDerivedVector(tex, "_ST")), Vector4f(1, 1, 0.5f, 0));

    // Floats come before vectors, so this insertion moves every vector and texture entry up by
    // one. The indices in the texture record count from the start of the vectors and therefore
    // stay right; adding the new vector begin turns them into entry indices. The texture itself
    // has to be found again.
    sheet.SetFloat(Id("_LaterFloat"), 2.0f);
    const TexturePropertyValue& after = sheet.GetTexture(sheet.Find(kShaderPropTexture, tex));
    const int32_t vectorBegin = sheet.GetKindBegin(kShaderPropVector);
    EXPECT_EQ(sheet.GetId(vectorBegin + after.scaleOffsetIndex), Id("_SheetTex_ST").index);
    EXPECT_EQ(sheet.GetId(vectorBegin + after.texelSizeIndex), Id("_SheetTex_TexelSize").index);
    EXPECT_NE(sheet.GetWord(vectorBegin + after.hdrIndex) & PropertyValueSheet::kDerivedFlag, 0u);
}

TEST_F(PropertyValueSheetTest, GammaValuesAreStoredLinearInALinearProject)
{
    s_ColorSpace = 1;
    sheet.SetFloat(Id("_GammaFloat"), 0.5f, PropertyValueSheet::kSetGamma);
    const int32_t entry = sheet.Find(kShaderPropFloat, Id("_GammaFloat"));
    // The raw bytes show the stored linear value, about 0.21 for 0.5, whereas GetFloat converts it
    // back to the gamma value that was set.
    float stored;
    memcpy(&stored, sheet.GetValuePtr(entry), 4);
    EXPECT_FLOAT_EQ(stored, GammaToLinearSpace(0.5f));
    EXPECT_NEAR(sheet.GetFloat(entry), 0.5f, 1e-6f);
    sheet.SetVector(Id("_GammaColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), PropertyValueSheet::kSetGamma);
    Vector4f color;
    memcpy(&color, sheet.GetValuePtr(sheet.Find(kShaderPropVector, Id("_GammaColor"))), 16);
    EXPECT_FLOAT_EQ(color.x, GammaToLinearSpace(0.5f));
    // Alpha is not a color value and is stored unconverted.
    EXPECT_EQ(color.w, 0.5f);
    // In a gamma project the same flag converts nothing. A new sheet is used because the first one
    // was filled while the answer was linear.
    s_ColorSpace = 0;
    PropertyValueSheet gamma;
    gamma.SetFloat(Id("_GammaFloat"), 0.5f, PropertyValueSheet::kSetGamma);
    EXPECT_EQ(gamma.GetFloat(0), 0.5f);
}

TEST_F(PropertyValueSheetTest, HashesCopiesAndLerp)
{
    // Zero is the hash of an empty sheet, and Clear has to bring it back at the end of the test.
    EXPECT_EQ(sheet.ComputeHash(), 0u);
    PropertyValueSheet other;
    for (PropertyValueSheet* s : {&sheet, &other})
    {
        s->SetFloat(Id("_HashA"), 1.0f);
        s->SetVector(Id("_HashB"), Vector4f(1, 2, 3, 4));
    }
    EXPECT_NE(sheet.ComputeHash(), 0u);
    EXPECT_EQ(sheet.ComputeHash(), other.ComputeHash());
    other.SetFloat(Id("_HashA"), 2.0f);
    EXPECT_NE(sheet.ComputeHash(), other.ComputeHash());
    // The layout hash covers which properties exist and where, not their values, so changing a
    // float leaves it equal.
    EXPECT_EQ(sheet.GetLayoutHash(), other.GetLayoutHash());

    PropertyValueSheet copy(kMemShader, other);
    EXPECT_EQ(copy.ComputeHash(), other.ComputeHash());
    PropertyValueSheet lerped;
    lerped.Lerp(sheet, other, 0.5f);
    // Halfway between 1 and 2. The target started empty, so Lerp also has to create the entries.
    EXPECT_EQ(lerped.GetFloat(lerped.Find(kShaderPropFloat, Id("_HashA"))), 1.5f);
    copy.Clear(true);
    EXPECT_EQ(copy.GetEntryCount(), 0u);
    EXPECT_EQ(copy.ComputeHash(), 0u);
}

TEST_F(PropertyValueSheetTest, FlattenedFormAndEntryCopies)
{
    sheet.SetFloat(Id("_FlatFloat"), 2.0f);
    sheet.AddTextureFromDeclaration(Id("_FlatTex"), kTexDim2D, "gray");
    sheet.SetTextureScaleAndOffset(Id("_FlatTex"), 2, 3, 0.5f, 0);
    const uint32_t hash = sheet.ComputeHash();
    std::vector<uint8_t> flat(sheet.GetFlattenedSize());
    // Five entries are present: the float, the texture and its three derived vectors. The size is
    // 32 fixed bytes, 8 per entry, 4 for the float, 32 for the texture record and 16 per vector,
    // which makes 32 + 40 + 4 + 32 + 48 = 156.
    EXPECT_EQ(flat.size(), 32 + 8 * sheet.GetEntryCount() + 4 + 32 + 3 * 16);
    sheet.Flatten(flat.data());
    PropertyValueSheet attached;
    ASSERT_TRUE(attached.AttachFlattened(flat.data(), flat.size()));
    // GetHash is asked first, so the hash must already be known after attaching; ComputeHash then
    // has to reach the same number from the attached values.
    EXPECT_EQ(attached.GetHash(), hash);
    EXPECT_EQ(attached.ComputeHash(), hash);
    EXPECT_EQ(attached.GetFloat(attached.Find(kShaderPropFloat, Id("_FlatFloat"))), 2.0f);
    // One byte less than the fixed 32 at the front, so the data is refused.
    EXPECT_FALSE(attached.AttachFlattened(flat.data(), 31));

    PropertyValueSheet copy;
    // Copying a texture brings its derived vectors along, still flagged as derived, together with
    // the default texture of its declaration.
    copy.CopyTextureFrom(sheet, Id("_FlatTex"));
    const int32_t st = copy.FindDerivedVector(Id("_FlatTex"), "_ST");
    ASSERT_GE(st, 0);
    EXPECT_EQ(copy.GetVector(st), Vector4f(2, 3, 0.5f, 0));
    EXPECT_NE(copy.GetWord(st) & PropertyValueSheet::kDerivedFlag, 0u);
    EXPECT_EQ(copy.GetTexture(copy.Find(kShaderPropTexture, Id("_FlatTex"))).defaultTextureID,
              static_cast<int32_t>(0xC0000003u));
}

TEST_F(PropertyValueSheetTest, PendingEntriesMergeAtTheEndsOfTheirKinds)
{
    sheet.SetFloat(Id("_F0"), 1.0f);
    sheet.SetVector(Id("_V0"), Vector4f(1, 1, 1, 1));
    sheet.SetBuffer(Id("_B0"), 4);
    const float f = 2.0f;
    const Vector4f v(2, 2, 2, 2);
    Matrix4x4f m;
    m.SetIdentity();
    // Pending entries arrive with kinds mixed, and the last argument is the value's size in bytes.
    // They stay out of the entry count until MergePending places them.
    sheet.AddPending(kShaderPropVector, Id("_V1"), &v, 16);
    sheet.AddPending(kShaderPropFloat, Id("_F1"), &f, 4);
    sheet.AddPending(kShaderPropMatrix, Id("_M1"), &m, 64);
    sheet.AddPending(kShaderPropFloat, Id("_F2"), &f, 4);
    EXPECT_EQ(sheet.GetEntryCount(), 3u);
    sheet.MergePending();
    EXPECT_EQ(sheet.GetPendingCount(), 0u);
    // Within a kind, existing entries come first and pending ones follow in the order they were
    // added. The buffer moves from index 2 to 6, because two floats, one vector and one matrix go
    // in ahead of it.
    const char* order[] = {"_F0", "_F1", "_F2", "_V0", "_V1", "_M1", "_B0"};
    ASSERT_EQ(sheet.GetEntryCount(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sheet.GetId(i), Id(order[i]).index) << order[i];
    // Each end is one past the kind's last entry: three floats end at 3, two vectors at 5, one
    // matrix at 6.
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropFloat), 3);
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropVector), 5);
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropMatrix), 6);
    EXPECT_EQ(sheet.GetFloat(sheet.Find(kShaderPropFloat, Id("_F2"))), 2.0f);
    EXPECT_EQ(sheet.GetVector(sheet.Find(kShaderPropVector, Id("_V1"))), v);
    EXPECT_EQ(sheet.GetBuffer(sheet.Find(kShaderPropBuffer, Id("_B0"))), 4);
}

TEST_F(PropertyValueSheetTest, TextureObjectsSetTheirSizesAndDecodeValues)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1));
    const FastPropertyName id = Id("_ObjectTex");
    sheet.SetTexture(id, texture);
    const TexturePropertyValue& value = sheet.GetTexture(sheet.Find(kShaderPropTexture, id));
    EXPECT_EQ(value.textureID, texture->GetTextureID().m_ID);
    EXPECT_EQ(value.assignedDimension, kTexDim2D);
    const Vector4f texel = sheet.GetVector(sheet.FindDerivedVector(id, "_TexelSize"));
    // The texel size vector holds width and height in z and w, and the size of one texel in x and
    // y.
    EXPECT_EQ(texel.z, 64.0f);
    EXPECT_EQ(texel.w, 32.0f);
    EXPECT_EQ(texel.x, texture->GetTexelSize().x);
    EXPECT_EQ(sheet.GetVector(sheet.FindDerivedVector(id, "_HDR")), GetTextureHDRDecodeValues(0, false));
    // Assigning null keeps the property but sets its texture id to 0 and its texel size to all
    // ones, so no size of the old texture remains.
    sheet.SetTexture(id, nullptr);
    EXPECT_EQ(sheet.GetTexture(sheet.Find(kShaderPropTexture, id)).textureID, 0);
    EXPECT_EQ(sheet.GetVector(sheet.FindDerivedVector(id, "_TexelSize")), Vector4f(1, 1, 1, 1));
    // The test destroys the texture itself, after the sheet has stopped referring to it.
    DestroyObjectInstance(texture);
}

TEST_F(PropertyValueSheetTest, ResolutionFallsBackFromLocalToGlobalToBuiltins)
{
    const FastPropertyName tex = Id("_ResolveTex");
    sheet.AddTextureFromDeclaration(tex, kTexDim2D, "bump");
    // The declaration assigned no texture, only a default, so the answer is the builtin texture
    // that "bump" names.
    ResolvedProperty texture = PropertyValueSheet::ResolveTexture(&sheet, nullptr, tex, kTexDim2D);
    EXPECT_EQ(texture.source, kPropertySourceBuiltin);
    EXPECT_EQ(texture.index, 7);

    LogCapture log;
    // A dimension mismatch is reported, yet the id is stored all the same.
    sheet.SetTextureId(tex, 5, kTexDim3D, 0);
    EXPECT_EQ(log.Count("Error assigning 3D texture to 2D texture property '_ResolveTex': Dimensions must match"), 1u);
    EXPECT_EQ(sheet.GetTexture(sheet.Find(kShaderPropTexture, tex)).textureID, 5);

    PropertyValueSheet global;
    global.SetFloat(Id("_OnlyGlobal"), 4.0f);
    ResolvedProperty f = PropertyValueSheet::ResolveFloat(&sheet, &global, Id("_OnlyGlobal"));
    EXPECT_EQ(f.source, kPropertySourceGlobal);
    EXPECT_EQ(*static_cast<const float*>(f.value), 4.0f);
    // A name that was never initialized gives unset, which is distinct from a real name that no
    // sheet knows. The latter gives not found, and for a matrix the value then points to an
    // identity, so it can still be read.
    EXPECT_EQ(PropertyValueSheet::ResolveFloat(&sheet, &global, FastPropertyName()).source, kPropertySourceUnset);
    ResolvedProperty m = PropertyValueSheet::ResolveMatrix(&sheet, &global, Id("_UnknownMatrix"));
    EXPECT_EQ(m.source, kPropertySourceNotFound);
    EXPECT_TRUE(static_cast<const Matrix4x4f*>(m.value)->IsIdentity(0.0f));
    EXPECT_EQ(PropertyValueSheet::ResolveVector(&sheet, &global, Id("_Time")).source, kPropertySourceBuiltin);
    // A local buffer of 0 counts as nothing assigned, so the search goes on to the global sheet
    // and its 9.
    sheet.SetBuffer(Id("_Buf"), 0);
    global.SetBuffer(Id("_Buf"), 9);
    ResolvedProperty b = PropertyValueSheet::ResolveBuffer(&sheet, &global, Id("_Buf"));
    EXPECT_EQ(b.source, kPropertySourceGlobal);
}
} // namespace

// The device's value packing reads the sheet's own texture records and the
// derived texel-size vector.
TEST_F(PropertyValueSheetTest, DevicePackingReadsTheSheetsTextureRecords)
{
    const FastPropertyName tex = Id("_PackedTex");
    // The sizes are passed as width, height and their reciprocals, but the derived vector holds
    // the reciprocals first; the packed words below show that order.
    sheet.SetTextureWithSize(tex, 23, 64.0f, 32.0f, 1.0f / 64.0f, 1.0f / 32.0f);
    GpuProgramParameters p;
    p.AddVectorParam("_PackedTex_TexelSize", 0, 0, 0, 4, -1, nullptr);
    p.AddTextureParam("_PackedTex", 3, 4, kTexDim2D, nullptr);
    // All parameters are added before Finalize, and values are prepared only after it.
    p.Finalize();
    DynamicArray<uint8_t> packed(kMemTempAlloc);
    p.PrepareValues(&sheet, packed);
    std::vector<uint32_t> words(packed.Size() / 4);
    std::memcpy(words.data(), packed.Data(), packed.Size());
    // Gives the bit pattern of a float, so that floats and integers can be compared in one list of
    // words.
    auto bits = [](float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // The four floats are the texel size vector. Later, 3 and 4 are the numbers given to
    // AddTextureParam, and 23 is the texture id from the sheet's record.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x00010000u, bits(1.0f / 64.0f), bits(1.0f / 32.0f), bits(64.0f),
                                            bits(32.0f), 0xFFFFu, 1u, 3u, 4u, 23u, 0xFFFFFFFFu}));
}

// The threaded client holds a shared sheet it records through the counts the
// rendering registration installs: the sheet outlives its maker's release
// until the worker's release.
TEST(SharedPropertyValuesTest, RecordedSharedSheetsAreHeldByTheirOwnCount)
{
    SharedPropertyValuesInterface* counts = SharedPropertyValuesSeam().Installed();
    ASSERT_NE(counts, nullptr);
    PropertyValueSheet* sheet = new PropertyValueSheet(kMemShader);
    counts->AddRef(sheet);
    // A new sheet starts with one reference, held by its maker, so the added one makes two.
    EXPECT_EQ(sheet->GetRefCount(), 2);
    sheet->Release();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // The sheet must not be touched after this call.
    counts->Release(sheet); // the last reference frees it
}
