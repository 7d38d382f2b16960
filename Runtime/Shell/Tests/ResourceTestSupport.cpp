#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Shell/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Serialize/TransferFunctions.h"
#include "Runtime/Shell/BuildSettings.h"
#include "Runtime/Shell/PlayerSettings.h"
#include "Runtime/Shell/ResourceManager.h"
#include "Runtime/Shell/RuntimeInitializeOnLoadManager.h"

std::vector<int32_t>& resourcetest::LoadedLog()
{
    static std::vector<int32_t> log;
    return log;
}

void resourcetest::Asset::OnCreatedOrLoaded(AwakeMode mode)
{
    if (mode == kAwakeModeLoaded)
        LoadedLog().push_back(GetInstanceID());
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(resourcetest::Asset)

namespace
{
class ResourceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                TextAsset::RegisterClass(registry);
                GameManager::RegisterClass(registry);
                Component::RegisterClass(registry);
                GameObject::RegisterClass(registry);
                Transform::RegisterClass(registry);
                ResourceManager::RegisterClass(registry);
                BuildSettings::RegisterClass(registry);
                PlayerSettings::RegisterClass(registry);
                RuntimeInitializeOnLoadManager::RegisterClass(registry);
                RegisterObjectClass<resourcetest::Asset>(registry, {9401, "ResourceTestAsset"});
                RegisterObjectClass<resourcetest::Mesh>(registry, {43, "Mesh"});
                RegisterObjectClass<resourcetest::Texture2D>(registry, {28, "Texture2D"});
                RegisterObjectClass<resourcetest::Material>(registry, {21, "Material"});
                RegisterObjectClass<resourcetest::Font>(registry, {128, "Font"});
                RegisterObjectClass<resourcetest::MonoScript>(registry, {115, "MonoScript"});
            });
    }

    void TearDown() override { TearDownTestTypeSystem(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ResourceTestEnvironment());

void ResetRegistry()
{
    DynamicArray<int32_t> live(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<Object>(), live);
    for (int32_t id : live)
        if (id > 0)
            if (Object* object = FindInstanceIDInMap(id))
                DestroyObjectInstance(object);
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    resourcetest::LoadedLog().clear();
}
} // namespace

ResourceTestScope::ResourceTestScope()
{
    GetFileSystem().AcquireMemoryHandler();
    ResetRegistry();
}

ResourceTestScope::~ResourceTestScope()
{
    ResetRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}

std::string WriteResourceFile(const std::string& name, const SerializedFileWriter& writer)
{
    const std::string path = "mem:/" + name;
    const std::vector<uint8_t> bytes = writer.Write().bytes;
    EXPECT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String(path.c_str())));
    return path;
}
