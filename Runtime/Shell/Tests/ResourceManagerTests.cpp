#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "Runtime/Shell/Tests/ResourceTestSupport.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/SerializedFile/ByteWriter.h"

using ResourceTestSupport::Asset;
using ResourceTestSupport::FontType;
using ResourceTestSupport::LoadedLog;

namespace
{
const char* const kBuiltinFile = "mem:/resources/sorvi default resources";

std::string Missing(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}

// A built-in resource file holding a few of the table's assets.
void WriteBuiltinFile()
{
    SerializedFileWriter writer;
    AddAsset<Texture2D>(writer, 10001, "Soft");
    AddAsset<Material>(writer, 10100, "Font Material");
    AddAssetOfType(writer, FontType(), 10102, "Arial");
    AddAsset<Texture2D>(writer, 10103, "Font Texture");
    AddBuiltinPrimitiveMeshes(writer);
    WriteResourceFile("resources/sorvi default resources", writer);
    GetSerializedFileRegistry().AddPathRedirect("library/sorvi default resources", kBuiltinFile);
}

int32_t Id(const char* path, int64_t localID)
{
    return GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(path, localID);
}
} // namespace

TEST(BuiltinResourceManagerTest, ResourcesResolveByNameAndClass)
{
    ResourceTestScope scope;
    WriteBuiltinFile();
    BuiltinResourceManager manager;
    LogCapture log;
    // Before the table is filled every name but "Soft.psd" is refused quietly.
    EXPECT_EQ(manager.GetResource(TypeOf<Mesh>(), "Cube.fbx"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(manager.GetResource(TypeOf<Texture2D>(), "Soft.psd"), nullptr);
    EXPECT_EQ(log.Count(Missing("Soft.psd")), 1u);

    manager.InitializeBuiltinResources();
    EXPECT_STREQ(manager.GetResourcePath().CStr(), "Library/sorvi default resources");
    ASSERT_EQ(manager.GetEntries().Size(), 55u);
    EXPECT_STREQ(manager.GetEntries()[0].name, "Arial.ttf");
    EXPECT_EQ(manager.GetEntries()[0].classID, 21);
    EXPECT_EQ(manager.GetEntries()[1].classID, 28);
    EXPECT_EQ(manager.GetEntries()[2].classID, 128);

    Object* cube = manager.GetResource(TypeOf<Mesh>(), "Cube.fbx");
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), "Cube");
    EXPECT_EQ(cube->GetHideFlags(), 63u);
    EXPECT_EQ(manager.Find(TypeOf<Mesh>(), "Cube.fbx"), cube->GetInstanceID());
    EXPECT_EQ(cube->GetInstanceID(), Id("library/sorvi default resources", 10202));
    EXPECT_EQ(static_cast<Mesh*>(cube)->GetVertexCount(), 24u);
    Object* quad = manager.GetResource(TypeOf<Mesh>(), "Quad.fbx");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(static_cast<Mesh*>(quad)->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(manager.GetResource(TypeOf<Texture2D>(), "Cube.fbx"), nullptr);
    EXPECT_EQ(log.Count(Missing("Cube.fbx")), 1u);
    // In the table but not in the file.
    EXPECT_EQ(manager.GetResource(TypeOf<Mesh>(), "Cylinder.fbx"), nullptr);
    EXPECT_EQ(log.Count(Missing("Cylinder.fbx")), 1u);
    // The light volume meshes of the deferred paths are in the file.
    for (const char* volume : {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"})
        EXPECT_NE(manager.GetResource(TypeOf<Mesh>(), volume), nullptr) << volume;

    Object* material = manager.GetResource(TypeOf<Material>(), "Arial.ttf");
    Object* font = manager.GetResource(FontType(), "Arial.ttf");
    Object* texture = manager.GetResource(TypeOf<Texture2D>(), "Arial.ttf");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(material, font);
    EXPECT_NE(font, texture);
    EXPECT_STREQ(texture->GetName(), "Font Texture");

    manager.DestroyBuiltinResources();
    EXPECT_TRUE(manager.IsFilled());
    EXPECT_EQ(manager.GetResource(TypeOf<Mesh>(), "Cube.fbx"), nullptr);
    EXPECT_EQ(log.Count(Missing("Cube.fbx")), 2u);
}

namespace
{
// A manager listing "sounds/a", "sounds/ab", "sounds/dir/c" and "soundsx/d"
// (meshes), "sounds/a" again (a texture), with dependencies between them.
struct ManagerFixture
{
    ResourceManager* manager = nullptr;
    std::string path;
};

ManagerFixture WriteManagerFile()
{
    SerializedFileWriter writer;
    const int64_t localIDs[] = {1, 2, 3, 4, 5};
    AddAsset<Mesh>(writer, localIDs[0], "a");
    AddAsset<Mesh>(writer, localIDs[1], "ab");
    AddAsset<Mesh>(writer, localIDs[2], "c");
    AddAsset<Mesh>(writer, localIDs[3], "d");
    AddAsset<Texture2D>(writer, localIDs[4], "a texture");
    // The manager refers to the assets by the ids the writer maps to them.
    ResourceManager* manager = Object::Produce<ResourceManager>();
    for (int i = 0; i < 5; ++i)
        writer.MapInstanceID(-1000 - i, localIDs[i]);
    manager->AddEntry("soundsx/d", -1003);
    manager->AddEntry("sounds/dir/c", -1002);
    manager->AddEntry("sounds/a", -1000);
    manager->AddEntry("sounds/ab", -1001);
    manager->AddEntry("sounds/a", -1004);
    writer.AddEngineObject(*manager, 100);
    DestroyObjectInstance(manager);
    ManagerFixture fixture;
    fixture.path = WriteResourceFile("resources/managers.assets", writer);
    fixture.manager = dynamic_cast<ResourceManager*>(Object::FindByInstanceID(Id(fixture.path.c_str(), 100)));
    GlobalManagerSlots::SetManager(kResourceManagerSlot, fixture.manager);
    return fixture;
}

std::vector<std::string> Names(const std::vector<Object*>& objects)
{
    std::vector<std::string> names;
    for (const Object* object : objects)
        names.push_back(object->GetName());
    return names;
}
} // namespace

TEST(ResourceManagerTest, PathsAreFoundInLowerCaseWithForwardSlashes)
{
    ResourceTestScope scope;
    const ManagerFixture fixture = WriteManagerFile();
    ASSERT_NE(fixture.manager, nullptr);
    ASSERT_EQ(GetResourceManager(), fixture.manager);
    const ResourceManager::Range all = fixture.manager->GetAll();
    ASSERT_EQ(all.second - all.first, 5);
    EXPECT_STREQ(all.first[0].first.CStr(), "sounds/a");
    EXPECT_STREQ(all.first[2].first.CStr(), "sounds/ab");
    EXPECT_STREQ(all.first[4].first.CStr(), "soundsx/d");
    const ResourceManager::Range a = fixture.manager->GetPathRange("SOUNDS/A");
    EXPECT_EQ(a.second - a.first, 2);

    Object* mesh = LoadResource("Sounds\\A", TypeOf<Mesh>());
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "a");
    Object* texture = LoadResource("sounds/a", TypeOf<Texture2D>());
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "a texture");
    EXPECT_EQ(LoadResource("sounds/a", FontType()), nullptr);
    EXPECT_EQ(LoadResource("sounds", TypeOf<Mesh>()), nullptr);

    struct Case
    {
        const char* path;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"sou", {}},           {"Sounds", {"a", "ab", "c"}}, {"sounds/", {"a", "ab", "c"}},
        {"sounds/dir", {"c"}}, {"", {"a", "ab", "c", "d"}},
    };
    for (const Case& c : cases)
    {
        std::vector<Object*> found;
        LoadAllResources(c.path, TypeOf<Mesh>(), found);
        EXPECT_EQ(Names(found), c.names) << c.path;
    }
    GlobalManagerSlots::SetManager(kResourceManagerSlot, nullptr);
}

TEST(ResourceManagerTest, StreamLayoutAndTypeTree)
{
    ResourceTestScope scope;
    ResourceManager* manager = Object::Produce<ResourceManager>();
    manager->AddEntry("b", 6);
    manager->AddEntry("a", 4);
    manager->AddDependencies(4, {8, 10});
    DynamicArray<uint8_t> bytes(kMemTest);
    WriteObjectToBuffer(bytes, *manager, 0);

    // Pointers without the serialized-file option: the id and 8 zero bytes.
    ByteWriter expected;
    expected.WriteI32(2);
    for (auto entry : {std::pair<const char*, int32_t>("a", 4), std::pair<const char*, int32_t>("b", 6)})
    {
        expected.WriteAlignedString(entry.first);
        expected.WriteI32(entry.second);
        expected.WriteI64(0);
    }
    expected.WriteI32(1);
    for (int32_t id : {4, 2, 8, 10})
    {
        expected.WriteI32(id); // m_Object, the count 2, then two pointers
        if (id != 2)
            expected.WriteI64(0);
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.Bytes());

    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*manager, tree, 0);
    EXPECT_STREQ(tree.Root().TypeName(), "ResourceManager");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_Container").TypeName(), "map");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_Container.Array.data").TypeName(), "pair");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_Container.Array.data.first").TypeName(), "string");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_Container.Array.data.second").TypeName(), "PPtr<Object>");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_DependentAssets.Array.data").TypeName(),
                 "ResourceManager_Dependency");
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_DependentAssets.Array.data.m_Dependencies.Array.data").TypeName(),
                 "PPtr<Object>");
    DestroyObjectInstance(manager);
}

TEST(ResourceManagerTest, DependenciesAreGatheredDepthFirstOnce)
{
    ResourceTestScope scope;
    ResourceManager* manager = Object::Produce<ResourceManager>();
    // Read in any order, searchable after: A needs B and E, B needs D; F and G
    // need each other.
    const int32_t A = 20, B = 12, D = 16, E = 14, F = 30, G = 32;
    manager->AddDependencies(F, {G});
    manager->AddDependencies(B, {D});
    manager->AddDependencies(A, {B, E});
    manager->AddDependencies(G, {F});
    std::vector<int32_t> ids;
    manager->GatherDependencies(A, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{A, B, D, E}));
    ids.clear();
    manager->GatherDependencies(E, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{E}));
    ids.clear();
    manager->GatherDependencies(F, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{F, G}));
    DestroyObjectInstance(manager);
}

namespace
{
// The scripts of the preload test, and whether both were in memory each time
// an asset of it finished loading.
int32_t s_Scripts[2];
std::vector<bool> s_ScriptsInMemoryAtLoad;

void RecordScriptsInMemory(Asset&)
{
    s_ScriptsInMemoryAtLoad.push_back(FindInstanceIDInMap(s_Scripts[0]) != nullptr &&
                                      FindInstanceIDInMap(s_Scripts[1]) != nullptr);
}
} // namespace

TEST(ResourceManagerTest, ScriptsArePreloadedBeforeTheAssetsThatUseThem)
{
    ResourceTestScope scope;
    SerializedFileWriter writer;
    AddAsset<Asset>(writer, 1, "asset");
    AddAsset<MonoScript>(writer, 2, "script");
    AddAsset<Asset>(writer, 3, "texture");
    AddAsset<MonoScript>(writer, 4, "second script");
    const std::string path = WriteResourceFile("resources/scripts.assets", writer);
    const int32_t asset = Id(path.c_str(), 1), script = Id(path.c_str(), 2), texture = Id(path.c_str(), 3),
                  second = Id(path.c_str(), 4);
    s_Scripts[0] = script;
    s_Scripts[1] = second;
    s_ScriptsInMemoryAtLoad.clear();
    Asset::s_OnLoaded = &RecordScriptsInMemory;
    ResourceManager* manager = Object::Produce<ResourceManager>();
    manager->AddDependencies(asset, {texture, script});
    manager->AddDependencies(texture, {second});
    manager->PreloadDependencies(asset);
    // The texture needs the second script only, yet both scripts (the one
    // reached through it too) loaded before it; the asset itself is not loaded.
    EXPECT_EQ(LoadedLog(), (std::vector<int32_t>{texture}));
    EXPECT_EQ(s_ScriptsInMemoryAtLoad, (std::vector<bool>{true}));
    EXPECT_TRUE(dynamic_cast<MonoScript*>(FindInstanceIDInMap(script)) != nullptr);
    EXPECT_TRUE(dynamic_cast<MonoScript*>(FindInstanceIDInMap(second)) != nullptr);
    DestroyObjectInstance(manager);
}
