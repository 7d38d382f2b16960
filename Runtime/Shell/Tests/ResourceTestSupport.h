#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Persistence/Serialize/TransferProtocol.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// The classes the resource tests load: named assets registered under the
// names and ids the built-in table and the dependency rules look for. Each
// records its instance id when it is awakened after loading.
namespace resourcetest
{
std::vector<int32_t>& LoadedLog();

class Asset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Asset, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Asset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
};

#define RESOURCE_TEST_CLASS(Name)                                                                                      \
    class Name : public Asset                                                                                          \
    {                                                                                                                  \
        SORVI_DECLARE_OBJECT_CLASS(Name, Asset)                                                                        \
        Name(MemoryLabel label, ObjectCreationMode mode) : Asset(label, mode) {}                                       \
    };
RESOURCE_TEST_CLASS(Mesh)
RESOURCE_TEST_CLASS(Texture2D)
RESOURCE_TEST_CLASS(Material)
RESOURCE_TEST_CLASS(Font)
RESOURCE_TEST_CLASS(MonoScript)
#undef RESOURCE_TEST_CLASS
} // namespace resourcetest

template <class TransferFunction> void resourcetest::Asset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// A registry of the test's own and the "mem:/" files for the scope; what was
// loaded is destroyed at its end.
class ResourceTestScope
{
public:
    ResourceTestScope();
    ~ResourceTestScope();
    ResourceTestScope(const ResourceTestScope&) = delete;
    ResourceTestScope& operator=(const ResourceTestScope&) = delete;
};

// Writes the file into the memory file system; returns its path.
std::string WriteResourceFile(const std::string& name, const SerializedFileWriter& writer);

// Adds a named asset of class T at the local id to the writer.
template <class T> void AddAsset(SerializedFileWriter& writer, int64_t localID, const char* name)
{
    T* asset = Object::Produce<T>();
    asset->SetName(name);
    writer.AddEngineObject(*asset, localID);
    DestroyObjectInstance(asset);
}
