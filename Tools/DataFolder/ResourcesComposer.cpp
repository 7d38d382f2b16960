/*
 * Reads 'resources' statements into a list of kinds and names, and later enters the written
 * objects in the resource manager. The second step knows objects only by their local ids in the
 * resources file, and gives each id one placeholder whose instance ID the manager stores.
 */
#include "Tools/DataFolder/ResourcesComposer.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

void ParseResourcesStatement(const std::vector<std::string>& words, int line, std::vector<ComposedResource>& resources,
                             std::string& complaint)
{
    // The keyword plus whole pairs makes an odd count: "resources prefab Crate" has three words.
    if (words.size() < 3 || words.size() % 2 != 1)
    {
        complaint = "'resources' takes pairs of 'prefab', 'material' or 'clip' and a name";
        return;
    }
    // Entries are gathered apart and joined to the list at the end, so a complaint leaves the list
    // unchanged.
    std::vector<ComposedResource> read;
    for (size_t at = 1; at + 1 < words.size(); at += 2)
    {
        ComposedResource resource;
        resource.name = words[at + 1];
        resource.line = line;
        if (words[at] == "prefab")
            resource.kind = ComposedResource::kPrefab;
        else if (words[at] == "material")
            resource.kind = ComposedResource::kMaterial;
        else if (words[at] == "clip")
            resource.kind = ComposedResource::kClip;
        else
        {
            complaint = "'resources' holds only 'prefab', 'material' and 'clip' entries, not '" + words[at] + "'";
            return;
        }
        // A prefab and a material may share a name; the same kind and name may not come twice,
        // within this statement or across earlier ones.
        const auto same = [&](const ComposedResource& other)
        { return other.kind == resource.kind && other.name == resource.name; };
        if (std::any_of(resources.begin(), resources.end(), same) || std::any_of(read.begin(), read.end(), same))
        {
            complaint = "'resources' lists the " + words[at] + " '" + resource.name + "' twice";
            return;
        }
        read.push_back(resource);
    }
    resources.insert(resources.end(), read.begin(), read.end());
}

void ApplyComposedResources(const std::vector<ComposedResourceEntry>& entries, Object* manager,
                            SerializedFileWriter& writer, std::vector<Object*>& made)
{
    ResourceManager* resources = ObjectCast<ResourceManager>(manager);
    if (resources == nullptr)
        return;
    // One unloaded stand-in per object of the resources file, written as a
    // reference into it.
    std::map<int64_t, int32_t> standIns;
    const auto standIn = [&](int64_t localID)
    {
        // An id seen before returns its first placeholder, so an object that is both an entry and
        // a dependency is referred to by one instance ID.
        auto [at, added] = standIns.emplace(localID, 0);
        if (added)
        {
            // A GameObject serves for materials and clips too, as only its instance ID is entered
            // in the manager.
            GameObject* object = Object::Produce<GameObject>();
            writer.MapInstanceID(object->GetInstanceID(), kResourcesFileName, localID);
            made.push_back(object);
            at->second = object->GetInstanceID();
        }
        return at->second;
    };
    for (const ComposedResourceEntry& entry : entries)
    {
        std::string key = entry.key;
        // Only ASCII letters are lowered; bytes from 0x80 up, as in UTF-8 sequences, pass
        // unchanged.
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(c < 0x80 ? std::tolower(c) : c); });
        const int32_t id = standIn(entry.localID);
        resources->AddEntry(key.c_str(), id);
        std::vector<int32_t> dependencies;
        for (int64_t dependency : entry.dependencies)
            dependencies.push_back(standIn(dependency));
        if (!dependencies.empty())
            resources->AddDependencies(id, dependencies);
    }
}
