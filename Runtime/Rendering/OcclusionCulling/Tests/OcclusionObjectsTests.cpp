/*
 * Checks the scene objects around occlusion culling: baked data read from and written to a stream,
 * settings that place renderers and portals in the data's tables, portals that forward their
 * state, and areas. The fixture installs a recording backend that keeps byte copies and logs
 * calls, and withdraws it after the test's owned objects are destroyed. The last test replaces it
 * with the module's own backend over a fake runtime to check real portal bits. Managers and scene
 * sources that a test sets outlive its objects unless cleared, so the test clears them itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionArea.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"
#include "Runtime/Rendering/OcclusionCulling/Tests/FakeOcclusionRuntime.h"
#include "Runtime/Rendering/Lighting/Tests/OcclusionBackendStub.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

namespace
{
void RegisterOcclusionClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"GameManager", &GameManager::RegisterClass},
                                          {"OcclusionCullingData", &OcclusionCullingData::RegisterClass},
                                          {"OcclusionCullingSettings", &OcclusionCullingSettings::RegisterClass},
                                          {"OcclusionPortal", &OcclusionPortal::RegisterClass},
                                          {"OcclusionArea", &OcclusionArea::RegisterClass}});
}
// Constructed during static initialization, which hands the function over before a test can run.
const TypeSystemTestRegistration s_Registration(&RegisterOcclusionClasses);

// Data objects are the bytes themselves; a first byte 0xDE marks the old format.
class BytesBackend : public OcclusionBackendStub
{
public:
    // Counts accepted loads; empty input and the old format return before the increment.
    int loads = 0;
    int unloads = 0;
    // Holds index and open state in call order. The bits passed in are ignored, so a test sees
    // what was forwarded and not a resulting mask.
    std::vector<std::pair<int, bool>> portalCalls;
    // Serves as the whole static object table: its size is the object count and entry i is the ID
    // of object i.
    std::vector<int> tableIndices;
    std::map<const void*, std::vector<uint8_t>> copies;

    const void* LoadData(const uint8_t* bytes, size_t size) override
    {
        if (size == 0)
            return nullptr;
        if (bytes[0] == 0xDE)
        {
            WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                          "culling data.");
            return nullptr;
        }
        ++loads;
        std::vector<uint8_t> copy(bytes, bytes + size);
        // The pointer is taken before the move. Moving a vector hands over its buffer, so the
        // address stays valid and can serve as both handle and map key.
        const void* handle = copy.data();
        copies[handle] = std::move(copy);
        return handle;
    }
    void UnloadData(const void* data) override
    {
        // Counts the call even for an unknown handle, for which the erase does nothing.
        ++unloads;
        copies.erase(data);
    }
    // at() throws for a handle that is not live, so asking for the size of released data fails the
    // test instead of returning a made-up number.
    size_t GetDataSize(const void* data) const override { return copies.at(data).size(); }
    int GetStaticObjectCount(const void*) const override { return static_cast<int>(tableIndices.size()); }
    int GetStaticObjectID(const void*, int i) const override { return tableIndices[static_cast<size_t>(i)]; }
    void SetPortalState(const void*, uint32_t*, int index, bool open) override { portalCalls.push_back({index, open}); }
};

class OcclusionObjectsTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        SetOcclusionCullingInterface(&m_Backend);
    }
    // The renderer set lets go of its data first, while the objects it was built from still exist.
    // The backend is withdrawn after the owned objects are destroyed, so a handle given back
    // during their destruction still finds it.
    void TearDown() override
    {
        Set().UnloadOcclusionData();
        for (Object* o : m_Owned)
            DestroyObjectInstance(o);
        SetOcclusionCullingInterface(nullptr);
        RendererSpineTest::TearDown();
    }

    // Reads data from a stream with the given bytes and scenes: the stream of
    // an object without bytes, its empty m_PVSData (the count just before the
    // scene array) replaced by the bytes.
    void ReadData(OcclusionCullingData& data, std::vector<uint8_t> pvs, std::vector<OcclusionScene> scenes)
    {
        DynamicArray<uint8_t> stream(kMemTempAlloc);
        {
            OcclusionCullingData* source = Object::Produce<OcclusionCullingData>();
            source->GetScenes().assign(scenes.begin(), scenes.end());
            BinaryWriteTransfer writer(stream, 0);
            source->TransferBinaryWrite(writer);
            DestroyObjectInstance(source);
        }
        // The stream ends with the byte count (4), the scene count (4) and the scenes, so stepping
        // back over them finds the byte count. With no scenes that is Size() - 8. This relies on a
        // scene taking sizeof(OcclusionScene) bytes in the stream.
        const size_t countAt = stream.Size() - (4 + sizeof(OcclusionScene) * scenes.size()) - 4;
        DynamicArray<uint8_t> patched(kMemTempAlloc);
        patched.Append(stream.Data(), countAt);
        const uint32_t count = static_cast<uint32_t>(pvs.size());
        patched.Append(reinterpret_cast<const uint8_t*>(&count), 4);
        patched.Append(pvs.data(), pvs.size());
        // Pads the bytes to a multiple of four so that the scene count starts where the reader
        // looks for it. At an aligned countAt, three bytes get one zero and two get two.
        while (patched.Size() % 4 != 0)
            patched.PushBack(0);
        // Skips the four bytes of the old zero count, which the new count has replaced, and copies
        // the scene array unchanged.
        patched.Append(stream.Data() + countAt + 4, stream.Size() - countAt - 4);
        BinaryReadTransfer reader(patched.Data(), patched.Size(), 0, kMemBaseObject);
        data.TransferBinaryRead(reader);
        // Ending exactly at the end shows that the patched layout was read as intended; a wrong
        // offset or missing padding would leave bytes over.
        EXPECT_EQ(reader.GetPosition(), patched.Size());
        // Kept so that a test can find the bytes in a stream it writes itself: what precedes them
        // does not depend on their content.
        m_PVSAt = countAt;
    }

    // The fixture destroys the object in TearDown, so a test must not do so itself.
    template <class T> T* Own()
    {
        T* object = Object::Produce<T>();
        object->Reset();
        m_Owned.push_back(object);
        return object;
    }

    BytesBackend m_Backend;
    std::vector<Object*> m_Owned;
    size_t m_PVSAt = 0;
};

// Scenes differ in the first word alone: equal arguments give equal GUIDs.
GUID MakeGUID(uint32_t a)
{
    GUID guid;
    guid.data[0] = a;
    guid.data[3] = 7;
    return guid;
}
} // namespace

TEST_F(OcclusionObjectsTest, ReadingHandsTheBytesToTheRuntime)
{
    OcclusionCullingData* data = Own<OcclusionCullingData>();
    OcclusionScene scene;
    scene.indexRenderers = 2;
    scene.sizeRenderers = 3;
    scene.scene = MakeGUID(1);
    ReadData(*data, {1, 2, 3}, {scene, scene});
    ASSERT_NE(data->GetDataHandle(), nullptr);
    EXPECT_EQ(m_Backend.loads, 1);
    // Sums the scene sizes, 3 + 3, and leaves the start indices out of it.
    EXPECT_EQ(data->GetStaticRendererCount(), 6);
    // Both entries carry the same GUID, and the first one wins.
    EXPECT_EQ(data->FindScene(MakeGUID(1)), &data->GetScenes()[0]);
    EXPECT_EQ(data->FindScene(MakeGUID(2)), nullptr);

    // A second read releases the first handle before building the next.
    ReadData(*data, {4, 5}, {scene});
    EXPECT_EQ(m_Backend.unloads, 1);
    EXPECT_EQ(m_Backend.loads, 2);
    EXPECT_EQ(m_Backend.GetDataSize(data->GetDataHandle()), 2u);

    // Writing stores the runtime's bytes again.
    DynamicArray<uint8_t> stream(kMemTempAlloc);
    BinaryWriteTransfer writer(stream, 0);
    data->TransferBinaryWrite(writer);
    // Four bytes of count plus two of data must follow the remembered offset. The count is
    // little-endian, so its first byte holds the 2, and the data 4, 5 starts four bytes later.
    ASSERT_GE(stream.Size(), m_PVSAt + 6);
    EXPECT_EQ(stream[m_PVSAt], 2);
    EXPECT_EQ(stream[m_PVSAt + 4], 4);
    EXPECT_EQ(stream[m_PVSAt + 5], 5);

    LogCapture log;
    // The refusal costs the object its handle but not its place in the stream: ReadData still
    // expects the reader to reach the end.
    ReadData(*data, {0xDE, 1}, {});
    EXPECT_EQ(data->GetDataHandle(), nullptr);
    EXPECT_EQ(log.Count("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling "
                        "data."),
              1u);
    ReadData(*data, {}, {});
    EXPECT_EQ(data->GetDataHandle(), nullptr) << "no bytes, no occlusion";
}

TEST_F(OcclusionObjectsTest, TheActiveScenesSettingsPlaceItsStaticRenderers)
{
    std::vector<SpineRenderer*> r = MakeRenderers(2);
    OcclusionCullingData* data = Own<OcclusionCullingData>();
    OcclusionScene other;
    other.sizeRenderers = 1;
    other.scene = MakeGUID(9);
    OcclusionScene mine;
    // The data's renderer table gives slot 0 to the other scene and slots 1 and 2 to this one, so
    // this scene's renderer k belongs at slot 1 + k.
    mine.indexRenderers = 1;
    mine.sizeRenderers = 2;
    mine.scene = MakeGUID(1);
    ReadData(*data, {1}, {other, mine});
    OcclusionCullingSettings* settings = Own<OcclusionCullingSettings>();
    settings->m_SceneGUID = MakeGUID(1);
    settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(data);
    // Stored in reverse on purpose, r[1] before r[0], so that a mix-up between list order and
    // creation order would show.
    settings->m_StaticRenderers.push_back(PPtr<Renderer>(r[1]));
    settings->m_StaticRenderers.push_back(PPtr<Renderer>(r[0]));
    GlobalManagerSlots::SetManager(kOcclusionCullingSettingsSlot, settings);

    settings->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_TRUE(Set().IsRebuildNeeded());
    // Node i takes the renderer in slot tableIndices[i]: node 0 reads slot 1 and gets r[1], node 1
    // reads slot 2 and gets r[0], and node 2 reads slot 0, which stays empty.
    m_Backend.tableIndices = {1, 2, 0}; // the other scene's renderer is not loaded
    Set().BuildStaticOccluderMap();
    ASSERT_EQ(Set().GetStaticNodeCount(), 3);
    EXPECT_EQ(Set().GetNode(0).source, r[1]);
    EXPECT_EQ(Set().GetNode(1).source, r[0]);
    EXPECT_EQ(Set().GetNode(2).source, nullptr);

    // A scene whose GUID the data does not list contributes no renderers.
    settings->m_SceneGUID = MakeGUID(5);
    // The node count still comes from the data's table, so there are three nodes, now without
    // sources.
    Set().BuildStaticOccluderMap();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Set().GetNode(i).source, nullptr);
    // TearDown destroys the settings, so the slot must stop pointing at them before that.
    GlobalManagerSlots::ClearManager(settings);
}

TEST_F(OcclusionObjectsTest, PortalStatesFollowTheGameObject)
{
    GameObject* go = MakeObject();
    OcclusionPortal* portal = Add<OcclusionPortal>(*go);
    EXPECT_TRUE(portal->IsLinked());
    portal->SetPortalIndex(4);
    portal->SetOpen(false);
    ASSERT_EQ(m_Backend.portalCalls.size(), 0u) << "nothing bound: the set forwards to no data";
    // With bound data the states reach the runtime.
    m_Backend.tableIndices = {};
    OcclusionCullingData* data = Own<OcclusionCullingData>();
    ReadData(*data, {1}, {});
    // The set needs just a non-null data pointer here, and the static int gives one that stays
    // valid after the call returns.
    RendererSet::SetOcclusionSceneSource(
        [](OcclusionBindingInput& input)
        {
            static int handle;
            input.data = &handle;
            return true;
        });
    Set().BuildStaticOccluderMap();
    // The source is needed for the build alone; left installed, it would feed later tests.
    RendererSet::SetOcclusionSceneSource(nullptr);

    portal->SetOpen(false);
    go->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(portal->IsLinked());
    portal->SetOpen(false); // an inactive portal stores the value but shows open
    EXPECT_FALSE(portal->GetOpen());
    EXPECT_TRUE(portal->IsOpen());
    // The first call closes the portal. Deactivating it sends open, and closing it while inactive
    // sends open again, since the shown state is forwarded and not the stored one.
    EXPECT_EQ(m_Backend.portalCalls, (std::vector<std::pair<int, bool>>{{4, false}, {4, true}, {4, true}}));
}

TEST_F(OcclusionObjectsTest, AnAreaKeepsItsFields)
{
    OcclusionArea* area = Own<OcclusionArea>();
    EXPECT_EQ(area->m_Size, Vector3f(1, 1, 1));
    EXPECT_TRUE(area->m_IsViewVolume);
    // The size and the flag now differ from the defaults checked above, so a field lost in the
    // round trip would show in the copy.
    area->m_Size = Vector3f(2, 3, 4);
    area->m_Center = Vector3f(-1, 0, 5);
    area->m_IsViewVolume = false;
    DynamicArray<uint8_t> stream(kMemTempAlloc);
    {
        // The inner block ends the writer before the stream is read back.
        BinaryWriteTransfer writer(stream, 0);
        area->TransferBinaryWrite(writer);
    }
    OcclusionArea* copy = Own<OcclusionArea>();
    BinaryReadTransfer reader(stream.Data(), stream.Size(), 0, kMemBaseObject);
    copy->TransferBinaryRead(reader);
    EXPECT_EQ(copy->m_Size, Vector3f(2, 3, 4));
    EXPECT_EQ(copy->m_Center, Vector3f(-1, 0, 5));
    EXPECT_FALSE(copy->m_IsViewVolume);
}

TEST_F(OcclusionObjectsTest, ThePortalStateBufferNamesTheLoadedPortals)
{
    FakeOcclusionRuntime runtime;
    // From here on the module's backend takes the place of the fixture's recording one.
    CreateOcclusionCullingModule(runtime);
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    const std::vector<uint8_t> blob = FakeOcclusionRuntime::MakeBlob(16);
    const void* handle = backend->LoadData(blob.data(), blob.size());
    ASSERT_NE(handle, nullptr);

    GameObject* go[3] = {MakeObject(), MakeObject(), MakeObject()};
    OcclusionPortal* portals[3];
    for (int i = 0; i < 3; ++i)
        portals[i] = Add<OcclusionPortal>(*go[i]);
    portals[0]->SetOpen(false);
    portals[2]->SetOpen(false);
    go[2]->Deactivate(kNormalDeactivate); // closed, but shown open while inactive
    // A stale index, which building the buffer must replace.
    portals[2]->SetPortalIndex(9);

    // The scene's portals start at base index 3 of the data's portal table,
    // past the end of the list the scene alone would make.
    OcclusionCullingData* data = Own<OcclusionCullingData>();
    OcclusionScene scene;
    scene.indexPortals = 3;
    scene.sizePortals = 3;
    scene.scene = MakeGUID(1);
    // The data object brings just the scene table and no bytes; the handle the backend works on
    // was loaded separately above.
    ReadData(*data, {}, {scene});
    OcclusionCullingSettings* settings = Own<OcclusionCullingSettings>();
    settings->m_SceneGUID = MakeGUID(1);
    settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(data);
    for (OcclusionPortal* portal : portals)
        settings->m_Portals.push_back(PPtr<OcclusionPortal>(portal));
    GlobalManagerSlots::SetManager(kOcclusionCullingSettingsSlot, settings);

    // Data portal i names list entry id(i) - 0 (the scene has no static renderers).
    runtime.portalIDs = {3, 1, 4, 5, 40};
    // The scene covers IDs 3 to 5, so data portals 0, 2 and 3 name list entries 3 - 3 = 0, 4 - 3 =
    // 1 and 5 - 3 = 2. IDs 1 and 40 fall outside and match no portal. Each loaded portal receives
    // the position in the data's table, not its own list entry.
    uint32_t* bits = backend->CreatePortalStateBuffer(handle);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(portals[0]->GetPortalIndex(), 0);
    EXPECT_EQ(portals[1]->GetPortalIndex(), 2);
    EXPECT_EQ(portals[2]->GetPortalIndex(), 3);
    // Portal 0 clears bit 0. Portal 2 is stored as closed too, but its object is inactive, so bit
    // 3 stays set.
    EXPECT_EQ(bits[0], ~0u ^ 1u) << "only the active closed portal is closed; unnamed portals stay open";
    // The caller owns the returned bits and frees them under the culling label.
    LabelFree(bits, kMemCulling);

    runtime.portalIDs = {};
    EXPECT_EQ(backend->CreatePortalStateBuffer(handle), nullptr) << "no portals in the data";
    EXPECT_EQ(portals[0]->GetPortalIndex(), -1) << "the loaded portals lose their indices first";
    GlobalManagerSlots::ClearManager(settings);
    // ID 3 was valid before, but with the settings out of the slot no scene lists it.
    runtime.portalIDs = {3};
    EXPECT_EQ(backend->CreatePortalStateBuffer(handle), nullptr) << "no scene names a portal";

    // The handle came from this backend, so it goes back before the module is destroyed.
    backend->UnloadData(handle);
    DestroyOcclusionCullingModule();
}
