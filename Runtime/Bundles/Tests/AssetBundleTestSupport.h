#pragma once

// The bundles the load tests compose: one serialized file "CAB-<name>" of
// text assets under "assets/text/<asset>.txt", in an archive stored, in LZ4
// chunks or as one LZMA stream, written into the memory file system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Tools/Bundles/BundleComposer.h"

struct BundleTexts
{
    std::string bundleName = "props";
    std::vector<std::string> assets = {"rock", "tree"};
    bool withBundleObject = true;
    bool scenes = false;
    uint32_t runtimeCompatibility = 1;
};

// The serialized file of text assets named after their keys' file names.
inline std::vector<uint8_t> ComposeTextBundleFile(const BundleTexts& texts)
{
    ComposedBundleFile file;
    file.bundleName = texts.bundleName;
    file.withBundleObject = texts.withBundleObject;
    file.scenes = texts.scenes;
    file.runtimeCompatibility = texts.runtimeCompatibility;
    std::vector<Object*> made;
    for (const std::string& name : texts.assets)
    {
        TextAsset* text = Object::Produce<TextAsset>();
        text->SetName(name.c_str());
        made.push_back(text);
        const std::string key = texts.scenes ? "Assets/Scenes/" + name + ".sorvi" : "assets/text/" + name + ".txt";
        file.assets.push_back({key, {text}});
    }
    file.mainAsset = 0;
    std::vector<uint8_t> bytes = ComposeAssetBundleFile(file);
    for (Object* object : made)
        DestroyObjectInstance(object);
    return bytes;
}

inline std::vector<uint8_t> ComposeTextBundle(const BundleTexts& texts, ComposedBundleCompression compression,
                                              const std::string& nodeName = "CAB-props")
{
    return ComposeBundleArchive({{nodeName, 4, ComposeTextBundleFile(texts)}}, compression);
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t offset = 0)
{
    std::vector<uint8_t> all(offset, 0x5A);
    all.insert(all.end(), bytes.begin(), bytes.end());
    ASSERT_TRUE(WriteWholeFile(all.data(), all.size(), String(path.c_str())));
}

// A fresh serialized-file registry and the memory file system for each test.
class AssetBundleLoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
    }
    void TearDown() override
    {
        for (int32_t id : m_Bundles)
            if (AssetBundle* bundle = ObjectCast<AssetBundle>(Object::FindByInstanceID(id)))
                UnloadAssetBundle(bundle, true);
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        DeletePath("mem:/bundles", true);
        GetFileSystem().ReleaseMemoryHandler();
    }
    // Unloaded at the end of the test when still loaded.
    AssetBundle* Keep(AssetBundle* bundle)
    {
        if (bundle != nullptr)
            m_Bundles.push_back(bundle->GetInstanceID());
        return bundle;
    }
    static TextAsset* Asset(AssetBundle& bundle, const char* key)
    {
        for (const AssetBundleContainerEntry& entry : bundle.m_Container)
            if (entry.first == key)
                return ObjectCast<TextAsset>(entry.second.asset.Resolve());
        return nullptr;
    }

    std::vector<int32_t> m_Bundles;
};
