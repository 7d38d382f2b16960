#include "Runtime/Bundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/Bundles/AssetBundleStartupObjects.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

namespace
{
bool StartsWith(const String& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return text.Length() >= length && std::equal(prefix, prefix + length, text.CStr());
}
} // namespace

void AssetBundle::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AssetBundle>(registry, {142, "AssetBundle"});
}

String GetArchiveMountPrefix(const String& firstNodeName)
{
    if (StartsWith(firstNodeName, "CustomAssetBundle") || StartsWith(firstNodeName, "CAB"))
        return firstNodeName + "/";
    if (StartsWith(firstNodeName, "BuildPlayer"))
    {
        String name = GetLastPathNameComponent(firstNodeName);
        const size_t dot = name.FindLast(".");
        if (dot != String::npos)
            name = name.Substr(0, dot);
        return name + "/";
    }
    return String();
}

String AssetBundle::GetArchiveDirectory() const
{
    if (m_ArchiveStorage == nullptr || m_ArchiveStorage->GetNodes().empty())
        return String();
    return GetArchiveMountPrefix(m_ArchiveStorage->GetNodes().front().path);
}

std::vector<String> GetSerializedFilePaths(const ArchiveStorageReader& storage)
{
    std::vector<String> paths;
    const ArchiveNodes& nodes = storage.GetNodes();
    if (nodes.empty())
        return paths;
    const String folder = String("archive:/") + GetArchiveMountPrefix(nodes.front().path);
    for (const ArchiveNode& node : nodes)
        if (node.flags & kArchiveNodeSerializedFile)
            paths.push_back(AppendPathName(folder, node.path));
    return paths;
}

std::vector<String> AssetBundle::GetSerializedFilePaths() const
{
    return m_ArchiveStorage != nullptr ? ::GetSerializedFilePaths(*m_ArchiveStorage) : std::vector<String>();
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (bundle != nullptr && std::find(m_Bundles.begin(), m_Bundles.end(), bundle) == m_Bundles.end())
        m_Bundles.push_back(bundle);
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Bundles.erase(std::remove(m_Bundles.begin(), m_Bundles.end(), bundle), m_Bundles.end());
}

bool AssetBundleManager::IsRegistered(const AssetBundle* bundle)
{
    CriticalSection::AutoLock lock(m_Lock);
    return std::find(m_Bundles.begin(), m_Bundles.end(), bundle) != m_Bundles.end();
}

AssetBundleManager& GetAssetBundleManager()
{
    // The deferred start-up row's manager, built here when asked for earlier.
    return *GetAssetBundleManagerInstance(true);
}
