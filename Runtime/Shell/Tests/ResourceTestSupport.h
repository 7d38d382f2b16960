#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// The test classes of the resource tests: a named asset that records its
// instance id when it is awakened after loading (and runs the hook when one is
// set), and a font: the player has no font class, the built-in table knows
// its id (128). The tests load the engine's own Mesh, Texture2D, Material and
// MonoScript beside them.
namespace ResourceTestSupport
{
std::vector<int32_t>& LoadedLog();

class Asset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Asset, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Asset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
    // Cleared by each test scope.
    static void (*s_OnLoaded)(Asset& asset);
};

// The program's own font class (128, registered by the text module), found
// by name.
inline const TypeDescriptor* FontType()
{
    return GetTypeRegistry()->FindByName("Font");
}
} // namespace ResourceTestSupport

template <class TransferFunction> void ResourceTestSupport::Asset::Transfer(TransferFunction& transfer)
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
inline void AddAssetOfType(SerializedFileWriter& writer, const TypeDescriptor* type, int64_t localID, const char* name)
{
    Object* asset = Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault);
    asset->SetName(name);
    writer.AddEngineObject(*asset, localID);
    DestroyObjectInstance(asset);
}

template <class T> void AddAsset(SerializedFileWriter& writer, int64_t localID, const char* name)
{
    T* asset = Object::Produce<T>();
    asset->SetName(name);
    writer.AddEngineObject(*asset, localID);
    DestroyObjectInstance(asset);
}
