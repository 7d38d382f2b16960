#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Objects/NamedObject.h"

class ArchiveStorageReader;
class TypeRegistry;

// A loaded asset bundle: an archive mounted under "archive:/" whose
// serialized files hold assets. So far the object carries what unloading
// needs: the archive storage it holds one reference on, and the data folder
// or file that backs the archive.
// STAND-IN: AssetBundle: no bundle loading, asset lookup or preload table; only what unloading needs
class AssetBundle : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)

    AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);

    // The folder of the archive's nodes under "archive:/" (with a trailing
    // '/'), from the first node's name; empty for any other name.
    String GetArchiveDirectory() const;
    // "archive:/" + the archive directory joined with the node's name, for
    // every serialized-file node in node order.
    std::vector<String> GetSerializedFilePaths() const;

    // One reference, or null once unloaded.
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    // Where the archive's data lies when it is not read in place (empty: in place).
    String m_DataFolderPath;
    // The path belongs to the bundle cache.
    bool m_DataFolderIsCached = false;
    // The path is a temporary file the engine created for this bundle alone.
    bool m_DataFolderIsTemporaryFile = false;
};

// The mount folder of an archive whose first node has the name: the name and
// "/" for names beginning with "CustomAssetBundle" or "CAB"; the last path
// component without its extension and "/" for names beginning with
// "BuildPlayer"; empty otherwise.
String GetArchiveMountPrefix(const String& firstNodeName);
// The paths of the archive's serialized-file nodes under "archive:/".
std::vector<String> GetSerializedFilePaths(const ArchiveStorageReader& storage);

// The registry of loaded bundles.
class AssetBundleManager
{
public:
    void RegisterAssetBundle(AssetBundle* bundle);
    // Null does nothing.
    void UnregisterAssetBundle(AssetBundle* bundle);
    bool IsRegistered(const AssetBundle* bundle);

private:
    CriticalSection m_Lock;
    std::vector<AssetBundle*> m_Bundles;
};
AssetBundleManager& GetAssetBundleManager();
