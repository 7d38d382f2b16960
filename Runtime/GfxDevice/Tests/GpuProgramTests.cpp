/*
 * Follows a shader program from its numeric type to the values a draw packs for its stages. The
 * factory tests install makers that tag each program with its stage, then check which stage a type
 * yields under the real device's API and capabilities. The parameter tests add values, finalize,
 * and check sizes, counts, matrix bindings and the packed bytes. Separate tests split combined
 * shader text by its stage tags. Device, makers, capabilities and name lookup are process-wide, so
 * the fixtures reset them after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
const char kUnrecognised[] = "GpuProgram creation error: shader program type is unrecognised. You might have a "
                             "precompiled shader asset from an old Sorvi version.";

// The base member kind carries the stage, which is how StageOf learns which maker the factory
// picked.
class TestProgram : public GpuProgram
{
public:
    TestProgram(int32_t stage, int32_t type) : programType(type) { kind = stage; }
    int32_t programType;
};

// The makers are plain function pointers with no argument for the stage, so the stage is a
// template argument and each one gets its own function.
template <int Stage> GpuProgram* MakeStageProgram(int32_t type, const char*)
{
    return new TestProgram(Stage, type);
}

// Unlike the per-stage makers, this one receives the holder and has parameters created in it, and
// its single program stands for all stages.
GpuProgram* MakeOpenGLProgram(int32_t type, const char*, GpuProgramHolder* holder)
{
    CreateGpuProgramParameters(holder);
    return new TestProgram(kShaderStageAllGL, type);
}

class GpuProgramFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the OpenGL, Direct3D 9 and Direct3D 11 makers are filled in. The Direct3D 12 check
        // in TheRealDevicesApiDecides counts on its makers being left out.
        GpuProgramMakers makers;
        makers.openGL = &MakeOpenGLProgram;
        makers.d3d9[kShaderStageVertex] = &MakeStageProgram<kShaderStageVertex>;
        makers.d3d9[kShaderStageFragment] = &MakeStageProgram<kShaderStageFragment>;
        makers.d3d11[kShaderStageVertex] = &MakeStageProgram<kShaderStageVertex>;
        makers.d3d11[kShaderStageFragment] = &MakeStageProgram<kShaderStageFragment>;
        makers.d3d11[kShaderStageGeometry] = &MakeStageProgram<kShaderStageGeometry>;
        makers.d3d11[kShaderStageHull] = &MakeStageProgram<kShaderStageHull>;
        makers.d3d11[kShaderStageDomain] = &MakeStageProgram<kShaderStageDomain>;
        SetGpuProgramMakers(makers);
        m_SavedLevel = GetGraphicsCaps().d3d11FeatureLevel;
    }
    void TearDown() override
    {
        // The devices are locals of the test bodies and are gone by now, so the global pointer
        // must not outlive the test.
        SetRealGfxDevice(nullptr);
        SetGpuProgramMakers(GpuProgramMakers());
        GetGraphicsCaps().d3d11FeatureLevel = m_SavedLevel;
        GetGraphicsCaps().gl.programKindCount = 0;
    }
    // The stage of the program made for the type, 0 for none.
    int32_t StageOf(int32_t type)
    {
        GpuProgramHolder holder;
        GpuProgram* program = CreateGpuProgram(type, "", &holder);
        // The parameters belong to the holder's user, not to the program, and are deleted
        // separately. Where no maker created them, deleting null does nothing.
        delete holder.createdParameters;
        const int32_t stage = program != nullptr ? program->kind : 0;
        delete program;
        return stage;
    }
    int32_t m_SavedLevel = 0;
};

TEST_F(GpuProgramFactoryTest, Direct3D11TypesFollowTheFeatureLevel)
{
    ApiLoggingGfxDevice device(kGfxApiD3D11);
    SetRealGfxDevice(&device);
    struct Case
    {
        int32_t level, type, stage;
    };
    // Type 14 gives a fragment program at level 2 but nothing at 3 or 5; type 17 is the reverse,
    // nothing at 2 and a fragment program at 3. Types 19 to 22 are made at each level tried, from
    // 0 to 6.
    const Case cases[] = {
        {3, 14, 0},
        {5, 14, 0},
        {2, 14, kShaderStageFragment},
        {2, 13, kShaderStageVertex},
        {2, 17, 0},
        {3, 17, kShaderStageFragment},
        {3, 15, kShaderStageVertex},
        {0, 19, kShaderStageGeometry},
        {6, 19, kShaderStageGeometry},
        {0, 20, kShaderStageGeometry},
        {1, 21, kShaderStageHull},
        {4, 22, kShaderStageDomain},
    };
    for (const Case& c : cases)
    {
        // The level lives in the global capabilities, not in the device, so one device serves all
        // the cases.
        GetGraphicsCaps().d3d11FeatureLevel = c.level;
        EXPECT_EQ(StageOf(c.type), c.stage) << "type " << c.type << " level " << c.level;
    }
}

TEST_F(GpuProgramFactoryTest, TheRealDevicesApiDecides)
{
    ApiLoggingGfxDevice d3d9(kGfxApiD3D9);
    SetRealGfxDevice(&d3d9);
    EXPECT_EQ(StageOf(9), kShaderStageVertex);
    EXPECT_EQ(StageOf(12), kShaderStageFragment);
    // Type 15 does give a vertex program on Direct3D 11, as the test above shows at level 3, but
    // here the real device reports Direct3D 9.
    EXPECT_EQ(StageOf(15), 0);
    // Called on any device, the slot forwards to the factory.
    ApiLoggingGfxDevice caller(kGfxApiD3D11);
    // The caller reports Direct3D 11, yet the Direct3D 9 device is still the real one and its
    // vertex maker is used. That maker takes no holder, so null is enough.
    GpuProgram* program = caller.CreateGpuProgram(10, "", nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->kind, kShaderStageVertex);
    EXPECT_TRUE(program->IsSupported());
    delete program;

    ApiLoggingGfxDevice gl(kGfxApiOpenGLCore);
    SetRealGfxDevice(&gl);
    EXPECT_EQ(StageOf(4), 0);
    // An OpenGL type is made only once the capabilities list it: type 4 fails before this entry
    // and succeeds after it, while type 5, never listed, still gives nothing.
    GetGraphicsCaps().gl.programKinds[0] = 4;
    GetGraphicsCaps().gl.programKindCount = 1;
    EXPECT_EQ(StageOf(4), kShaderStageAllGL);
    EXPECT_EQ(StageOf(5), 0);
    // Direct3D 12 and Vulkan without their back ends make nothing.
    ApiLoggingGfxDevice d3d12(kGfxApiD3D12);
    SetRealGfxDevice(&d3d12);
    // Type 19 is made on Direct3D 11 at levels 0 and 6, so the 0 here comes from the API.
    EXPECT_EQ(StageOf(19), 0);
}

TEST_F(GpuProgramFactoryTest, UnknownTypesLogAndNeverTypesAreSilent)
{
    ApiLoggingGfxDevice device(kGfxApiD3D11);
    SetRealGfxDevice(&device);
    for (int32_t type : {1, 23, 24})
    {
        // A fresh capture for each type keeps one type's messages out of the next one's count.
        LogCapture log;
        EXPECT_EQ(StageOf(type), 0);
        EXPECT_TRUE(log.Messages().empty()) << type;
    }
    for (int32_t type : {0, 26})
    {
        LogCapture log;
        EXPECT_EQ(StageOf(type), 0);
        EXPECT_EQ(log.Count(kUnrecognised), 1u) << type;
    }
}

// Parameters are added by name and stored by id. With the test lookup installed, those ids equal
// what TestPropertyId returns, which lets the tests compare them.
class GpuProgramParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildBuiltinShaderParamNames();
        InstallTestPropertyNames();
    }
    void TearDown() override { RemoveTestPropertyNames(); }
};

TEST_F(GpuProgramParametersTest, FinalizeSortsCountsAndSizes)
{
    GpuProgramParameters p;
    // Added as matrix, vector, float, so the order checked below, float first and matrix last, can
    // only come from Finalize. The first number is the placement, the second an array size, and -1
    // near the end means no constant buffer.
    p.AddMatrixParam("_Matrix", 0, 0, 0, 4, -1, nullptr);
    // An array of 3 vectors at 16 bytes each, the 48 in the sum below.
    p.AddVectorParam("_Color", 64, 3, 0, 4, -1, nullptr);
    p.AddVectorParam("_Float", 112, 0, 0, 1, -1, nullptr);
    p.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
    p.AddBufferParam("_Buffer", 0, -1, -1, nullptr);
    // 8 + list (4 + (4 + 4) + (48 + 4) + (64 + 4)) + 12 per texture + 20 per buffer.
    EXPECT_EQ(p.Finalize(), 8 + 132 + 12 + 20);
    EXPECT_EQ(p.valueBufferSize, 172);
    EXPECT_EQ(p.floatCount, 1);
    EXPECT_EQ(p.vectorCount, 1);
    EXPECT_EQ(p.matrixCount, 1);
    EXPECT_EQ(p.globals.values[0].nameId, TestPropertyId("_Float"));
    EXPECT_EQ(p.globals.values[2].nameId, TestPropertyId("_Matrix"));
    EXPECT_EQ(p.globals.values[2].colCount, 4);
    EXPECT_EQ(p.globals.values[2].flags, 1);

    GpuProgramParameters one;
    one.AddVectorParam("_Float", 0, 0, 0, 1, -1, nullptr);
    // The smallest case: 8, plus 4 for the list, plus 4 + 4 for the single float.
    EXPECT_EQ(one.Finalize(), 20);
}

TEST_F(GpuProgramParametersTest, ConstantBuffersAreCountedWhateverTheirKind)
{
    GpuProgramParameters p;
    // The buffers have to exist before the adds, which name them by position: 0 for the vector, 1
    // for the matrix.
    p.constantBuffers.resize(2);
    p.constantBuffers[0].nameId = 7;
    p.constantBuffers[0].size = 128;
    p.constantBuffers[1].kind = kConstantBufferDeviceFilled;
    p.AddVectorParam("_Color", 0, 0, 0, 4, 0, nullptr);
    // Array size 2 at 64 bytes each gives 128, plus 4 for the entry: the 132 below. It is counted
    // although its buffer is marked as filled by the device.
    p.AddMatrixParam("_Matrix", 16, 2, 0, 3, 1, nullptr);
    // 8 + global 4 + cb0 (4 + 20) + cb1 (4 + 132): a 3-row matrix still counts 64 bytes.
    EXPECT_EQ(p.Finalize(), 8 + 4 + 24 + 136);
    EXPECT_EQ(p.constantBuffers[0].vectorCount, 1);
    EXPECT_EQ(p.constantBuffers[1].matrixCount, 1);
}

TEST_F(GpuProgramParametersTest, PerDrawMatricesGoToTheBindings)
{
    GpuProgramParameters p;
    PropertyNameSet names;
    p.AddMatrixParam("sorvi_ObjectToWorld", 0, 0, 0, 4, -1, &names);
    p.Finalize();
    EXPECT_EQ(p.globals.values.Size(), 0u);
    EXPECT_EQ(p.matrixCount, 0);
    // Placement 0 is a real binding; a matrix that is not bound has index -1, as the last check of
    // this test shows.
    EXPECT_EQ(p.builtinMatrices.current[kPerDrawObjectToWorld].index, 0);
    EXPECT_EQ(p.builtinMatrices.current[kPerDrawObjectToWorld].colCount, 4);
    EXPECT_TRUE(names.GetNames().Empty());

    // The view matrix is bound and listed.
    p.AddValueParam("sorvi_MatrixV", 8, 0, 0, 4, 4, -1, 3, nullptr);
    EXPECT_EQ(p.globals.values.Size(), 1u);
    EXPECT_EQ(p.builtinMatrices.current[kPerDrawMatrixV].flag, 1);
    // The vector form never consults the table.
    p.AddVectorParam("sorvi_WorldToObject", 9, 0, 0, 4, -1, nullptr);
    EXPECT_EQ(p.builtinMatrices.current[kPerDrawWorldToObject].index, -1);
}

TEST_F(GpuProgramParametersTest, RebindingKeepsFourEarlierPlacements)
{
    GpuProgramParameters p;
    p.constantBuffers.resize(2);
    p.constantBuffers[0].nameId = 5;
    p.constantBuffers[0].size = 64;
    p.constantBuffers[1].nameId = 6;
    p.constantBuffers[1].size = 256;
    p.AddMatrixParam("sorvi_ObjectToWorld", 0, 0, 0, 4, 0, nullptr);
    p.AddMatrixParam("sorvi_ObjectToWorld", 16, 0, 0, 4, 1, nullptr);
    // References into the table, so the checks after the loop see the later adds without fetching
    // again.
    const BuiltinMatrixBinding& current = p.builtinMatrices.current[kPerDrawObjectToWorld];
    const EarlierMatrixBinding* earlier = p.builtinMatrices.earlier[kPerDrawObjectToWorld];
    EXPECT_EQ(current.index, 16);
    // The buffer's size goes in the upper 16 bits and its name id in the lower: size 256 and id 6
    // give 0x01000006.
    EXPECT_EQ(current.cbInfo, (256 << 16) | 6);
    EXPECT_EQ(earlier[0].index, 0);
    EXPECT_EQ(earlier[0].cbInfo, (64 << 16) | 5);
    // Each add pushes the current placement into the next earlier slot. Adding 32, 33 and 34
    // stores 16, 32 and 33 and fills the four slots; adding 35 finds no room for 34.
    for (int i = 0; i < 4; ++i)
        p.AddMatrixParam("sorvi_ObjectToWorld", 32 + i, 0, 0, 4, -1, nullptr);
    // Global adds keep the buffer info; the fifth earlier placement (index 34) is lost.
    EXPECT_EQ(current.index, 35);
    EXPECT_EQ(current.cbInfo, (256 << 16) | 6);
    EXPECT_EQ(earlier[1].index, 16);
    EXPECT_EQ(earlier[2].index, 32);
    EXPECT_EQ(earlier[3].index, 33);
}

TEST_F(GpuProgramParametersTest, NameSetHoldsSortedShaderNamesOnly)
{
    GpuProgramParameters p;
    PropertyNameSet names;
    p.AddVectorParam("_Float", 0, 0, 0, 1, -1, &names);
    p.AddTextureParam("_MainTex", 0, 0, 2, &names);
    p.AddVectorParam("_Float", 4, 0, 0, 1, -1, &names);
    p.AddVectorParam("_Time", 8, 0, 0, 4, -1, &names);
    p.AddVectorParam("NotRegistered", 12, 0, 0, 4, -1, &names);
    // The set ends up as -1, 1, 4: the unregistered name, _Float once although added twice, and
    // _MainTex. _Time is built in and stays out.
    const DynamicArray<int32_t>& ids = names.GetNames();
    ASSERT_EQ(ids.Size(), 3u);
    EXPECT_EQ(ids[0], -1);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_TRUE(names.Contains(TestPropertyId("_MainTex")));
    EXPECT_FALSE(names.Contains(TestPropertyId("_Time")));
}

struct IfdefCase
{
    const char* source;
    const char* result;
    const char* remaining;
};

TEST(ExtractIfdefSectionsTest, SectionsAndRemainingText)
{
    // A body begins right after the tag name, so it keeps the line break of the tag line. The
    // closing #endif goes together with its own line break, which is why the text before and after
    // a section joins without a blank line.
    const IfdefCase cases[] = {
        // Nested #if lines stay in the body.
        {"pre\n#ifdef VERTEX\na\n#if X\nb\n#endif\nc\n#endif\npost\n", "\na\n#if X\nb\n#endif\nc\n", "pre\npost\n"},
        // No section.
        {"only text\n", "", "only text\n"},
        // An empty section gives the line break of its tag line.
        {"a\n#ifdef VERTEX\n#endif\nb\n", "\n", "a\nb\n"},
        // A missing #endif.
        {"a\n#ifdef VERTEX\nbody\n", "", "a\n#ifdef VERTEX\nbody\n"},
        // A longer name that begins with the searched one.
        {"#ifdef VERTEXLIT\nx\n#endif\n", "", "#ifdef VERTEXLIT\nx\n#endif\n"},
        // Two sections; the second's missing #endif keeps it outside.
        {"#ifdef VERTEX\nv1\n#endif\nmid\n#ifdef VERTEX\nv2\n#endif\nend", "\nv1\n\nv2\n", "mid\nend"},
        {"#ifdef VERTEX\nv\n#endif\n#ifdef VERTEX\nbroken\n", "\nv\n", "#ifdef VERTEX\nbroken\n"},
    };
    for (const IfdefCase& c : cases)
    {
        // Starts with other text to show that the output is replaced, not appended to, even when
        // no section is found.
        String remaining("stale");
        const String result = ExtractIfdefSections("VERTEX", String(c.source), remaining);
        EXPECT_STREQ(result.CStr(), c.result) << c.source;
        EXPECT_STREQ(remaining.CStr(), c.remaining) << c.source;
    }
}

TEST(ExtractIfdefSectionsTest, StagesSplitInTurn)
{
    const String combined("common\n#ifdef VERTEX\nvs\n#endif\n#ifdef FRAGMENT\nfs\n#endif\n");
    String afterVertex;
    String afterFragment;
    // Each call works on what the last one left. After the vertex pass the text is the common line
    // followed by the whole FRAGMENT section, and the second pass reduces that to the common line.
    EXPECT_STREQ(ExtractIfdefSections("VERTEX", combined, afterVertex).CStr(), "\nvs\n");
    EXPECT_STREQ(ExtractIfdefSections("FRAGMENT", afterVertex, afterFragment).CStr(), "\nfs\n");
    EXPECT_STREQ(afterFragment.CStr(), "common\n");
}
} // namespace

// A draw's stages pack their values one after the other behind what the
// buffer held; each stage's pointer is into the buffer as it ends up, though
// the later stage's values made it move; stages without an entry give nulls.
TEST_F(GpuProgramParametersTest, StageValuesPackInOrderAndPointIntoTheGrownBuffer)
{
    GpuProgramParameters small, large;
    small.AddVectorParam("_Color", 0, 0, 0, 4, -1, nullptr);
    // An array of 64 matrices takes 4096 bytes for the values alone, enough to make the shared
    // buffer move while the second stage is packed.
    large.AddMatrixParam("_Matrix", 0, 64, 0, 4, -1, nullptr);
    small.Finalize();
    large.Finalize();
    GpuProgram vertex, fragment;
    vertex.parameters = &small;
    fragment.parameters = &large;
    // Each set is packed by itself first, which gives the sizes and bytes that the combined buffer
    // is compared with.
    DynamicArray<uint8_t> alone[2] = {DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc)};
    small.PrepareValuesFromSources(nullptr, nullptr, alone[0], 0, nullptr, nullptr);
    large.PrepareValuesFromSources(nullptr, nullptr, alone[1], 0, nullptr, nullptr);
    ASSERT_GT(alone[1].Size(), 64u * 64u);

    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    // Eight marker bytes make the packing start at offset 8 instead of 0, so an offset that
    // ignores earlier content would show.
    for (int i = 0; i < 8; ++i)
        buffer.PushBack(7);
    GpuProgram* const entries[kShaderStageCount] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    GpuProgram* programs[kShaderStageCount];
    GpuProgramParameters* parameters[kShaderStageCount];
    const uint8_t* values[kShaderStageCount];
    // Filled with a non-null pointer, so the nulls expected for the empty stages must have been
    // written by the call.
    for (const uint8_t*& v : values)
        v = alone[0].Data();
    const uint8_t* before = buffer.Data();
    EXPECT_EQ(&PrepareStageParameterValues(buffer, programs, parameters, values, entries, nullptr, nullptr), &buffer);
    ASSERT_NE(buffer.Data(), before) << "the fixture makes the buffer move";
    ASSERT_EQ(buffer.Size(), 8 + alone[0].Size() + alone[1].Size());
    EXPECT_EQ(buffer[0], 7) << "what the buffer held stays in front";
    EXPECT_EQ(programs[1], &vertex);
    EXPECT_EQ(parameters[2], &large);
    EXPECT_EQ(values[1], buffer.Data() + 8);
    // The fragment values start where the vertex values end, with no gap: 8 marker bytes plus the
    // size of the small set.
    EXPECT_EQ(values[2], buffer.Data() + 8 + alone[0].Size());
    EXPECT_EQ(memcmp(values[2], alone[1].Data(), alone[1].Size()), 0);
    // These are the stages whose entry is null; stages 1 and 2 were checked above.
    for (int stage : {0, 3, 4, 5})
    {
        EXPECT_EQ(programs[stage], nullptr) << stage;
        EXPECT_EQ(parameters[stage], nullptr) << stage;
        EXPECT_EQ(values[stage], nullptr) << stage;
    }
}
