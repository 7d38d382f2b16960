/*
 * Runs the realtime GI manager on a tiny scene whose data files are written to a temporary folder
 * and whose mapping sits in the global lightmap settings. A typical test edits the mapping, loads
 * the folder, sets an emissive colour, updates, and reads back irradiance, atlas textures, probe
 * coefficients or work queues. Synchronous mode makes Update return with the solve finished, so
 * results can be compared at once. Derived fixtures add light probes, terrain chunks or further
 * renderers to the same base scene. The remaining tests call mapping, debug picture and overlay
 * helpers directly, without a manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GI/Realtime/EnlightenWorkerGroup.h"
#include "Runtime/GI/Realtime/GIDebugVisualisation.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/GI/GIDataWriter.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// Instance ID the quad is mapped under. Tests use 999 as the ID of a renderer that is not in the
// mapping.
constexpr int32_t kQuadRenderer = 4242;

// Covers the types the fixtures create through Object::Produce, LightmapSettings and LightProbes,
// and the Texture2D objects that the manager hands back.
void RegisterLightmapSettings(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"LightmapSettings", &LightmapSettings::RegisterClass},
                                          {"LightProbes", &LightProbes::RegisterClass},
                                          {"Texture", &Texture::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass}});
}
// A namespace-scope object: its constructor takes the function during static initialisation,
// before a test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterLightmapSettings);

// A scene of one system: an emissive quad 1 m above a grey floor, its GI
// files in a temporary folder and its mapping in fresh lightmap settings
// (put back on tear-down).
class GISceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put the former manager back; the slot is global and outlives
        // this fixture.
        m_Previous = GlobalManagerSlots::GetManager(kLightmapSettingsSlot);
        m_Settings = Object::Produce<LightmapSettings>();
        ASSERT_NE(m_Settings, nullptr);
        GlobalManagerSlots::SetManager(kLightmapSettingsSlot, m_Settings);
        // Three byte runs that cannot be confused with each other. They also explain the hex in
        // the expected log messages: inputHash prints as 101112...1f and radiosityHash as
        // a0a1a2...af.
        for (int i = 0; i < 16; ++i)
        {
            radiosityHash.bytes[i] = uint8_t(0xA0 + i);
            inputHash.bytes[i] = uint8_t(0x10 + i);
            quadGuid.bytes[i] = uint8_t(0x50 + i);
        }
        // Quads() stores the same guid as the quad's material, so this renderer and the quad's
        // surface share a key, and an emissive colour set on kQuadRenderer reaches the quad. The
        // floor's material guid stays zero.
        EnlightenRendererInformation renderer;
        renderer.renderer.SetInstanceID(kQuadRenderer);
        renderer.instanceHash = quadGuid;
        GITestSupport::AddOneRendererSystem(m_Settings->GetEnlightenSceneMapping(), inputHash, radiosityHash, renderer);

        // The radiosity hash names the files, while the input hash is written into the core as the
        // system's identifier. The two are looked up separately in the tests, so they must not be
        // swapped.
        ASSERT_TRUE(
            GIDataWriter::WriteSystem(m_Folder.Path(), radiosityHash, GIDataWriter::BuildSystem(Quads(), inputHash)));
    }
    // Tests keep their manager in a local variable, so it is gone before this runs. The slot is
    // restored first and the settings destroyed second, so the slot does not point at a destroyed
    // object in between.
    void TearDown() override
    {
        GlobalManagerSlots::SetManager(kLightmapSettingsSlot, m_Previous);
        DestroyObjectInstance(m_Settings);
    }
    const char* Folder() const { return m_Folder.Path().c_str(); }
    const std::string& FolderPath() const { return m_Folder.Path(); }
    // The scene's surfaces: a 1 x 1 floor with 3 x 3 output texels and the
    // emissive quad 1 above it, facing down.
    std::vector<GIDataWriter::Quad> Quads() const
    {
        // Value-initialised, so whatever is not set below is zero: the quad has no output texels
        // of its own and the floor has no material guid.
        GIDataWriter::Quad floor{}, quad{};
        const float fc[3] = {-0.5f, -0.5f, 0}, fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
        // The order of the edges sets the facing. For the floor, edgeU x edgeV = (1,0,0) x (0,1,0)
        // points to +z; for the quad, (0,1,0) x (1,0,0) points to -z, down at the floor. Swapping
        // the quad's edges would turn its light away.
        const float qc[3] = {-0.5f, -0.5f, 1}, qu[3] = {0, 1, 0}, qv[3] = {1, 0, 0};
        std::memcpy(floor.corner, fc, 12), std::memcpy(floor.edgeU, fu, 12), std::memcpy(floor.edgeV, fv, 12);
        std::memcpy(quad.corner, qc, 12), std::memcpy(quad.edgeU, qu, 12), std::memcpy(quad.edgeV, qv, 12);
        floor.outputWidth = floor.outputHeight = 3;
        // The cluster counts are relied on by the debug texture test: 3 x 3 = 9 for the floor plus
        // 8 x 8 = 64 for the quad makes 73 input points.
        floor.clustersU = floor.clustersV = 3;
        quad.clustersU = quad.clustersV = 8;
        std::memcpy(quad.materialGuid, quadGuid.bytes, 16);
        return {floor, quad};
    }
    // The irradiance the floor's centre pixel received.
    float CentreIrradiance(const EnlightenRuntimeManager& manager) const
    {
        const AtlasedSystem* system = manager.FindSystemOutput(radiosityHash);
        // Three floats per texel in rows of 3, so texel (1, 1) starts at 3 * (1 * 3 + 1) = 12, its
        // first channel. A missing system gives -1, which none of the expected values can match,
        // instead of a null dereference.
        return system ? system->GetIrradiance()[3 * (1 * 3 + 1)] : -1.0f;
    }

    // radiosityHash finds a system's files and output; inputHash identifies it in the update
    // manager, the work queues and the debug textures.
    Hash128 radiosityHash, inputHash, quadGuid;
    LightmapSettings* m_Settings = nullptr;

private:
    Object* m_Previous = nullptr;
    TemporaryFolder m_Folder{"sorvi-gi-scene"};
    // Declared last, so it is destroyed first of the members, but still after TearDown has run.
    GITestSupport::KitAllocatorScope m_Kit;
};
} // namespace

// The update manager knows a system by its core's first 16 bytes.
TEST_F(GISceneFixture, TheKitIdentifierIsTheCoresFirstSixteenBytes)
{
    // Differs from both fixture hashes, so a lookup that succeeds can only have used the
    // identifier stored in the core.
    Hash128 coreId;
    for (int i = 0; i < 16; ++i)
        coreId.bytes[i] = uint8_t(0xC0 + i);
    // Replaces the file SetUp wrote under the same radiosity hash. The mapping still says
    // inputHash, which is why finding the system by inputHash has to fail further down.
    ASSERT_TRUE(GIDataWriter::WriteSystem(FolderPath(), radiosityHash, GIDataWriter::BuildSystem(Quads(), coreId)));
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    ASSERT_EQ(manager.GetRegisteredSystems().Size(), 1u);
    EXPECT_EQ(manager.GetRegisteredSystems().Elements()[0].second, coreId);
    EXPECT_NE(manager.GetUpdateManager()->FindSystem(KitObjectId(coreId)), nullptr);
    EXPECT_EQ(manager.GetUpdateManager()->FindSystem(KitObjectId(inputHash)), nullptr);
    EXPECT_TRUE(manager.IsSystemPresent(radiosityHash));
    // The count is read straight after this call with no Flush between, so RemoveAll(true) must
    // have emptied the update manager by the time it returns.
    manager.RemoveAll(true);
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 0);
}

TEST_F(GISceneFixture, LoadingRegistersTheSystemAndSetEmissiveLightsTheFloor)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    ASSERT_NE(manager.GetUpdateManager(), nullptr);
    EXPECT_EQ(manager.GetRegisteredSystems().Size(), 1u);
    // The system carries the environment's identifier once the worker ran the queued call.
    manager.GetUpdateManager()->Flush();
    ASSERT_NE(manager.FindSystemOutput(radiosityHash), nullptr);
    EXPECT_EQ(manager.FindSystemOutput(radiosityHash)->GetEnvironmentId(), (Enlighten::EnvironmentId{0, 8}));
    // Without this, Update could return while the worker still solves, and the irradiance read
    // after it would depend on timing.
    manager.synchronousMode = true;
    manager.Update();
    EXPECT_FLOAT_EQ(CentreIrradiance(manager), 0.0f); // nothing emits yet

    // With an emission of 1 the expected irradiance is the bare form factor. Each quarter of the
    // quad, 0.5 by 0.5 at distance 1, contributes about 0.05986 at the centre, and four of them
    // give 0.2394. The tolerance of 3 percent is about 0.0072.
    EXPECT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1}));
    manager.Update();
    EXPECT_FALSE(manager.GetUpdateManager()->HasWorkLeft()); // synchronous: returns settled
    // The floor's centre sees the unit square's form factor (about 0.2394);
    // the floor's own 0.5 albedo bounces a little back through the quad's.
    EXPECT_NEAR(CentreIrradiance(manager), 0.2394f, 0.03f * 0.2394f);

    // A new colour replaces the former one instead of adding to it, so black must take the floor
    // back to zero.
    EXPECT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{0, 0, 0, 1}));
    manager.Update();
    EXPECT_NEAR(CentreIrradiance(manager), 0.0f, 1e-6f);
    EXPECT_FALSE(manager.SetEmissive(999, ColorRGBA{1, 1, 1, 1})); // not a GI renderer
}

TEST_F(GISceneFixture, RealtimeLightmapsOffNeitherSolvesNorStopsRegistration)
{
    // Cleared before the load, to show that the flag gates the solving in Update and not the
    // registration: the system is registered, yet the solver count stays at 0.
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    EXPECT_EQ(manager.GetRegisteredSystems().Size(), 1u);
    manager.Update();
    EXPECT_EQ(manager.GetSolverUpdateCount(), 0);
}

TEST_F(GISceneFixture, CpuUsageChangeRebuildsOnceAndRegistersAgain)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    // Taken after the load, so that the creation of the first update manager is not counted. The
    // Update that follows runs with unchanged settings and must leave the count alone.
    const int recreated = manager.GetRecreateCount();
    manager.Update();
    EXPECT_EQ(manager.GetRecreateCount(), recreated);
    // Picks whichever of 1 and 100 differs from the present value, so the setting does change
    // whatever its default is.
    m_Settings->SetRuntimeCPUUsage(m_Settings->GetRuntimeCPUUsage() == 100 ? 1 : 100);
    // On some machines both settings can give the same number of worker threads, and then no
    // rebuild is due. This must be worked out before Update: afterwards the manager already runs
    // with the new count and the comparison would give false.
    const bool changes = GetGIWorkerThreadCount(GetProcessorCount()) != manager.GetWorkerThreadCount();
    manager.Update();
    // The second Update shows that the rebuild happens once and is not repeated every frame.
    manager.Update();
    EXPECT_EQ(manager.GetRecreateCount(), recreated + (changes ? 1 : 0));
    // No LoadGIData follows the rebuild in this test, so the manager itself must have registered
    // the system with the new update manager.
    EXPECT_EQ(manager.GetRegisteredSystems().Size(), 1u);
    EXPECT_NE(manager.FindSystemOutput(radiosityHash), nullptr);
}

TEST_F(GISceneFixture, UnloadingTheSceneFreesItsData)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    EXPECT_EQ(manager.GetStore().GetSystemDataCount(), 1u);
    // The load compares the mapping with what is registered: a system the mapping no longer lists
    // is removed, and its entry in the store is freed with it.
    m_Settings->GetEnlightenSceneMapping().m_Systems.clear();
    manager.LoadGIData("");
    EXPECT_EQ(manager.GetRegisteredSystems().Size(), 0u);
    EXPECT_EQ(manager.GetStore().GetSystemDataCount(), 0u);
}

TEST_F(GISceneFixture, TheSolverWritesIntoTheSystemsAtlasUntilTheLastUseGoes)
{
    Hash128 atlasHash;
    atlasHash.bytes[0] = 0x77;
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 8;
    atlas.atlasHash = atlasHash;
    mapping.m_SystemAtlases.push_back(atlas);
    // An index into m_SystemAtlases. With offset (1, 2), the 3 x 3 output covers atlas columns 1
    // to 3 and rows 2 to 4 of the 8 x 8 atlas.
    mapping.m_Systems[0].atlasIndex = 0;
    mapping.m_Systems[0].atlasOffsetX = 1;
    mapping.m_Systems[0].atlasOffsetY = 2;
    // The solver writes RGB9e5 (the output format before any device choice);
    // the irradiance texture follows the device, so let it take RGB9e5 too.
    bool& rgb9e5 = GetGraphicsCaps().supportsTextureFormat[22];
    const bool previousRGB9e5 = rgb9e5;
    rgb9e5 = true;
    // Puts the device flag back from a destructor, because a failed ASSERT returns from the test
    // early and would skip a plain assignment at the end.
    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{rgb9e5, previousRGB9e5};
    // A precondition for the pixel checks: they read the atlas as one 32-bit word per texel and
    // compare it with the packed irradiance. The output format is process-wide, so the test stops
    // if it is not the expected one.
    ASSERT_EQ(GetGIOutputFormat(0), 22);

    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    const GIAtlasRecord* record = manager.FindAtlas(atlasHash);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->referenceCount.load(), 2); // one per output
    Texture2D* irradiance = manager.GetSystemOutputTexture(radiosityHash, 0);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(int(irradiance->GetTextureFormat()), GetGIOutputFormat(0));
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the text and leaves the rest of it open.
    EXPECT_EQ(std::string(irradiance->GetName()).rfind("Sorvi GI (8x8) Irradiance", 0), 0u);
    ASSERT_NE(manager.GetSystemOutputTexture(radiosityHash, 1), nullptr);
    EXPECT_EQ(std::string(manager.GetSystemOutputTexture(radiosityHash, 1)->GetName()),
              "Sorvi GI (8x8) Directionality RGBM");
    EXPECT_NE(manager.GetSystemOutputTexture(radiosityHash, 2), nullptr);
    EXPECT_EQ(manager.GetSystemOutputTexture(radiosityHash, 3), nullptr);

    manager.synchronousMode = true;
    ASSERT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1}));
    manager.Update();
    const AtlasedSystem* system = manager.FindSystemOutput(radiosityHash);
    ASSERT_NE(system, nullptr);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(irradiance->GetImageData()->GetData());
    const int width = system->GetOutputWidth();
    // The floor's centre texel (1, 1) lands at atlas texel (2, 3); texels
    // outside the system stay black.
    EXPECT_NE(system->GetPackedIrradiance()[width + 1], 0u);
    // Atlas texel (2, 3) is the offset (1, 2) plus the system's texel (1, 1): index 8 * 3 + 2 = 26
    // in the atlas, against 3 + 1 = 4 in the system's own rows of 3. Each side has to use its own
    // row width.
    EXPECT_EQ(pixels[8 * 3 + 2], system->GetPackedIrradiance()[width + 1]);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(record->result[0], 1);
    EXPECT_EQ(record->written[0], 0); // uploaded this frame
    // Acquiring takes a reference that the Release below gives back. The published texture IDs
    // must be those of the atlas textures themselves.
    LightmapRenderData* published = m_Settings->AcquireRenderData();
    ASSERT_EQ(published->realtime.size(), 1u);
    EXPECT_EQ(published->realtime[0].lightmap, irradiance->GetTextureID());
    EXPECT_EQ(published->realtime[0].directional, manager.GetSystemOutputTexture(radiosityHash, 1)->GetTextureID());
    published->Release();

    // Drops the references but leaves the record in place until the next Update. The record
    // pointer may therefore still be read on the next line, but not after that Update has run.
    manager.RemoveAll(false);
    EXPECT_EQ(record->referenceCount.load(), 0);
    EXPECT_EQ(manager.GetAtlasCount(), 1u); // freed at the next frame
    // Started only now, so that messages from the load and the solve do not enter the count
    // checked below.
    LogEntryCapture log;
    manager.Update();
    EXPECT_EQ(manager.GetAtlasCount(), 0u);
    // The frame's publication reports the system without output, once.
    manager.PublishOutputTextures();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GI output for inputsystem: 101112131415161718191a1b1c1d1e1f "
                                        "(a0a1a2a3a4a5a6a7a8a9aaabacadaeaf) is missing.");
}

TEST_F(GISceneFixture, ASystemWithoutAnAtlasGetsNoTextures)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    ASSERT_NE(manager.FindSystemOutput(radiosityHash), nullptr);
    EXPECT_EQ(manager.FindSystemOutput(radiosityHash)->atlas, nullptr);
    EXPECT_EQ(manager.GetSystemOutputTexture(radiosityHash, 0), nullptr);
    EXPECT_EQ(manager.GetAtlasCount(), 0u);
    const std::string missing = "GI output for inputsystem: 101112131415161718191a1b1c1d1e1f "
                                "(a0a1a2a3a4a5a6a7a8a9aaabacadaeaf) is missing.";
    const auto reports = [&missing](const LogEntryCapture& log)
    {
        // Held in a local so that begin and end belong to the same vector. Only exact matches are
        // counted, so other messages do not disturb the result.
        const std::vector<std::string> messages = log.Messages();
        return std::count(messages.begin(), messages.end(), missing);
    };
    LogEntryCapture log;
    manager.PublishOutputTextures();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, missing);
    // Reported once for the system, not at every publication of each frame.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.Update();
        manager.PublishOutputTextures();
    }
    EXPECT_EQ(reports(log), 1);
    // Removed and added again, the system is reported again.
    manager.RemoveAll(false);
    manager.LoadGIData(Folder());
    manager.PublishOutputTextures();
    manager.PublishOutputTextures();
    EXPECT_EQ(reports(log), 2);
}

// A system whose 3 x 3 output does not lie inside its atlas gets no atlas
// record and no texture, with an error naming it; nothing is written at
// its offset, however far away that lies. (Its data is loaded while it has
// no atlas, so that the refusal here is the one where its output is placed.)
TEST_F(GISceneFixture, ASystemOutsideItsAtlasIsRefused)
{
    struct Case
    {
        int32_t atlasSize, x, y;
    };
    // A 3 x 3 output at offset 6 would end at 9, past the 8 texels of the atlas. An offset of
    // 0x40000000 times 4 bytes per texel is 2^32, which wraps to 0 in 32 bits, so a check made on
    // such a product would pass. The last three cases are refused for the atlas size alone, their
    // offset being (0, 0).
    const Case cases[] = {{8, -1, 0},         {8, 0, -2},         {8, 6, 0}, {8, 0, 6},    {8, 0x40000000, 0},
                          {8, 0, 0x40000000}, {0x7FFFFFFF, 0, 0}, {0, 0, 0}, {16384, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.atlasSize << " at " << c.x << ", " << c.y);
        Hash128 atlasHash;
        atlasHash.bytes[0] = 0x77;
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        // The previous case left index 0 here. Each round has to begin detached, so that the first
        // load reads the data without checking it against an atlas.
        mapping.m_Systems[0].atlasIndex = -1;
        // Declared outside the inner block, so it is still there to be read once the manager has
        // been destroyed.
        LogEntryCapture log;
        {
            EnlightenRuntimeManager manager;
            manager.LoadGIData(Folder());
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = c.atlasSize;
            atlas.atlasHash = atlasHash;
            mapping.m_SystemAtlases.assign(1, atlas);
            mapping.m_Systems[0].atlasIndex = 0;
            mapping.m_Systems[0].atlasOffsetX = c.x;
            mapping.m_Systems[0].atlasOffsetY = c.y;
            // The row size depends on the atlas size and not on the offset: 8 texels of 4 bytes
            // give 32 even in the cases with a bad offset, and a refused size gives 0.
            EXPECT_EQ(GetAtlasOutputRowBytes(inputHash, 0), c.atlasSize == 8 ? 32 : 0);
            // Drops the registered system, so that the next load adds it again, now with the atlas
            // and offset of this case.
            manager.RecreateUpdateManager();
            manager.LoadGIData(Folder()); // the data is kept: only the system is added again
            manager.synchronousMode = true;
            manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1});
            manager.Update();
            // The refusal concerns the atlas only: the system itself stays registered and is
            // updated, with a null atlas.
            ASSERT_NE(manager.FindSystemOutput(radiosityHash), nullptr);
            EXPECT_EQ(manager.FindSystemOutput(radiosityHash)->atlas, nullptr);
            EXPECT_EQ(manager.GetSystemOutputTexture(radiosityHash, 0), nullptr);
            EXPECT_EQ(manager.FindAtlas(atlasHash), nullptr);
        }
        const std::vector<std::string> messages = log.Messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [](const std::string& m)
                                {
                                    // find returning 0 means that the message starts with this
                                    // text, so the error names the system by its input hash.
                                    return m.find("Realtime GI system 101112131415161718191a1b1c1d1e1f") == 0 &&
                                           m.find("does not fit its atlas") != std::string::npos;
                                }))
            << testing::PrintToString(messages);
    }
}

namespace
{
// Refuses, and remembers, any request above 64 MB.
class BoundedRequestAllocator : public Geo::AnsiAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* name) override
    {
        // Recorded before the limit is tested, so a refused request counts too. That lets the test
        // notice an oversized attempt even where the caller copes with the null it gets. A request
        // of exactly 64 MB (67108864 bytes) still goes through.
        largest = std::max(largest, size);
        return size > (size_t(64) << 20) ? nullptr : Geo::AnsiAllocator::Allocate(size, alignment, name);
    }
    size_t largest = 0;
};
} // namespace

// A system's data whose output is taller than the room from its offset to
// its atlas's edge, or than the kit's largest output, is refused before
// anything is allocated for that output.
TEST_F(GISceneFixture, AnOutputLargerThanItsRoomIsNotLoaded)
{
    struct Case
    {
        int32_t atlasSize, offsetY, height;
        bool loaded;
    };
    // In an atlas of 8, offset 5 plus height 3 ends exactly at 8 and loads, while 6 + 3 = 9 does
    // not. Atlas size 0 means no atlas at all, so in those rows only the kit's own limit is left
    // to refuse the height.
    const Case cases[] = {{8, 5, 3, true},           {8, 6, 3, false},    {8, 0, 9, false},
                          {0, 0, 0x10000000, false}, {0, 0, 8193, false}, {8, 0, 0x10000000, false}};
    const std::string rsc = FolderPath() + "/" + GIDataWriter::FileName(radiosityHash, "rsc.sse");
    std::string original;
    {
        std::ifstream in(rsc, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The loop overwrites bytes 12 to 15, so the file must at least reach that far.
    ASSERT_GT(original.size(), 16u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "atlas " << c.atlasSize << ", y " << c.offsetY << ", height " << c.height);
        // The core's header follows its magic and version: width, then height.
        std::string bytes = original;
        // Magic and version take 8 bytes and the width 4, which puts the height at offset 12. Only
        // the header changes; the data behind it is still that of a 3 x 3 output. The first two
        // cases write back the true height of 3.
        std::memcpy(&bytes[12], &c.height, 4);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the manager opens it.
        std::ofstream(rsc, std::ios::binary | std::ios::trunc) << bytes;
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        mapping.m_SystemAtlases.clear();
        mapping.m_Systems[0].atlasIndex = -1;
        if (c.atlasSize > 0)
        {
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = c.atlasSize;
            mapping.m_SystemAtlases.push_back(atlas);
            mapping.m_Systems[0].atlasIndex = 0;
        }
        mapping.m_Systems[0].atlasOffsetY = c.offsetY;
        BoundedRequestAllocator allocator;
        Geo::IGeoMemoryAllocator* previous = Geo::GetMemoryAllocator();
        // Between here and the restoring call use EXPECT, not ASSERT: an early return would leave
        // the global pointer at an allocator that no longer exists. The inner block destroys the
        // manager while the allocator that served it is still installed.
        Geo::SetMemoryAllocator(&allocator);
        {
            const LogEntryCapture log;
            EnlightenRuntimeManager manager;
            manager.LoadGIData(Folder());
            const RadiosityData* data = manager.GetStore().FindRadiosityData(radiosityHash);
            EXPECT_EQ(data != nullptr && data->systemCore != nullptr, c.loaded);
            EXPECT_EQ(manager.FindSystemOutput(radiosityHash) != nullptr, c.loaded);
        }
        Geo::SetMemoryAllocator(previous);
        // At a width of 3, a height of 0x10000000 means about 805 million texels, so an attempt to
        // allocate that output would go far beyond this 1 MB bound.
        EXPECT_LT(allocator.largest, size_t(1) << 20);
    }
}

// Read from a scene, a system placed outside its atlas, or in a missing or
// oversized one, is taken out of the atlas at once.
TEST(EnlightenSceneMappingRead, SystemsOutsideTheirAtlasesAreDetached)
{
    EnlightenSceneMapping mapping;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 8;
    mapping.m_SystemAtlases.push_back(atlas);
    atlas.atlasSize = EnlightenSceneMapping::kMaxAtlasSize + 1;
    mapping.m_SystemAtlases.push_back(atlas);
    struct Case
    {
        int32_t atlasIndex, x, y, kept;
    };
    // Only the origin is tested here, not the size of the output: (7, 7) stays and 8 is out. Index
    // 1 names the oversized atlas and index 2 names none. Four cases lose their atlas and log a
    // message each; the last one has none to lose and stays silent.
    const Case cases[] = {{0, 0, 0, 0},  {0, 7, 7, 0},  {0, 8, 0, -1}, {0, 0, -1, -1},
                          {1, 0, 0, -1}, {2, 0, 0, -1}, {-1, 0, 0, -1}};
    for (const Case& c : cases)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = c.atlasIndex, system.atlasOffsetX = c.x, system.atlasOffsetY = c.y;
        mapping.m_Systems.push_back(system);
    }
    LogEntryCapture log;
    mapping.DetachSystemsOutsideTheirAtlases();
    EXPECT_EQ(log.Count(), 4u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mapping.m_Systems[i].atlasIndex, cases[i].kept) << i;
    // Appended after another scene's atlas, a detached system stays detached.
    EnlightenSceneMapping merged;
    merged.m_SystemAtlases.push_back(atlas);
    // Append moves atlas indices past the atlases already in the target, so 0 becomes 1 here. The
    // -1 of a detached system must not move with them, or it would become 0 and name the other
    // scene's atlas.
    merged.Append(mapping);
    EXPECT_EQ(merged.m_Systems[0].atlasIndex, 1);
    EXPECT_EQ(merged.m_Systems[2].atlasIndex, -1);
}

namespace
{
// The fixture's scene with light probes: probe set probeSetHash covers
// probes offset to offset + 1 of three, lit by the fixture's system.
class GIProbeSetFixture : public GISceneFixture
{
protected:
    void SetUp() override
    {
        GISceneFixture::SetUp();
        for (int i = 0; i < 16; ++i)
            probeSetHash.bytes[i] = uint8_t(0xC0 + i);
        m_Probes = Object::Produce<LightProbes>();
        ASSERT_NE(m_Probes, nullptr);
        // Three positions make the manager's probe output three entries long, while the set holds
        // two probes, so one slot lies outside the set.
        for (int i = 0; i < 3; ++i)
            m_Probes->GetData().m_Positions.push_back(Vector3f(0, 0, 0.5f));
        m_Settings->SetLightProbes(m_Probes);
        m_Settings->GetEnlightenSceneMapping().m_Probesets.push_back(probeSetHash);
        // Both probes sit halfway between floor and quad, under its centre.
        ASSERT_TRUE(GIDataWriter::WriteProbeSet(
            FolderPath(), probeSetHash,
            GIDataWriter::BuildProbeSet(Quads(), {{0, 0, 0.5f}, {0, 0, 0.5f}}, inputHash, probeSetHash)));
    }
    // The settings let go of the probes before these are destroyed, and the base class runs last
    // because it destroys the settings used here.
    void TearDown() override
    {
        m_Settings->SetLightProbes(nullptr);
        DestroyObjectInstance(m_Probes);
        GISceneFixture::TearDown();
    }
    // Call this before LoadGIData. The set takes up offset and offset + 1 of three probes, so
    // offset 1 still fits and offset 2 would need a fourth.
    void IndexProbeSet(int32_t offset)
    {
        ProbeSetIndex index;
        index.m_Hash = probeSetHash;
        index.m_Offset = offset;
        index.m_Size = 2;
        m_Probes->GetData().m_ProbeSets.push_back(index);
    }

    Hash128 probeSetHash;
    LightProbes* m_Probes = nullptr;
};
} // namespace

TEST_F(GIProbeSetFixture, TheSolverLightsTheProbeSetsSlotOfTheProbeOutput)
{
    IndexProbeSet(1);
    int changes = 0;
    // A static can be used in the lambda without a capture, and only a lambda without captures
    // converts to a plain function pointer for the callback list.
    static int* s_Changes;
    s_Changes = &changes;
    auto count = [] { ++*s_Changes; };
    GetGlobalCallbacks().lightProbesChanged.Register(count);
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    ASSERT_EQ(manager.GetRegisteredProbeSets().Size(), 1u);
    ASSERT_EQ(manager.GetProbeOutput().size(), 3u);
    // The probes read the manager's own array, not a copy, so what the solver writes shows without
    // a further hand-over. The address therefore has to stay valid as long as it is set.
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &manager.GetProbeOutput());
    // Waits for the worker to run the queued calls, one of which gives the probe set the
    // environment identifier checked below.
    manager.GetUpdateManager()->Flush();
    const Enlighten::CpuProbeSet* kitProbeSet = manager.GetUpdateManager()->FindProbeSet(KitObjectId(probeSetHash));
    ASSERT_NE(kitProbeSet, nullptr);
    EXPECT_EQ(kitProbeSet->GetEnvironmentId(), (Enlighten::EnvironmentId{0, 8}));
    manager.synchronousMode = true;
    ASSERT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1}));
    manager.Update();
    GetGlobalCallbacks().lightProbesChanged.Unregister(count);
    EXPECT_GE(changes, 1);
    const std::vector<SphericalHarmonicsL2>& output = manager.GetProbeOutput();
    for (int channel = 0; channel < 3; ++channel)
    {
        // With offset 1 the set fills slots 1 and 2, and slot 0 must stay untouched. Both probes
        // were written at the same position, so their values have to agree.
        EXPECT_EQ(output[0].GetCoefficient(channel, 0), 0.0f); // not this probe set's
        EXPECT_GT(output[1].GetCoefficient(channel, 0), 0.0f);
        EXPECT_FLOAT_EQ(output[2].GetCoefficient(channel, 0), output[1].GetCoefficient(channel, 0));
        // The light comes from above: the z band is positive.
        EXPECT_GT(output[1].GetCoefficient(channel, 2), 0.0f);
    }
    ASSERT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{0, 0, 0, 1}));
    manager.Update();
    EXPECT_NEAR(manager.GetProbeOutput()[1].GetCoefficient(0, 0), 0.0f, 1e-6f);

    manager.RemoveAll(true);
    EXPECT_EQ(manager.GetRegisteredProbeSets().Size(), 0u);
    EXPECT_EQ(manager.GetUpdateManager()->GetProbeSetCount(), 0);
    EXPECT_EQ(manager.GetStore().GetProbeSetDataCount(), 0u);
}

TEST_F(GIProbeSetFixture, TheLightProbesStopReadingTheProbeOutputWhenTheManagerGoes)
{
    IndexProbeSet(1);
    {
        EnlightenRuntimeManager manager;
        manager.LoadGIData(Folder());
        ASSERT_EQ(m_Probes->GetRealtimeCoefficients(), &manager.GetProbeOutput());
    }
    // The destructor has to clear the pointer, otherwise the probes would go on reading an array
    // that went away with the manager.
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), nullptr);

    // An array the probes read from someone else stays theirs.
    std::vector<SphericalHarmonicsL2> other(m_Probes->GetProbeCount());
    ASSERT_TRUE(m_Probes->SetRealtimeCoefficients(&other));
    {
        // Created and destroyed at once: its destructor may clear the pointer only if it refers to
        // its own output.
        EnlightenRuntimeManager manager;
    }
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &other);
    // The local array dies before TearDown destroys the probes, so they are made to let go of it
    // here.
    LightProbes::SetRealtimeProbeOutput(*m_Probes, nullptr);
}

TEST_F(GIProbeSetFixture, AProbeSetOutsideTheOutputOrTheIndexIsLeftOut)
{
    struct Case
    {
        int32_t offset; // -1: not in the index
        const char* error;
    };
    // A set missing from the index is skipped without a message. At offset 2 the two probes would
    // end at 4, beyond the output's 3 entries, and the error is logged. In both cases the system
    // itself must still register.
    const Case cases[] = {{-1, nullptr},
                          {2, "Error adding Enlighten probeset c0c1c2c3c4c5c6c7c8c9cacbcccdcecf: Data not available."}};
    for (const Case& c : cases)
    {
        // Removes the entry the previous case may have added; otherwise the set would be indexed
        // twice.
        m_Probes->GetData().m_ProbeSets.clear();
        if (c.offset >= 0)
            IndexProbeSet(c.offset);
        EnlightenRuntimeManager manager;
        LogEntryCapture log;
        manager.LoadGIData(Folder());
        EXPECT_EQ(manager.GetRegisteredProbeSets().Size(), 0u) << c.offset;
        EXPECT_EQ(manager.GetUpdateManager()->GetProbeSetCount(), 0) << c.offset;
        EXPECT_EQ(manager.GetRegisteredSystems().Size(), 1u); // the system goes on
        if (c.error)
        {
            ASSERT_GE(log.Count(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
        else
            EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(GISceneFixture, TwoSystemsShareOneAtlasRecord)
{
    Hash128 atlasHash, secondRadiosity, secondInput;
    atlasHash.bytes[0] = 0x77;
    for (int i = 0; i < 16; ++i)
    {
        secondRadiosity.bytes[i] = uint8_t(0xB0 + i);
        secondInput.bytes[i] = uint8_t(0x20 + i);
    }
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 8;
    atlas.atlasHash = atlasHash;
    mapping.m_SystemAtlases.push_back(atlas);
    // Copied before either atlas index is set, so both are assigned below. The copy keeps the
    // first system's renderer fields and gets its own hashes and offset.
    EnlightenSystemInformation second = mapping.m_Systems[0];
    second.radiositySystemHash = secondRadiosity;
    second.inputSystemHash = secondInput;
    // The first output covers columns 0 to 2 and the second, 2 texels wide, columns 4 and 5, so
    // they do not overlap in the shared atlas.
    second.atlasOffsetX = 4;
    mapping.m_Systems[0].atlasIndex = 0;
    second.atlasIndex = 0;
    mapping.m_Systems.push_back(second);
    // The list of systems has grown, so the lookup is built anew before the load; the same is done
    // after the pop_back below.
    mapping.RebuildLookup();
    GIDataWriter::Quad floor{};
    const float fc[3] = {2, 0, 0}, fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
    std::memcpy(floor.corner, fc, 12), std::memcpy(floor.edgeU, fu, 12), std::memcpy(floor.edgeV, fv, 12);
    floor.outputWidth = floor.outputHeight = 2;
    ASSERT_TRUE(
        GIDataWriter::WriteSystem(FolderPath(), secondRadiosity, GIDataWriter::BuildSystem({floor}, secondInput)));

    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    ASSERT_EQ(manager.GetRegisteredSystems().Size(), 2u);
    EXPECT_TRUE(manager.IsSystemPresent(radiosityHash));
    EXPECT_TRUE(manager.IsSystemPresent(secondRadiosity));
    EXPECT_FALSE(manager.AreAllSystemsReady()); // nothing solved yet
    const GIAtlasRecord* record = manager.FindAtlas(atlasHash);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(manager.GetAtlasCount(), 1u);
    // Each system holds two references to the shared record, so two systems make 4. When the
    // second one is removed below, 2 are left and the record must survive the next Update.
    EXPECT_EQ(record->referenceCount.load(), 4);
    EXPECT_EQ(manager.GetSystemOutputTexture(radiosityHash, 0), manager.GetSystemOutputTexture(secondRadiosity, 0));
    manager.synchronousMode = true;
    manager.Update();
    EXPECT_TRUE(manager.AreAllSystemsReady());

    mapping.m_Systems.pop_back();
    mapping.RebuildLookup();
    manager.LoadGIData("");
    EXPECT_FALSE(manager.IsSystemPresent(secondRadiosity));
    EXPECT_EQ(record->referenceCount.load(), 2);
    manager.Update();
    EXPECT_EQ(manager.GetAtlasCount(), 1u);
    EXPECT_NE(manager.GetSystemOutputTexture(radiosityHash, 0), nullptr);
}

TEST_F(GISceneFixture, TheOutputFormatChoosesTheUpdaterAndSolutionSpaceCodes)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 8;
    mapping.m_SystemAtlases.push_back(atlas);
    bool& rgb9e5 = GetGraphicsCaps().supportsTextureFormat[22];
    // The output format is process-wide: the choice it had and the device's
    // flag come back however the test ends.
    struct Restore
    {
        bool& flag;
        bool value = flag;
        bool chosenRGB9e5 = IsGIOutputRGB9e5();
        // The order matters: the flag is first set to what the former choice implied, then the
        // choice is made again from it, and only then does the flag get the device's own value.
        // Restoring the flag first could leave another output format behind for later tests.
        ~Restore()
        {
            flag = chosenRGB9e5;
            ChooseGIOutputFormat();
            flag = value;
        }
    } restore{rgb9e5};
    struct Case
    {
        bool rgb9e5;
        int32_t irradianceCode, spaceCode;
    };
    for (const Case& c : {Case{true, 11, 5}, Case{false, 3, 6}})
    {
        rgb9e5 = c.rgb9e5;
        // Reads the flag set just above, so it has to come after it and before the manager is
        // created, whose updaters take on the chosen format. Each case uses a new manager for that
        // reason.
        ChooseGIOutputFormat();
        EXPECT_EQ(GetGIUpdaterFormatCode(0), c.irradianceCode);
        EXPECT_EQ(GetGIUpdaterFormatCode(1), 3);
        EnlightenRuntimeManager manager;
        manager.LoadGIData(Folder());
        const AtlasedSystem* system = manager.FindSystemOutput(radiosityHash);
        ASSERT_NE(system, nullptr);
        const Enlighten::SolutionSpace* space = system->GetSolutionSpace();
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->formatCode, c.spaceCode);
        Enlighten::IGpuTextureUpdater* irradiance = space->textures[0]->GetUpdater();
        EXPECT_TRUE(irradiance->HasFormat(c.irradianceCode));
        // An updater must answer to its own format code and not to the other case's, so a
        // HasFormat that accepts everything would fail here.
        EXPECT_FALSE(irradiance->HasFormat(c.irradianceCode == 11 ? 3 : 11));
        // 8 atlas texels of 4 bytes each; the row size is the same in both formats.
        EXPECT_EQ(irradiance->GetRowBytes(), 32);
        // Solved, the outputs go through the updaters into the atlas.
        manager.synchronousMode = true;
        ASSERT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1}));
        manager.Update();
        EXPECT_EQ(system->GetWrittenOutputs(), 3u);
        EXPECT_TRUE(manager.AreAllSystemsReady());
    }
}

namespace
{
// A terrain of 4 x 4 chunks whose systems follow two others in the mapping:
// chunk (i, j) is system 2 + i + 4j, each with input hash byte 0 = its index.
class GITerrainChunksFixture : public GISceneFixture
{
protected:
    static constexpr int32_t kTerrain = 777;
    static constexpr int32_t kFirst = 2;
    void SetUp() override
    {
        GISceneFixture::SetUp();
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        // The base scene has one system; this adds a default one. The chunks then start at index
        // 2, so code that took a chunk number for a system index would queue the wrong hashes.
        mapping.m_Systems.resize(kFirst);
        EnlightenRendererInformation terrain;
        terrain.renderer.SetInstanceID(kTerrain);
        mapping.m_Renderers.push_back(terrain);
        for (int32_t s = 0; s < 16; ++s)
        {
            EnlightenSystemInformation system;
            system.rendererIndex = uint32_t(mapping.m_Renderers.size() - 1);
            system.rendererSize = 1;
            system.inputSystemHash = ChunkHash(kFirst + s);
            mapping.m_Systems.push_back(system);
        }
        EnlightenTerrainChunksInformation chunks;
        chunks.firstSystemId = kFirst;
        chunks.numChunksInX = chunks.numChunksInY = 4;
        mapping.m_TerrainChunks.push_back(chunks);
        mapping.RebuildLookup();
    }
    // Only byte 0 differs between chunks, so sorted hashes follow the chunk order. The fixed last
    // byte is the same in each.
    static Hash128 ChunkHash(int32_t systemIndex)
    {
        Hash128 hash;
        hash.bytes[0] = uint8_t(systemIndex);
        hash.bytes[15] = 0xEE;
        return hash;
    }
    std::vector<Hash128> Systems(std::initializer_list<int32_t> offsets) const
    {
        std::vector<Hash128> hashes;
        for (int32_t offset : offsets)
            hashes.push_back(ChunkHash(kFirst + offset));
        // The manager's queue is compared as a whole vector, so the expected list must be in the
        // same sorted order.
        std::sort(hashes.begin(), hashes.end(), Hash128Compare());
        return hashes;
    }
};

TEST_F(GITerrainChunksFixture, TheRectangleQueuesTheChunksItTouches)
{
    struct Case
    {
        Vector4f rectangle;
        std::initializer_list<int32_t> chunks;
    };
    // The rectangle is x, y, width and height in parts of the terrain, so a chunk is 0.25 wide.
    // From 0.5 to 1 gives columns 2 and 3 and rows 2 and 3, hence 2 + 4 * 2 = 10, then 11, 14 and
    // 15. In the third case x runs from -1 to 0.5 and becomes columns 0 and 1, and y is held to
    // row 3, which gives 12 and 13.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {10, 11, 14, 15}},
        {{0.0f, 0.0f, 0.25f, 0.25f}, {0}},      // ends on the chunk border: the next chunk stays out
        {{-1.0f, 0.75f, 1.5f, 9.0f}, {12, 13}}, // clamped to the grid
        {{0.3f, 0.1f, 0.0f, 0.0f}, {1}},        // a point inside chunk (1, 0)
    };
    for (const Case& c : cases)
    {
        // A new manager for each case, because the queue gathers systems until it is processed. No
        // data is loaded: the mapping is enough to queue.
        EnlightenRuntimeManager manager;
        manager.UpdateGIMaterialsForTerrain(kTerrain, c.rectangle);
        EXPECT_EQ(manager.GetInputRefreshSystems(), Systems(c.chunks))
            << c.rectangle.x << " " << c.rectangle.y << " " << c.rectangle.z << " " << c.rectangle.w;
    }
    // Twice the same rectangle queues each system once; an unknown terrain
    // falls back to the renderer refresh (nothing for a renderer outside the mapping).
    EnlightenRuntimeManager manager;
    manager.UpdateGIMaterialsForTerrain(kTerrain, {0.5f, 0.5f, 0.5f, 0.5f});
    manager.UpdateGIMaterialsForTerrain(kTerrain, {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(manager.GetInputRefreshSystems().size(), 4u);
    manager.UpdateGIMaterialsForTerrain(31337, {0, 0, 1, 1});
    EXPECT_EQ(manager.GetInputRefreshSystems().size(), 4u);
}

// A quit asked while the queued systems refresh their input stops between
// systems: the ones not reached stay queued, in order, for a later update.
TEST_F(GITerrainChunksFixture, AQuitAskedStopsTheInputRefreshesBetweenSystems)
{
    class QuitAfterTwo final : public QuitRequestInterface
    {
    public:
        // Answers no to the first two questions and yes from the third on. Asked once before each
        // of four systems, this lets two refresh and leaves the last two in the queue.
        bool IsQuitRequested() override { return ++asks > 2; }
        int asks = 0;
    };
    EnlightenRuntimeManager manager;
    manager.UpdateGIMaterialsForTerrain(kTerrain, {0.5f, 0.5f, 0.5f, 0.5f});
    const std::vector<Hash128> queued = manager.GetInputRefreshSystems();
    ASSERT_EQ(queued.size(), 4u);
    QuitAfterTwo quit;
    {
        // The inner block ends the installation before the second call, which can then work
        // through the rest without being asked to quit.
        ScopedSeamInstall<QuitRequestInterface> install(QuitRequestSeam(), &quit);
        manager.ProcessInputRefreshes();
    }
    EXPECT_EQ(manager.GetInputRefreshSystems(), std::vector<Hash128>(queued.begin() + 2, queued.end()));
    manager.ProcessInputRefreshes();
    EXPECT_TRUE(manager.GetInputRefreshSystems().empty());
}

TEST_F(GISceneFixture, SetEmissiveQueuesAnAlbedoUpdateAndNoRender)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    // Fills the refresh queue first, so that finding it empty after Update shows that it was
    // drained.
    manager.UpdateGIMaterialsForRenderer(kQuadRenderer);
    manager.synchronousMode = true;
    manager.Update(); // drains the lists
    EXPECT_TRUE(manager.GetInputRefreshSystems().empty());
    EXPECT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 0, 0, 1}));
    EXPECT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 0, 1}));
    // Two colours for one renderer queue its system once, under the input hash. No Update follows,
    // since that would drain the queue under test.
    EXPECT_EQ(manager.GetAlbedoUpdateSystems(), std::vector<Hash128>{inputHash});
    EXPECT_TRUE(manager.GetInputRefreshSystems().empty());
    EXPECT_FALSE(manager.SetEmissive(999, ColorRGBA{1, 1, 1, 1}));
    EXPECT_EQ(manager.GetAlbedoUpdateSystems().size(), 1u);
}
} // namespace

namespace
{
TEST(GIDebugTextureSizeTest, InputLightingPictureFitsThePoints)
{
    struct Case
    {
        int samples, width, height;
    };
    // The expected sizes follow width = floor(sqrt(n)) and height = n / width + 1. For 73 points
    // that is 8 and 9 + 1 = 10; for 9 points it is 3 and 4, with a whole row to spare although 3 x
    // 3 would do.
    for (const Case& c : {Case{10, 3, 4}, Case{9, 3, 4}, Case{1, 1, 2}, Case{73, 8, 10}})
    {
        int w = 0, h = 0;
        ASSERT_TRUE(GetInputLightingPictureSize(c.samples, w, h)) << c.samples;
        EXPECT_EQ(w, c.width) << c.samples;
        EXPECT_EQ(h, c.height) << c.samples;
    }
    int w = 0, h = 0;
    EXPECT_FALSE(GetInputLightingPictureSize(0, w, h));
}

TEST_F(GISceneFixture, DebugTexturesOfTheSystemsInputsAndLighting)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    manager.synchronousMode = true;
    EXPECT_TRUE(manager.SetEmissive(kQuadRenderer, ColorRGBA{1, 1, 1, 1}));
    manager.Update();

    // 9 floor and 64 quad clusters: an 8 x 10 picture whose last 7 texels stay black.
    int w = 0, h = 0;
    ASSERT_TRUE(manager.GetDebugTextureSize(inputHash, 7, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 10);
    // Filled with a value that is not black, so that the unused texels 73 to 79 pass the check
    // only if the call clears them.
    std::vector<uint8_t> pixels(size_t(w * h) * 4, 0xAB);
    // The last argument counts texels, 80 here, and not the 320 bytes of the buffer.
    ASSERT_TRUE(manager.GetDebugTextureData(inputHash, 7, pixels.data(), size_t(w * h)));
    for (size_t i = 73; i < size_t(w * h); ++i)
        EXPECT_EQ(pixels[4 * i] | pixels[4 * i + 1] | pixels[4 * i + 2] | pixels[4 * i + 3], 0) << i;
    EXPECT_EQ(pixels[4 * 0 + 3], 255);

    // Type 0 is sized as the irradiance output and, like type 4, builds nothing.
    int ow = 0, oh = 0;
    ASSERT_TRUE(manager.GetDebugTextureSize(inputHash, 0, w, h));
    ASSERT_TRUE(manager.GetDebugTextureSize(inputHash, 3, ow, oh));
    EXPECT_EQ(w, ow);
    EXPECT_EQ(h, oh);
    EXPECT_EQ(manager.CreateDebugTexture(inputHash, 0), nullptr);
    EXPECT_EQ(manager.CreateDebugTexture(inputHash, 4), nullptr);
    EXPECT_FALSE(manager.GetDebugTextureSize(inputHash, 5, w, h));

    // The albedo input becomes a texture of the input size named for its kind.
    ASSERT_TRUE(manager.GetDebugTextureSize(inputHash, 1, w, h));
    Texture2D* albedo = manager.CreateDebugTexture(inputHash, 1);
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(albedo->GetDataWidth(), w);
    EXPECT_EQ(albedo->GetDataHeight(), h);
    EXPECT_NE(std::string(albedo->GetName()).find(" Albedo"), std::string::npos) << albedo->GetName();
    // The caller owns a picture made by CreateDebugTexture and has to destroy it.
    DestroyObjectInstance(albedo);
}

// A terrain of 2 x 2 chunk systems, each with a 9 x 9 output placed side by
// side in one atlas: the irradiance picture of the first chunk is the whole
// terrain, its chunks sharing their border texels, 17 x 17.
TEST_F(GISceneFixture, TheTerrainsIrradiancePictureJoinsItsChunks)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 32;
    atlas.atlasHash.bytes[0] = 0x3C;
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.m_Systems.clear();
    mapping.m_Renderers.clear();
    EnlightenRendererInformation terrain;
    terrain.renderer.SetInstanceID(777);
    mapping.m_Renderers.push_back(terrain);
    std::vector<Hash128> inputs(4);
    for (int k = 0; k < 4; ++k)
    {
        EnlightenSystemInformation system;
        system.rendererSize = 1;
        // The four outputs lie at (0, 0), (9, 0), (0, 9) and (9, 9). They are side by side without
        // sharing atlas texels, and take up 18 x 18 of the 32 x 32 atlas.
        system.atlasOffsetX = 9 * (k % 2);
        system.atlasOffsetY = 9 * (k / 2);
        inputs[k].bytes[0] = uint8_t(0x60 + k);
        system.inputSystemHash = inputs[k];
        system.radiositySystemHash.bytes[0] = uint8_t(0x70 + k);
        mapping.m_Systems.push_back(system);
        GIDataWriter::Quad chunk{};
        const float corner[3] = {float(k % 2), float(k / 2), 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        std::memcpy(chunk.corner, corner, 12), std::memcpy(chunk.edgeU, u, 12), std::memcpy(chunk.edgeV, v, 12);
        chunk.outputWidth = chunk.outputHeight = 9;
        chunk.clustersU = chunk.clustersV = 2;
        ASSERT_TRUE(GIDataWriter::WriteSystem(FolderPath(), system.radiositySystemHash,
                                              GIDataWriter::BuildSystem({chunk}, inputs[k])));
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = chunks.numChunksInY = 2;
    mapping.m_TerrainChunks.push_back(chunks);
    mapping.RebuildLookup();

    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    int w = 0, h = 0;
    // The reported size is that of the single system even for the first chunk. The picture made
    // from it is larger: two chunks of 9 that share one border texel give 9 + 9 - 1 = 17 per side.
    ASSERT_TRUE(manager.GetDebugTextureSize(inputs[0], 3, w, h));
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 9);
    Texture2D* picture = manager.CreateDebugTexture(inputs[0], 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetDataWidth(), 17);
    EXPECT_EQ(picture->GetDataHeight(), 17);
    DestroyObjectInstance(picture);
    // Another chunk is shown on its own.
    Texture2D* single = manager.CreateDebugTexture(inputs[3], 3);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetDataWidth(), 9);
    DestroyObjectInstance(single);
}
} // namespace

namespace
{
// Three more renderers in the mapping: two of the scene's system, one of a second.
class GIDebugVisualisationFixture : public GISceneFixture
{
protected:
    void SetUp() override
    {
        GISceneFixture::SetUp();
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        EnlightenSystemInformation other;
        other.inputSystemHash.bytes[0] = 0x77;
        mapping.m_Systems.push_back(other);
        for (int32_t id : {5001, 5002, 5003})
        {
            EnlightenRendererInformation renderer;
            renderer.renderer.SetInstanceID(id);
            // The list becomes the quad, 5001, 5002 and 5003 at indices 0 to 3. The first three
            // belong to system 0 and only the last to system 1, so the system changes between 2
            // and 3 and again at the wrap.
            renderer.systemId = id == 5003 ? 1 : 0;
            mapping.m_Renderers.push_back(renderer);
        }
        mapping.RebuildLookup();
    }
};

TEST_F(GIDebugVisualisationFixture, SkippingInstancesWrapsAndSkippingSystemsStopsAtAChange)
{
    GIDebugVisualisation view;
    // The indices expected below hold for a list of exactly 4 entries, so the test stops if it has
    // another length.
    ASSERT_EQ(GIDebugVisualisation::BuildInstanceList().size(), 4u);
    view.SkipInstances(-1); // from index 0: the last entry
    EXPECT_EQ(view.GetIndex(), 3);
    EXPECT_EQ(view.GetSelectedObject(), 5003);
    view.SkipInstances(4); // the list's length keeps the selection
    EXPECT_EQ(view.GetIndex(), 3);
    // From 3, nine steps back is -6, which wraps to 2. The C++ remainder of -6 by 4 is -2, so a
    // plain % would give a negative index.
    view.SkipInstances(-9);
    EXPECT_EQ(view.GetIndex(), 2);

    view.SkipSystems(1); // the next entry of another system: index 3 wraps to 0
    EXPECT_EQ(view.GetIndex(), 3);
    view.SkipSystems(1);
    EXPECT_EQ(view.GetIndex(), 0);
    EXPECT_EQ(view.GetSelectedSystem(), inputHash);
}

TEST_F(GISceneFixture, SkippingSystemsOfOneSystemChangesNothing)
{
    GIDebugVisualisation view;
    view.SkipInstances(0);
    const int32_t index = view.GetIndex();
    // No entry of another system exists, so the search has to end after going round the list and
    // leave the index where it was.
    view.SkipSystems(3);
    view.SkipSystems(-2);
    EXPECT_EQ(view.GetIndex(), index);
}

TEST_F(GISceneFixture, CycleModeKeepsItsIndexAndStoppingDropsTheTexture)
{
    EnlightenRuntimeManager manager;
    manager.LoadGIData(Folder());
    GIDebugVisualisation view;
    view.SetCycleMode(true);
    EXPECT_EQ(view.GetSelectedObject(), kQuadRenderer);
    // Only a real change of the mode may act; repeating the same value keeps the selection.
    view.SetCycleMode(true); // again: no reset
    EXPECT_TRUE(view.GetCycleMode());
    EXPECT_EQ(view.GetSelectedObject(), kQuadRenderer);
    view.SetCycleMode(false);
    EXPECT_EQ(view.GetSelectedObject(), 0);
    EXPECT_EQ(view.GetTexture(), nullptr);
    EXPECT_EQ(view.GetTextureKey(), Hash128());
}
} // namespace

// The overlay's rectangles: a positive scale fits the texture's aspect into
// the screen less 10 pixels (the tighter side wins); otherwise the texture
// keeps its size. The frame is one pixel around the inner rectangle.
TEST(GIDebugOverlay, RectanglesFitTheTextureToTheScreen)
{
    // The height is cut to a whole number first and the width follows from it: for 64 x 16, 310 *
    // 16 / 64 = 77.5 becomes 77, and 77 * 64 / 16 = 308, not 310. At scale 0.5 the height is 230 *
    // 0.5 = 115 and the width 115 * 16 / 32 = 57.5, cut to 57.
    struct Case
    {
        int screenW, screenH, texW, texH;
        float scale;
        int w, h;
    } cases[] = {
        {320, 240, 30, 30, 1.0f, 230, 230}, // height-bound square
        {320, 240, 64, 16, 1.0f, 308, 77},  // width-bound wide texture: h = 310 * 16 / 64
        {320, 240, 16, 32, 0.5f, 57, 115},  // half the screen's height
        {320, 240, 17, 9, 0.0f, 17, 9},     // no scale: the texture's size
        {320, 240, 17, 9, -1.0f, 17, 9},
    };
    for (const Case& c : cases)
    {
        const GIDebugRects rects = ComputeGIDebugRects(c.screenW, c.screenH, c.texW, c.texH, c.scale);
        EXPECT_EQ(rects.inner.x, 5);
        EXPECT_EQ(rects.inner.y, 5);
        EXPECT_EQ(rects.inner.width, c.w) << c.texW << "x" << c.texH << " at " << c.scale;
        EXPECT_EQ(rects.inner.height, c.h) << c.texW << "x" << c.texH << " at " << c.scale;
        EXPECT_EQ(rects.frame.x, 4);
        EXPECT_EQ(rects.frame.y, 4);
        EXPECT_EQ(rects.frame.width, c.w + 2);
        EXPECT_EQ(rects.frame.height, c.h + 2);
    }
}

// The texture pass per kind: RGBM ranges for emission (97), baked maps (5)
// and irradiance without RGB9e5 (5); static UVs for the baked kinds; linear
// conversion of emission and irradiance in gamma space only.
TEST(GIDebugOverlay, TextureSettingsFollowTheKind)
{
    struct Case
    {
        int kind;
        bool rgb9e5, gamma;
        // A decode of -1 stands in the rows without an RGBM range. Kind 3 shows the switch: -1
        // when the output is RGB9e5 and 5 when it is not.
        float staticUV1, decode, linear;
    } cases[] = {
        {0, true, true, 0, -1, 0}, {1, true, true, 0, -1, 0}, {2, true, true, 0, 97, 1},  {2, true, false, 0, 97, 0},
        {3, true, true, 0, -1, 1}, {3, false, true, 0, 5, 1}, {3, false, false, 0, 5, 0}, {4, false, true, 0, -1, 0},
        {5, true, true, 1, 5, 0},  {6, true, true, 1, -1, 0}, {7, true, true, 0, -1, 0},  {8, true, true, 1, -1, 0},
    };
    for (const Case& c : cases)
    {
        const GIDebugTextureSettings s = GetGIDebugTextureSettings(c.kind, c.rgb9e5, c.gamma);
        // Exact comparison of floats is fine here, since the expected values are small whole
        // numbers.
        EXPECT_EQ(s.staticUV1, c.staticUV1) << "kind " << c.kind;
        EXPECT_EQ(s.decode, c.decode) << "kind " << c.kind << " rgb9e5 " << c.rgb9e5;
        EXPECT_EQ(s.convertToLinear, c.linear) << "kind " << c.kind << " gamma " << c.gamma;
    }
}
