#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"

// Prefabs whose stored component lists the load repair mends: what it adds
// belongs to no file and outlives an unload of everything, what it removes
// points at a game object that may go first. Neither the unload nor the
// shut-down's deletion (components first) may reach a freed game object;
// AddressSanitizer builds report it when one does.
namespace
{
void RegisterRepairClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"AssetBundle", &AssetBundle::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterRepairClasses);

GameObject* MakePrefab(const char* name)
{
    const char* classes[] = {"Transform", nullptr};
    return CreateEngineGameObject(name, classes);
}

class AssetBundleRepairTest : public AssetBundleLoadFixture
{
protected:
    // The file's bundle, loaded from memory with every asset; the prefab of
    // the name goes to prefab, and the repair must have said the message.
    AssetBundle* LoadPrefab(const std::vector<uint8_t>& file, const char* name, const char* message,
                            GameObject*& prefab)
    {
        LogEntryCapture log;
        const std::vector<uint8_t> archive =
            ComposeBundleArchive({{"CAB-props", 4, file}}, ComposedBundleCompression::kLz4Chunked);
        AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
        std::vector<Object*> assets;
        if (bundle != nullptr)
            LoadAssets(*bundle, AllEntries(*bundle), nullptr, false, assets);
        prefab = nullptr;
        for (Object* asset : assets)
            if (GameObject* gameObject = ObjectCast<GameObject>(asset);
                gameObject != nullptr && std::string(gameObject->GetName()) == name)
                prefab = gameObject;
        const std::vector<std::string> messages = log.Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), message), messages.end()) << message;
        return prefab != nullptr ? bundle : nullptr;
    }
    static void ExpectNothingLeftAfterShutDown()
    {
        DestroyAllObjects();
        DynamicArray<int32_t> left(kMemTempAlloc);
        FindAllDerivedInstanceIDs(TypeOf<Object>(), left);
        EXPECT_TRUE(left.Empty());
    }
};

TEST_F(AssetBundleRepairTest, ATransformAddedForAMissingComponentOutlivesItsUnloadedPrefabDetached)
{
    // The prefab's only component reference names a local id the file lacks.
    GameObject* made = MakePrefab("Broken");
    Transform* unwritten = made->GetTransform();
    ComposedBundleFile description;
    description.bundleName = "props";
    description.assets.push_back({"assets/props/broken.prefab", {made}});
    description.missingObjects.push_back({unwritten, 99});
    const std::vector<uint8_t> file = ComposeAssetBundleFile(description);
    DestroyObjectHierarchy(*made);

    for (bool unloadAll : {true, false})
    {
        SCOPED_TRACE(unloadAll ? "Unload(true)" : "Unload(false)");
        GameObject* prefab = nullptr;
        AssetBundle* bundle =
            LoadPrefab(file, "Broken", "Transform component could not be found on game object. Adding one!", prefab);
        ASSERT_NE(bundle, nullptr);
        Transform* added = prefab->GetTransform();
        ASSERT_NE(added, nullptr);
        EXPECT_FALSE(added->IsPersistent());
        const int32_t addedID = added->GetInstanceID();

        UnloadAssetBundle(bundle, unloadAll);
        // Unloading everything takes the prefab, not the transform no file
        // holds: it stays, pointing at nothing. Kept objects stay together.
        Transform* left = ObjectCast<Transform>(FindInstanceIDInMap(addedID));
        ASSERT_EQ(left, added);
        if (unloadAll)
            EXPECT_EQ(left->GetGameObject(), nullptr);
        else
            EXPECT_EQ(left->GetGameObject(), prefab);
    }
    ExpectNothingLeftAfterShutDown();
}

TEST_F(AssetBundleRepairTest, AComponentEntryOfAnotherGameObjectIsRemovedAndBothGoWithTheUnload)
{
    // The thief lists the owner's transform besides its own.
    GameObject* thief = MakePrefab("Thief");
    GameObject* owner = MakePrefab("Owner");
    Transform* stolen = owner->GetTransform();
    thief->AttachComponentSilently(*stolen);
    stolen->SetGameObjectInternal(owner);
    ComposedBundleFile description;
    description.bundleName = "props";
    description.assets.push_back({"assets/props/thief.prefab", {thief, thief->GetTransform(), stolen, owner}});
    const std::vector<uint8_t> file = ComposeAssetBundleFile(description);
    thief->ForgetDeletedComponent(stolen);
    DestroyObjectHierarchy(*thief);
    DestroyObjectHierarchy(*owner);

    GameObject* loadedThief = nullptr;
    AssetBundle* bundle = LoadPrefab(file, "Thief", "Failed to load component (Transform)! Removing it!", loadedThief);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(loadedThief->GetComponentCount(), 1u);
    Transform* own = loadedThief->GetTransform();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetGameObject(), loadedThief);

    UnloadAssetBundle(bundle, true);
    ExpectNothingLeftAfterShutDown();
}
} // namespace
