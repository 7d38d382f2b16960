#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Shell/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

std::vector<int32_t>& ResourceTestSupport::LoadedLog()
{
    static std::vector<int32_t> log;
    return log;
}

void (*ResourceTestSupport::Asset::s_OnLoaded)(Asset& asset) = nullptr;

void ResourceTestSupport::Asset::OnCreatedOrLoaded(AwakeMode mode)
{
    if (mode != kAwakeModeLoaded)
        return;
    LoadedLog().push_back(GetInstanceID());
    if (s_OnLoaded != nullptr)
        s_OnLoaded(*this);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ResourceTestSupport::Asset)

namespace
{
void RegisterResourceTestClasses(TypeRegistry& registry)
{
    RegisterObjectClass<ResourceTestSupport::Asset>(registry, {9401, "ResourceTestAsset"});
}

const RegisterTestClass s_Registration(&RegisterResourceTestClasses);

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
    ResourceTestSupport::LoadedLog().clear();
    ResourceTestSupport::Asset::s_OnLoaded = nullptr;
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
