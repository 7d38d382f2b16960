/*
 * Drives materials and shaders against a recording device: creation, property and keyword changes,
 * pass set-up, fallback to the error shader, repair, serialization and destruction. Shader texts
 * are built in memory, loaded as live shaders and given to materials. A material keeps saved
 * properties apart from a shared state, which holds the runtime sheet and the cached pass
 * recordings. The MaterialTest fixture installs the thread's device, the global shader state and,
 * on request, a built-in error shader; objects given to Track or made by LoadShader are destroyed
 * by its TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Shaders/DefaultPrimitiveMaterial.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"
#include "Runtime/Rendering/Shaders/Tests/ProgramTestDevice.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/Shaders/ShaderWriter.h"

namespace
{
// The colour space the tests run in. The query is a plain function without a fixture pointer, so
// the value lives at file level; SetUp sets it to 1, under which gamma-authored colours are held
// linear.
int s_ColorSpace = 0;
int ColorSpace()
{
    return s_ColorSpace;
}

// A recording that counts its replays.
class CountingList : public DisplayList
{
public:
    // The counter is borrowed and must outlive every replay of the list.
    explicit CountingList(int* calls) : m_Calls(calls) {}
    void Call(const PropertyValueSheet*) override { ++*m_Calls; }

private:
    int* m_Calls;
};

// Recordings are freed under the device's label.
DisplayList* NewCountingList(int* calls)
{
    void* memory = LabelAlloc(sizeof(CountingList), alignof(CountingList), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) CountingList(calls);
}

// Makes device programs and, when asked, records.
class RecordingDevice : public ProgramTestDevice
{
public:
    // The base class still sees the call, but its answer is dropped: canRecord decides whether the
    // caller gets a recording, and m_InList carries that decision to EndDisplayList.
    bool BeginDisplayList() override
    {
        LoggingGfxDevice::BeginDisplayList();
        m_InList = canRecord;
        return canRecord;
    }
    bool EndDisplayList(DisplayList** out, const PropertyValueSheet* sheet) override
    {
        LoggingGfxDevice::EndDisplayList(out, sheet);
        // After a refused begin no list is made or counted, so recordings is exactly the number of
        // lists handed out.
        if (!m_InList)
            return false;
        m_InList = false;
        ++recordings;
        *out = NewCountingList(&replays);
        return true;
    }
    bool IsValidState() override { return true; }
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override
    {
        lastBlend = desc;
        return LoggingGfxDevice::CreateBlendState(desc);
    }
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override
    {
        lastRaster = desc;
        return LoggingGfxDevice::CreateRasterState(desc);
    }
    // The latest descriptions a state was created from, which lets a test read blend and raster
    // values after properties were put in. They change only when a state is created.
    BlendStateDesc lastBlend;
    RasterStateDesc lastRaster;
    bool canRecord = true;
    int recordings = 0;
    // The lists made above point at this member, so they must not be replayed after the device is
    // gone.
    int replays = 0;

private:
    bool m_InList = false;
};

// Gives source text for GL core only. Tests that need a program to fail pass a text starting with
// "bad" in place of the default one.
ShaderVariantText Variant(std::vector<std::string> keywords, const char* code = "void main() {}\n")
{
    ShaderVariantText v;
    v.keywords = std::move(keywords);
    v.programs[kShaderPlatformGLCore] = ShaderProgramText{2, code};
    return v;
}

// The common shader of these tests: one subshader with one pass, two vertex variants (no keyword
// and K1) and one fragment variant. Tests change the returned text before loading it, and many
// rely on its defaults, such as 0.5 for _Glossiness.
ShaderText MaterialShaderText(const char* name)
{
    ShaderText text;
    text.name = name;
    // Authored in gamma space: 0.7354 is linear 0.5.
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 0.7353569f, 0.7353569f, 0.7353569f, 0.25f),
                       MakeShaderProperty("_Glossiness", kSerializedPropFloat, 0.5f),
                       MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2)};
    ShaderSubShaderText sub;
    // "Geometry+5" resolves to 2000 + 5, the 2005 that the render queue checks expect.
    sub.tags = {{"RenderType", "Opaque"}, {"Queue", "Geometry+5"}};
    ShaderPassText pass;
    pass.state.m_Name = String("FORWARD");
    pass.state.m_Tags.Add("LightMode", "ForwardBase");
    pass.stages[kShaderStageVertex] = {Variant({}), Variant({"K1"})};
    pass.stages[kShaderStageFragment] = {Variant({})};
    sub.passes.push_back(pass);
    text.subShaders = {sub};
    return text;
}

class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name table has to exist before a shader or material asks for a property id, as
        // lookups without it give -1.
        RunDeferredCreates();
        s_ColorSpace = 1;
        SetGfxDeviceForThread(&device);
        global = CreateShaderGlobalState(false);
    }
    void TearDown() override
    {
        // Goes backwards so that materials are destroyed before the shaders they use, which were
        // added earlier.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectInstance(*it);
        if (m_BuiltinsInstalled)
        {
            // The shared error form is not freed along with an error shader object, so it is
            // released separately, before the built-in resources go.
            ReleaseErrorShaderForm();
            GetBuiltinResourceManager().DestroyBuiltinResources();
            // Emptied, the process's manager keeps its filled flag: put back the
            // unfilled one the other tests start from.
            GetBuiltinResourceManager() = BuiltinResourceManager();
            // A fresh registry drops the path redirect and the files opened from memory before the
            // memory handler itself is released.
            DestroySerializedFileRegistry();
            CreateSerializedFileRegistry();
            GetFileSystem().ReleaseMemoryHandler();
        }
        // The repair queue is process-wide; emptied here, a shader queued by one test is not
        // repaired in the next.
        ClearQueuedShaderRepairs();
        DestroyShaderGlobalState();
        SetGfxDeviceForThread(nullptr);
    }
    // As a member it is in force before SetUp and until after TearDown, so building and destroying
    // objects both see the test's colour space.
    ScopedActiveColorSpaceQuery m_ColorSpace{&ColorSpace};
    Shader* LoadShader(const ShaderText& text)
    {
        Shader* shader = LoadTestShader(text);
        objects.push_back(shader);
        return shader;
    }
    Material* Track(Material* material)
    {
        objects.push_back(material);
        return material;
    }
    static FastPropertyName Id(const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        return id;
    }
    // A built-in resource file holding the error shader, as the player's own.
    void InstallErrorShader()
    {
        // Paths starting with "mem:" can be written only once the handler is there.
        GetFileSystem().AcquireMemoryHandler();
        // Set before the assertion below, which can leave this method early: TearDown then still
        // releases the handler.
        m_BuiltinsInstalled = true;
        ShaderText error = MaterialShaderText("Hidden/InternalErrorShader");
        error.subShaders[0].passes[0].stages[kShaderStageVertex] = {Variant({}, "void main() { /* error */ }\n")};
        SerializedFileWriter writer;
        AddShaderObject(writer, error, 17);
        const std::vector<uint8_t> bytes = writer.Write().bytes;
        ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String("mem:/resources/sorvi default resources")));
        // Sends the path the resource manager opens to the file in memory, so it has to be in
        // place before InitializeBuiltinResources.
        GetSerializedFileRegistry().AddPathRedirect("library/sorvi default resources",
                                                    "mem:/resources/sorvi default resources");
        GetBuiltinResourceManager().InitializeBuiltinResources();
    }
    RecordingDevice device;
    ShaderGlobalState* global = nullptr;
    bool m_BuiltinsInstalled = false;
    // Kept in order of creation, since TearDown destroys from the back. An object that a test
    // destroys itself must not stay in here.
    std::vector<Object*> objects;
};
} // namespace

TEST_F(MaterialTest, KeywordsAreKeptSortedAndShaderChangesResetQueueAndRenderType)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Mat"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    EXPECT_STREQ(m->GetName(), "Test/Mat");
    EXPECT_EQ(m->GetRenderQueue(), 2005);
    m->EnableKeyword("B");
    m->EnableKeyword("A");
    EXPECT_STREQ(m->GetShaderKeywords().CStr(), "A B");
    // The list is sorted and duplicates fall away, so three names leave the same "A B" as the two
    // calls above.
    m->SetKeywordNames({"B", "A", "B"});
    EXPECT_STREQ(m->GetShaderKeywords().CStr(), "A B");

    const ShaderTagID renderType = GetShaderTagID(String("RenderType"));
    const ShaderTagID other = GetShaderTagID(String("OtherTag"));
    m->SetOverrideTag(renderType, GetShaderTagID(String("Transparent")));
    m->SetOverrideTag(other, GetShaderTagID(String("X")));
    EXPECT_EQ(m->GetTag(renderType, true), GetShaderTagID(String("Transparent")));
    m->SetCustomRenderQueue(3100);
    EXPECT_EQ(m->GetRenderQueue(), 3100);
    // Giving the same shader again still counts as a change: the custom queue returns to -1, which
    // stands for none, and the shader's own 2005 applies.
    m->SetShader(shader);
    EXPECT_EQ(m->GetCustomRenderQueue(), -1);
    EXPECT_EQ(m->GetRenderQueue(), 2005);
    // Back to the shader's own tag; the other override and the keywords stay.
    EXPECT_EQ(m->GetTag(renderType, true), GetShaderTagID(String("Opaque")));
    EXPECT_EQ(m->GetTag(other, true), GetShaderTagID(String("X")));
    EXPECT_TRUE(m->IsKeywordEnabled("A"));
}

TEST_F(MaterialTest, PassLookupsTagsByNameAndLerp)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Lookups"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    m->SetName("Probe");
    EXPECT_EQ(m->GetPassCount(), 1);
    EXPECT_STREQ(m->GetPassName(0), "FORWARD");
    EXPECT_EQ(m->FindPass("FORWARD"), 0);
    // Pass names are matched with their case.
    EXPECT_EQ(m->FindPass("forward"), -1);
    {
        LogCapture log;
        EXPECT_STREQ(m->GetPassName(1), "");
        EXPECT_EQ(log.Count("Trying to access pass 1, but material 'Probe' has only 1 passes."), 1u);
    }
    m->SetOverrideTag("RenderType", "Cutout");
    EXPECT_STREQ(m->GetTag("RenderType", false, "none").CStr(), "Cutout");
    m->SetOverrideTag("RenderType", "");
    EXPECT_STREQ(m->GetTag("RenderType", false, "none").CStr(), "Opaque");
    EXPECT_STREQ(m->GetTag("NoSuchTag", true, "fallback").CStr(), "fallback");

    Material* a = Track(Material::CreateMaterial(shader, 0));
    Material* b = Track(Material::CreateMaterial(shader, 0));
    a->SetFloat(Id("_Glossiness"), 0.0f);
    b->SetFloat(Id("_Glossiness"), 1.0f);
    // The result is 0 + (1 - 0) * 0.25 = 0.25. The factor is clamped to 1, so the 2.0 further down
    // gives 1.0 and not an extrapolated 2.0.
    m->Lerp(*a, *b, 0.25f);
    EXPECT_FLOAT_EQ(m->GetFloat(Id("_Glossiness")), 0.25f);
    m->Lerp(*a, *b, 2.0f);
    EXPECT_FLOAT_EQ(m->GetFloat(Id("_Glossiness")), 1.0f);
    // The saved form is not touched.
    EXPECT_FLOAT_EQ(m->GetSavedProperties().m_Floats.at(Id("_Glossiness").index), 0.5f);
}

TEST_F(MaterialTest, GammaColourDefaultsAreSavedInGammaAndHeldLinear)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Gamma"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    const FastPropertyName color = Id("_Color");
    const auto saved = m->GetSavedProperties().m_Colors.at(color.index);
    // The sRGB curve applied to linear 0.5, about 0.7354: the saved form keeps the authored gamma
    // value. The runtime sheet holds linear 0.5, alpha is not converted in either, and GetColor
    // turns the held value back to gamma.
    EXPECT_NEAR(saved.r, 1.055f * std::pow(0.5f, 1.0f / 2.4f) - 0.055f, 1e-4f);
    EXPECT_FLOAT_EQ(saved.a, 0.25f);
    const PropertyValueSheet& sheet = m->GetSharedState()->sheet;
    const float* held = static_cast<const float*>(sheet.GetValuePtr(sheet.Find(kShaderPropVector, color)));
    EXPECT_NEAR(held[0], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(held[3], 0.25f);
    EXPECT_NEAR(m->GetColor(color).r, saved.r, 1e-5f);

    // The saved form survives a write and a read; the texture got its default scale.
    DynamicArray<uint8_t> bytes(kMemSerialization);
    WriteObjectToBuffer(bytes, *m, 0);
    Material* again = Track(Object::Produce<Material>());
    ASSERT_TRUE(ReadObjectFromBuffer(*again, bytes, 0));
    // The read leaves the object without its awake step, so that step is run by hand before the
    // shared state is looked at.
    again->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_EQ(again->GetShader(), shader);
    EXPECT_NEAR(again->GetSavedProperties().m_Colors.at(color.index).r, saved.r, 1e-6f);
    EXPECT_EQ(again->GetSavedProperties().m_TexEnvs.at(Id("_MainTex").index).m_Scale.x, 1.0f);
    const PropertyValueSheet& sheet2 = again->GetSharedState()->sheet;
    EXPECT_NEAR(static_cast<const float*>(sheet2.GetValuePtr(sheet2.Find(kShaderPropVector, color)))[0], 0.5f, 1e-5f);

    // An undeclared property lives in the runtime sheet only.
    m->SetFloat(Id("_Undeclared"), 3.0f);
    EXPECT_EQ(m->GetFloat(Id("_Undeclared")), 3.0f);
    m->SetFloat(Id("_Glossiness"), 0.75f);
    // Setting the shader rebuilds the runtime sheet from the saved form. _Glossiness is declared,
    // so its 0.75 was saved and comes back; _Undeclared was never saved and reads as 0.
    m->SetShader(shader);
    EXPECT_EQ(m->GetFloat(Id("_Undeclared")), 0.0f);
    EXPECT_EQ(m->GetFloat(Id("_Glossiness")), 0.75f);
}

TEST_F(MaterialTest, InstancesAndDrawersKeepTheirOwnValues)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Inst"));
    Material* source = Track(Material::CreateMaterial(shader, 0));
    source->SetName("Wood");
    Material* owner = Track(Material::CreateMaterial(shader, 0));
    // A source that does not belong to the owner is copied, and the copy is named after it. Asking
    // again with the copy returns it unchanged, so repeated calls do not pile up instances;
    // without an owner the source itself comes back.
    Material* instance = Material::GetInstanceForOwner(source, owner, true);
    Track(instance);
    ASSERT_NE(instance, source);
    EXPECT_STREQ(instance->GetName(), "Wood (Instance)");
    EXPECT_EQ(Material::GetInstanceForOwner(instance, owner, true), instance);
    EXPECT_EQ(Material::GetInstanceForOwner(source, nullptr, true), source);
    instance->SetFloat(Id("_Glossiness"), 0.1f);
    EXPECT_EQ(source->GetFloat(Id("_Glossiness")), 0.5f);

    // While someone else holds the shared state, a setter must not write into it. The material
    // moves to a new state with the new value, and the holder goes on reading 0.5.
    MaterialSharedState* held = source->AcquireSharedMaterialData();
    source->SetFloat(Id("_Glossiness"), 0.9f);
    EXPECT_NE(source->GetSharedState(), held);
    EXPECT_EQ(held->sheet.GetFloat(held->sheet.Find(kShaderPropFloat, Id("_Glossiness"))), 0.5f);
    EXPECT_EQ(source->GetFloat(Id("_Glossiness")), 0.9f);
    // The new state is referenced by the material alone; the old one lives on through the
    // reference taken above, which the holder has to release.
    EXPECT_EQ(source->GetSharedState()->GetRefCount(), 1);
    held->Release();
}

TEST_F(MaterialTest, PassRecordingsAreReplayedPerKeywordSet)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Rec"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    // The first call records without replaying and the second replays, hence one recording and one
    // replay after two calls.
    EXPECT_NE(m->SetPass(0, *global), -1);
    EXPECT_NE(m->SetPass(0, *global), -1);
    EXPECT_EQ(device.recordings, 1);
    EXPECT_EQ(device.replays, 1);

    // Five keyword sets in turn: the first is recorded again on its next use,
    // the last is replayed.
    for (const char* k : {"S1", "S2", "S3", "S4", "S5"})
    {
        m->SetKeywordNames({k});
        m->SetPass(0, *global);
    }
    // One recording for the empty keyword set and five for S1 to S5. Four are kept, so S4 pushed
    // out the empty set and S5 pushed out S1. Using S1 again makes the seventh and pushes out S2,
    // while S5 is still there to be replayed.
    EXPECT_EQ(device.recordings, 6);
    m->SetKeywordNames({"S1"});
    m->SetPass(0, *global);
    EXPECT_EQ(device.recordings, 7);
    m->SetKeywordNames({"S5"});
    const int replays = device.replays;
    m->SetPass(0, *global);
    EXPECT_EQ(device.recordings, 7);
    EXPECT_EQ(device.replays, replays + 1);

    // A setter drops the recordings: the next pass records anew.
    m->SetFloat(Id("_Glossiness"), 0.2f);
    device.recordings = 0;
    m->SetPass(0, *global);
    EXPECT_EQ(device.recordings, 1);

    // With graphics jobs nothing is recorded.
    global->graphicsJobs = true;
    // The setter drops the recording made above. Without it the next passes could replay that one,
    // and a count of zero would prove nothing about graphics jobs.
    m->SetFloat(Id("_Glossiness"), 0.3f);
    device.recordings = 0;
    m->SetPass(0, *global);
    m->SetPass(0, *global);
    EXPECT_EQ(device.recordings, 0);
    EXPECT_EQ(m->GetSharedState()->GetPassCacheCount(), 0u);
    global->graphicsJobs = false;
}

TEST(MaterialPassCacheTest, FiveKeywordSetsEvictTheLeastRecentlyUsed)
{
    MaterialPassCache cache;
    int replays = 0;
    KeywordBitSet sets[5];
    for (int i = 0; i < 5; ++i)
        sets[i].Set(40 + i);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cache.Find(sets[i]), nullptr);
        cache.Insert(NewCountingList(&replays), sets[i], ShaderPassResult());
    }
    // Entry 0 of the order is the most recently used slot: 0x83 is slot 3 with the high bit set.
    // After four inserts the slots run 3, 2, 1, 0; the hit on sets[1] moves slot 1 to the front,
    // giving 1, 3, 2, 0, and the fifth insert takes slot 0 from sets[0].
    EXPECT_EQ(cache.GetOrder()[0], 0x83);
    EXPECT_NE(cache.Find(sets[1]), nullptr);
    EXPECT_EQ(cache.GetOrder()[0], 0x81);
    cache.Insert(NewCountingList(&replays), sets[4], ShaderPassResult());
    EXPECT_EQ(cache.Find(sets[0]), nullptr);
    EXPECT_NE(cache.Find(sets[1]), nullptr);
    EXPECT_NE(cache.Find(sets[4]), nullptr);
}

TEST_F(MaterialTest, APassWhoseVariantsAllFailDrawsWithTheErrorProgramsAndQueuesItsShader)
{
    ShaderText text = MaterialShaderText("Test/Broken");
    text.subShaders[0].passes[0].stages[kShaderStageVertex] = {Variant({}, "bad 1"), Variant({"K1"}, "bad 2"),
                                                               Variant({"K2"}, "bad 3")};
    InstallErrorShader();
    // Asking for the error shader loads it, and with that the shared error form exists for the
    // checks that follow.
    Shader* error = GetErrorShader();
    ASSERT_NE(error, nullptr);
    ASSERT_NE(GetSharedErrorForm(), nullptr);
    Shader* shader = LoadShader(text);
    ShaderPass* pass = shader->GetParsedForm()->GetSubShader(0).passes[0];
    ShaderPassResult result;
    // A copy, so that turning K1 on does not change the global state of the fixture.
    ShaderGlobalState record(*global);
    record.keywords.Set(KeywordRegistry::GetOrCreate("K1"));
    // Each vertex variant that is tried fails and is taken out, until none is left and the pass
    // turns to the error shader's programs. The returned value is the channel mask of the vertex
    // program that was bound.
    const int value = pass->Apply(0, nullptr, record, shader, 0, &result);
    EXPECT_TRUE(pass->HasFailedProgram());
    EXPECT_TRUE(IsShaderQueuedForRepair(shader, false));
    // The error shader's programs are chosen and bound.
    ShaderPass* errorPass = error->GetParsedForm()->GetSubShader(0).passes[0];
    SubProgram* expected = errorPass->GetProgram(kShaderStageVertex)->GetVariant(0);
    EXPECT_EQ(result.programs[kShaderStageVertex], expected);
    EXPECT_EQ(result.programs[kShaderStageFragment], errorPass->GetProgram(kShaderStageFragment)->GetVariant(0));
    EXPECT_EQ(value, int(expected->channels.mask));
    // The failed attempts bind nothing: programs are set once, after the choice is final.
    EXPECT_EQ(device.CountCalls(kGfxOp_SetShadersMainThread), 1);

    // The repair takes the failed subshader away: the shader ends on the error form.
    Material* m = Track(Material::CreateMaterial(shader, 0));
    // The text has a single subshader, so taking it away leaves the shader nothing of its own to
    // draw with.
    ProcessQueuedShaderRepairs();
    EXPECT_EQ(shader->GetParsedForm(), GetSharedErrorForm());
    EXPECT_EQ(m->GetSharedState()->GetPassCacheCount(), 0u);
}

// Deleting the error shader (as the engine's clean-up does) and asking for
// it again loads a new one, which keeps its own form: the shared error form
// stays the one shaders fell back to, freed once at the graphics shutdown.
TEST_F(MaterialTest, AnErrorShaderLoadedAgainKeepsTheSharedErrorForm)
{
    InstallErrorShader();
    Shader* first = GetErrorShader();
    ASSERT_NE(first, nullptr);
    ParsedShader* shared = GetSharedErrorForm();
    ASSERT_EQ(first->GetParsedForm(), shared);
    DeleteObjectLocked(first);
    Shader* again = GetErrorShader();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetSharedErrorForm(), shared);
    ASSERT_NE(again->GetParsedForm(), nullptr);
    EXPECT_NE(again->GetParsedForm(), shared);
}

// A file's materials can awake before the shader they name resolves: built
// from the error shader then, they build again from their own once it does.
TEST_F(MaterialTest, AMaterialBuiltInPlaceOfItsShaderIsRebuiltOnceTheShaderResolves)
{
    InstallErrorShader();
    // Never loaded with content: it only lends its instance id, which the writer maps to object 1
    // of a file that does not exist yet. The material is thus written with a reference that cannot
    // resolve at first.
    Shader* standIn = Object::Produce<Shader>();
    Material* source = Material::CreateMaterial(standIn, 0);
    SerializedFileWriter writer;
    writer.MapInstanceID(standIn->GetInstanceID(), "mem:/later.shaders", 1);
    writer.AddEngineObject(*source, 1);
    DestroyObjectInstance(source);
    DestroyObjectInstance(standIn);
    const std::vector<uint8_t> bytes = writer.Write().bytes;
    ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String("mem:/material.assets")));
    Material* m = Track(ObjectCast<Material>(Object::FindByInstanceID(
        GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID("mem:/material.assets", 1))));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetSharedState(), nullptr);
    EXPECT_EQ(m->GetSharedState()->shader, GetErrorShader()) << "the shader's file is not there yet";

    SerializedFileWriter shaders;
    AddShaderObject(shaders, MaterialShaderText("Test/Later"), 1);
    const std::vector<uint8_t> shaderBytes = shaders.Write().bytes;
    ASSERT_TRUE(WriteWholeFile(shaderBytes.data(), shaderBytes.size(), String("mem:/later.shaders")));
    // With the file now written, following the reference loads the shader from it.
    Shader* later = m->GetShader();
    ASSERT_NE(later, nullptr);
    // Put at the front because TearDown goes backwards: the material was tracked earlier and has
    // to be destroyed before this shader.
    objects.insert(objects.begin(), later);
    EXPECT_STREQ(later->GetName(), "Test/Later");
    // The value is not needed. Reading a property makes the material notice that its state was
    // built from another shader and build it again.
    m->GetColor(Id("_Color"));
    EXPECT_EQ(m->GetSharedState()->shader, later);
    // A material of no shader stays on the error shader.
    Material* none = Track(Material::CreateMaterial(nullptr, 0));
    none->GetColor(Id("_Color"));
    EXPECT_EQ(none->GetSharedState()->shader, GetErrorShader());
}

TEST_F(MaterialTest, WithGraphicsJobsFailedVariantsStayAndTheChoiceStopsAfterTenRounds)
{
    InstallErrorShader();
    ASSERT_NE(GetErrorShader(), nullptr);
    ShaderText text = MaterialShaderText("Test/TenRounds");
    // Fourteen failing variants, more than the ten rounds of the choice, so it is the limit that
    // ends the search and not a lack of candidates.
    std::vector<ShaderVariantText> bad;
    for (int i = 0; i < 14; ++i)
        bad.push_back(Variant({"R" + std::to_string(i)}, "bad"));
    text.subShaders[0].passes[0].stages[kShaderStageVertex] = bad;
    Shader* shader = LoadShader(text);
    ShaderPass* pass = shader->GetParsedForm()->GetSubShader(0).passes[0];
    ShaderGlobalState record(*global);
    record.graphicsJobs = true;
    LogCapture log;
    // Taken after loading, so that programs created earlier do not count towards the ten.
    const int created = device.CountCalls(kGfxOp_CreateGpuProgram);
    ShaderPassResult result;
    pass->Apply(0, nullptr, record, shader, 0, &result);
    // One device program tried per round, ten rounds; the variants were kept.
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateGpuProgram) - created, 10);
    // With graphics jobs the pass is not marked as failed, unlike in the test without them, yet
    // its shader is still queued for repair.
    EXPECT_FALSE(pass->HasFailedProgram());
    EXPECT_EQ(pass->GetProgram(kShaderStageVertex)->GetVariantCount(), 13);
    EXPECT_GE(log.Count("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram "
                        "can not be removed."),
              1u);
    ShaderPass* errorPass = GetErrorShader()->GetParsedForm()->GetSubShader(0).passes[0];
    EXPECT_EQ(result.programs[kShaderStageVertex], errorPass->GetProgram(kShaderStageVertex)->GetVariant(0));
    EXPECT_TRUE(IsShaderQueuedForRepair(shader, false));
}

TEST_F(MaterialTest, RenderStateValuesComeFromPropertiesAndAreClamped)
{
    ShaderText text = MaterialShaderText("Test/State");
    text.properties.push_back(MakeShaderProperty("_Src", kSerializedPropFloat, 12.7f));
    text.properties.push_back(MakeShaderProperty("_Cull", kSerializedPropFloat, -1.0f));
    // A state value that names a property is read from the sheets and not from the constant in the
    // text.
    text.subShaders[0].passes[0].state.rtBlend[0].srcBlend.name.Init("_Src");
    text.subShaders[0].passes[0].state.culling.name.Init("_Cull");
    Shader* shader = LoadShader(text);
    ParsedShader* form = shader->GetParsedForm();
    ShaderPass* pass = form->GetSubShader(0).passes[0];
    ASSERT_EQ(pass->GetReferencedProperties().Size(), 2u);
    EXPECT_FALSE(pass->RefersToUndeclaredProperty());
    Material* m = Track(Material::CreateMaterial(shader, 0));
    EXPECT_NE(m->GetSharedState()->stateHash, 0u);
    // The values are cut to whole numbers within the range of each state: 12.7 ends at 10, the
    // highest blend factor, and -1 ends at 0.
    pass->BuildDeviceStates(&m->GetSharedState()->sheet, &global->properties);
    EXPECT_EQ(device.lastBlend.rt[0].srcBlend, 10);
    EXPECT_EQ(device.lastRaster.cullMode, 0);
    // A changed state property gives a new key and new device states.
    const uint32_t before = m->GetSharedState()->stateHash;
    // States are cached in the pass by key. The changed value adds an entry and leaves the old one
    // in place, so the count grows by one.
    const size_t cached = pass->GetCachedStateCount();
    m->SetFloat(Id("_Src"), 5.0f);
    // The acquired state carries the key for the new value; the reference has to be given back
    // below.
    MaterialSharedState* state = m->AcquireSharedMaterialData();
    EXPECT_NE(state->stateHash, before);
    EXPECT_EQ(pass->GetCachedStateCount(), cached + 1);
    state->Release();
    device.ClearLog();
    m->SetPass(0, *global);
    EXPECT_EQ(device.lastBlend.rt[0].srcBlend, 5);
}

TEST_F(MaterialTest, ShadowCastersDropTheDefaultOffset)
{
    ShaderText text = MaterialShaderText("Test/Caster");
    ShaderPassText& pass = text.subShaders[0].passes[0];
    // The common text already tags this pass as ForwardBase, so the map is replaced and not added
    // to.
    pass.state.m_Tags = SerializedTagMap();
    pass.state.m_Tags.Add("LightMode", "ShadowCaster");
    pass.state.offsetFactor.val = 1.0f;
    pass.state.offsetUnits.val = 1.0f;
    Shader* shader = LoadShader(text);
    const ShaderPassRenderState& state = shader->GetParsedForm()->GetSubShader(0).passes[0]->GetRenderState();
    // Both offsets of 1 in the text come out as 0 for a caster pass, in the pass's own render
    // state and not just at draw time.
    EXPECT_EQ(state.depthBias.constant, 0.0f);
    EXPECT_EQ(state.slopeDepthBias.constant, 0.0f);
    EXPECT_EQ(shader->GetParsedForm()->GetShadowCasterPass(), shader->GetParsedForm()->GetSubShader(0).passes[0]);
}

TEST_F(MaterialTest, WarmupAllShadersCountsEachPassAndProgramOnce)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Warm"));
    (void)shader;
    // The summary is printed to standard output. Its time differs from run to run, so only the
    // counts at the start and the final "s" with the line end are compared.
    testing::internal::CaptureStdout();
    WarmupAllShaders();
    const std::string out = testing::internal::GetCapturedStdout();
    // The vertex stage has more variants: its two are drawn; the frame is ended.
    EXPECT_EQ(out.rfind("Shader warmup: 1 shaders 2 combinations ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out[out.size() - 2], 's');
    EXPECT_FALSE(device.IsInsideFrame());

    ShaderVariantCollection* collection = Object::Produce<ShaderVariantCollection>();
    objects.push_back(collection);
    // Spaces and tabs around a name are trimmed: this set equals the one of "K1", and so the
    // second Add below is refused as a duplicate.
    const KeywordBitSet k = ShaderVariantCollection::KeywordsFromNames({" K1\t"});
    EXPECT_TRUE(collection->Add(shader, kPassForwardBase, k));
    EXPECT_FALSE(collection->Add(shader, kPassForwardBase, ShaderVariantCollection::KeywordsFromNames({"K1"})));
    EXPECT_FALSE(collection->Add(shader, 14, k));
    EXPECT_EQ(collection->GetVariantCount(), 1);
    EXPECT_TRUE(collection->Contains(shader, kPassForwardBase, k));
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_TRUE(collection->Remove(shader, kPassForwardBase, k));
    // Removing a variant clears the warmed-up mark. The shader's entry stays even without
    // variants, so the shader count is still 1.
    EXPECT_FALSE(collection->IsWarmedUp());
    EXPECT_EQ(collection->GetShaderCount(), 1);
}

TEST_F(MaterialTest, AMaterialAndShaderWrittenByOurToolsLoadFromASceneFile)
{
    GetFileSystem().AcquireMemoryHandler();
    // A new registry forgets files and ids of earlier tests, so the ids looked up below belong to
    // this scene file.
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    const ShaderText text = MaterialShaderText("Test/Scene");
    SerializedFileWriter writer;
    AddShaderObject(writer, text, 1);
    {
        // The material is written from a live one that points at a stand-in shader.
        Shader* stand = LoadShader(text);
        Material* m = Material::CreateMaterial(stand, 0);
        m->SetName("Scene Material");
        m->SetFloat(Id("_Glossiness"), 0.25f);
        m->SetColor(Id("_Color"), ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
        m->EnableKeyword("K1");
        writer.MapInstanceID(stand->GetInstanceID(), 1);
        writer.AddEngineObject(*m, 2);
        // Not tracked, so it is destroyed here once it is written; the checks below see only what
        // came from the file.
        DestroyObjectInstance(m);
    }
    const std::vector<uint8_t> bytes = writer.Write().bytes;
    const String path("mem:/scenes/level0");
    ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), path));
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(path.CStr()), 0);
    Material* loaded =
        ObjectCast<Material>(Object::FindByInstanceID(registry.GetInstanceIDFromPathAndFileID(path.CStr(), 2)));
    ASSERT_NE(loaded, nullptr);
    Shader* shader = loaded->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Test/Scene");
    EXPECT_EQ(shader->GetInstanceID(), registry.GetInstanceIDFromPathAndFileID(path.CStr(), 1));
    EXPECT_STREQ(loaded->GetName(), "Scene Material");
    EXPECT_FLOAT_EQ(loaded->GetFloat(Id("_Glossiness")), 0.25f);
    EXPECT_FLOAT_EQ(loaded->GetColor(Id("_Color")).r, 1.0f);
    EXPECT_TRUE(loaded->IsKeywordEnabled("K1"));
    // This property was never set on the material by the test; it comes from the shader's declared
    // properties.
    EXPECT_TRUE(loaded->HasProperty(Id("_MainTex")));
    // Loaded objects are not tracked by the fixture. They go by hand, the material before its
    // shader, while the registry that knows them still exists.
    DestroyObjectInstance(loaded);
    DestroyObjectInstance(shader);
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}

#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Shaders/ShaderGraphicsStartup.h"
#include "Runtime/Shell/Services/PlayerServices.h"

TEST(ShaderGraphicsStartupTest, StartUpMakesTheGlobalStateTheDefaultMaterialAndTheGUITextureBinder)
{
    RunDeferredCreates();
    // The player's start-up reaches it through its rendering seam.
    EXPECT_FALSE(PlayerRenderingSeam()->InitializeShaderGraphics());
    GfxDevice* device = CreateNullGfxDevice();
    // Start-up was refused without a device. It needs one set before the second attempt, as the
    // process's device and as this thread's.
    SetRealGfxDevice(device);
    SetGfxDeviceForThread(device);
    ASSERT_TRUE(PlayerRenderingSeam()->InitializeShaderGraphics());
    ASSERT_NE(GetShaderGlobalState(), nullptr);
    Material* material = GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    // The default material is made once and handed out again on later calls.
    EXPECT_EQ(GetDefaultMaterial(), material);
    // GUI texture quads bind their pass through the GUI-texture material
    // while the shaders are up, and not after.
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture2D* first = Object::Produce<Texture2D>();
    Texture2D* second = Object::Produce<Texture2D>();
    Material* guiMaterial = GetGUITextureMaterial();
    ASSERT_NE(guiMaterial, nullptr);
    // Indexing the map creates the saved entry if it is absent, so the material has a _MainTex
    // slot for BindPass to fill.
    guiMaterial->GetSavedProperties().m_TexEnvs[mainTex.index];
    GUITexturePassSeam()->BindPass(first);
    EXPECT_EQ(guiMaterial->GetTexture(mainTex), first) << "GUI texture quads bind their pass";
    PlayerRenderingSeam()->ShutdownShaderGraphics();
    EXPECT_EQ(GetShaderGlobalState(), nullptr);
    EXPECT_EQ(GUITexturePassSeam()->BindPass(second), -1);
    EXPECT_EQ(guiMaterial->GetTexture(mainTex), first) << "no pass is bound once the shaders are down";
    // The material outlives the shader shutdown. It is destroyed by hand and then forgotten, so
    // that no later call gets the dead object.
    DestroyObjectInstance(guiMaterial);
    ForgetGUITextureMaterial();
    DestroyObjectInstance(first);
    DestroyObjectInstance(second);
    DestroyObjectInstance(material);
    // Both pointers to the device are cleared before it is deleted.
    SetGfxDeviceForThread(nullptr);
    SetRealGfxDevice(nullptr);
    DeleteGfxDevice(device);
}

// Without a loaded "Standard", primitives get one kept material of the
// built-in "Diffuse" the script mapper finds; none without either.
TEST_F(MaterialTest, ThePrimitivesMaterialIsOfTheBuiltInDiffuseWithoutAStandardShader)
{
    EXPECT_EQ(GetDefaultPrimitiveMaterial(), nullptr);
    // Kept so that the slot can be given back at the end; the manager slots are shared by the
    // whole process.
    Object* formerMapper = GlobalManagerSlots::GetManager(kScriptMapperSlot);
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    Shader* diffuse = LoadShader(MaterialShaderText("Diffuse"));
    mapper->AddShader(*diffuse);
    Material* material = GetDefaultPrimitiveMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), diffuse);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    EXPECT_EQ(GetDefaultPrimitiveMaterial(), material);
    // Not tracked, and destroyed before TearDown destroys the shader it uses. The slot is then
    // restored before the mapper dies, so it does not point at a destroyed manager.
    DestroyObjectInstance(material);
    GlobalManagerSlots::SetManager(kScriptMapperSlot, formerMapper);
    DestroyObjectInstance(mapper);
}

TEST_F(MaterialTest, DestroyingAShaderMovesItsMaterialsToTheErrorShader)
{
    InstallErrorShader();
    Shader* error = GetErrorShader();
    ASSERT_NE(error, nullptr);
    Shader* shader = LoadShader(MaterialShaderText("Test/Doomed"));
    Shader* other = LoadShader(MaterialShaderText("Test/Kept"));
    Material* doomed = Track(Material::CreateMaterial(shader, 0));
    Material* kept = Track(Material::CreateMaterial(other, 0));
    // Each material gets a recording first, or the zero counts after the shader's destruction
    // would say nothing.
    doomed->SetPass(0, *global);
    kept->SetPass(0, *global);
    ASSERT_EQ(doomed->GetSharedState()->GetPassCacheCount(), 1u);
    // Stands for a drawer that still holds the state when the shader goes away.
    MaterialSharedState* drawer = doomed->AcquireSharedMaterialData();

    // Taken off the fixture's list because it is destroyed here; TearDown would otherwise destroy
    // it a second time.
    objects.erase(std::find(objects.begin(), objects.end(), shader));
    DestroyObjectInstance(shader);
    EXPECT_EQ(doomed->GetSharedState()->shader, error);
    EXPECT_EQ(kept->GetSharedState()->shader, other);
    EXPECT_EQ(doomed->GetSharedState()->GetPassCacheCount(), 0u);
    // Destroying a shader drops the recordings of other shaders' materials too, though they keep
    // their state's shader.
    EXPECT_EQ(kept->GetSharedState()->GetPassCacheCount(), 0u);
    // The drawer's snapshot was not changed under it.
    EXPECT_NE(drawer, doomed->GetSharedState());
    drawer->Release();
    // The material now draws with the error shader.
    EXPECT_EQ(doomed->GetShader(), error);
    EXPECT_NE(doomed->SetPass(0, *global), -1);
}

TEST_F(MaterialTest, CrcAndReferencesFollowTheSavedValues)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Crc"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    const uint32_t first = m->ComputeCRC();
    EXPECT_EQ(m->ComputeCRC(), first);
    m->SetFloat(Id("_Glossiness"), 0.9f);
    EXPECT_NE(m->ComputeCRC(), first);
    // An undeclared property is not saved: the CRC stays.
    const uint32_t second = m->ComputeCRC();
    m->SetFloat(Id("_Undeclared2"), 4.0f);
    EXPECT_EQ(m->ComputeCRC(), second);
    std::vector<int32_t> visited;
    m->VisitReferences([&](int32_t id) { visited.push_back(id); });
    // One id for the shader and one for the texture of _MainTex, which is 0 because no texture is
    // set.
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0], shader->GetInstanceID());
    EXPECT_EQ(visited[1], 0);
}

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// The tree of a version 2 property sheet: the material's own tree with every
// map key of the saved properties a "FastPropertyName" record holding the
// name (the bytes are the same).
void BuildLegacyKeyTree(const TypeTree& source, TypeTree& out)
{
    // Depths of the saved properties and of the map key the walk is inside, or -1 outside them.
    // Nodes lie in depth-first order, so the first node at the same depth or above ends the
    // subtree.
    int savedDepth = -1, keyDepth = -1;
    // Adds a copy of a node at the end of the output. AddChild only makes room there; the depth
    // that places the node in the tree is written by hand, and so nodes must be appended in the
    // order of the walk.
    auto append = [&](const TypeTreeNode& node, int depth, const char* type, const char* field)
    {
        TypeTreeCursor c = out.AddChild(out.Root());
        TypeTreeNode& copy = out.GetNode(c.GetIndex());
        // The copied record holds name references of the source tree. The new node's own are put
        // back before the names are set in the output tree.
        const uint32_t typeRef = copy.typeNameRef, fieldRef = copy.fieldNameRef;
        copy = node;
        copy.typeNameRef = typeRef;
        copy.fieldNameRef = fieldRef;
        copy.depth = uint8_t(depth);
        copy.index = -1;
        out.SetTypeName(c, type);
        out.SetFieldName(c, field);
        return c.GetIndex();
    };
    out.GetNode(0) = source.GetNode(0);
    out.SetTypeName(out.Root(), TypeTreeCursor(&source, 0).TypeName());
    out.SetFieldName(out.Root(), TypeTreeCursor(&source, 0).FieldName());
    for (int32_t i = 1; i < int32_t(source.GetNodeCount()); ++i)
    {
        const TypeTreeCursor at(&source, i);
        TypeTreeNode node = source.GetNode(i);
        const int depth = node.depth;
        // Both subtrees are closed before a new one can be opened, so the node that ends one key
        // can itself be the next key.
        if (savedDepth >= 0 && depth <= savedDepth)
            savedDepth = -1;
        if (keyDepth >= 0 && depth <= keyDepth)
            keyDepth = -1;
        if (strcmp(at.FieldName(), "m_SavedProperties") == 0)
        {
            savedDepth = depth;
            node.version = 2;
        }
        if (savedDepth >= 0 && keyDepth < 0 && strcmp(at.FieldName(), "first") == 0 &&
            strcmp(at.TypeName(), "string") == 0)
        {
            TypeTreeNode wrapper = node;
            // The wrapper has no fixed size, as the string inside varies in length, and it carries
            // the alignment of its child. It adds no bytes of its own.
            wrapper.metaFlags = kTransferMetaAnyChildAligns;
            wrapper.byteSize = -1;
            append(wrapper, depth, "FastPropertyName", "first");
            keyDepth = depth;
            append(node, depth + 1, "string", "name");
            continue;
        }
        // Nodes inside a wrapped key move one level down. With a key at depth 5, the wrapper takes
        // 5, the string 6, and the string's children go from 6 to 7.
        append(node, keyDepth >= 0 ? depth + 1 : depth, at.TypeName(), at.FieldName());
    }
}
} // namespace

TEST_F(MaterialTest, AVersion2PropertySheetLoadsLikeVersion3)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/Legacy"));
    Material* source = Track(Material::CreateMaterial(shader, 0));
    source->SetFloat(Id("_Glossiness"), 0.125f);
    DynamicArray<uint8_t> bytes(kMemSerialization);
    WriteObjectToBuffer(bytes, *source, 0);

    TypeTree current(kMemTypeTree);
    GenerateTypeTree(*source, current, 0);
    TypeTreeBuilder builder("Material");
    BuildLegacyKeyTree(current, builder.Tree());
    const TypeTree& legacy = builder.Tree();
    // One wrapper for the key of each of the three maps: textures, floats and colours. The tree
    // describes types, so the number of entries in a map does not matter.
    ASSERT_EQ(legacy.GetNodeCount(), current.GetNodeCount() + 3);

    // Both trees read the same bytes. The current one is the control: if it fails as well, the
    // fault is not in the handling of old keys.
    for (const TypeTree* tree : {static_cast<const TypeTree*>(&current), &legacy})
    {
        Material* loaded = Track(Object::Produce<Material>());
        BlockArrayCacheReader cache(bytes.Data(), bytes.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(tree->Root(), 0, bytes.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
        loaded->TransferTypeTreeRead(reader);
        EXPECT_FALSE(reader.IsCorrupt());
        loaded->OnCreatedOrLoaded(kAwakeModeLoaded);
        EXPECT_EQ(loaded->GetSavedProperties().m_Floats.at(Id("_Glossiness").index), 0.125f) << (tree == &legacy);
        EXPECT_EQ(loaded->GetSavedProperties().m_TexEnvs.count(Id("_MainTex").index), 1u);
        EXPECT_FLOAT_EQ(loaded->GetFloat(Id("_Glossiness")), 0.125f);
    }
}

TEST_F(MaterialTest, SetPassRecordsTheMaterialByInstanceId)
{
    Shader* shader = LoadShader(MaterialShaderText("Test/LastPass"));
    Material* m = Track(Material::CreateMaterial(shader, 0));
    // The record is process-wide, so it is cleared first; a value left by another test could
    // otherwise pass the checks.
    GetLastSetPassRecord() = LastSetPassRecord();
    const int channels = m->SetPass(0, *global);
    ASSERT_NE(channels, -1);
    EXPECT_EQ(GetLastSetPassRecord().material.GetInstanceID(), m->GetInstanceID());
    EXPECT_EQ(GetLastSetPassRecord().channels, channels);
    Material* other = Track(Material::CreateMaterial(shader, 0));
    // The shader has one pass, so index 7 fails before the record is touched.
    EXPECT_EQ(other->SetPass(7, *global), -1);
    EXPECT_EQ(GetLastSetPassRecord().material.GetInstanceID(), m->GetInstanceID()) << "a failed pass records nothing";
    // Cleared again, as the material it names is destroyed in TearDown.
    GetLastSetPassRecord() = LastSetPassRecord();
}
