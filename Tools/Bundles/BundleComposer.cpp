#include "Tools/Bundles/BundleComposer.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Tools/DataFolder/SceneBundleComposer.h"

void ParseBundleStatement(const std::vector<std::string>& words, std::vector<ComposedBundle>& bundles,
                          std::string& complaint)
{
    if (words.size() < 3 || words.size() % 2 != 1)
    {
        complaint = "'bundle' takes a path, a name and pairs of 'prefab' or 'material' and a name";
        return;
    }
    ComposedBundle bundle;
    bundle.path = words[1];
    bundle.name = words[2];
    for (size_t at = 3; at + 1 < words.size(); at += 2)
    {
        if (words[at] == "prefab")
            bundle.prefabs.push_back(words[at + 1]);
        else if (words[at] == "material")
            bundle.materials.push_back(words[at + 1]);
        else
        {
            complaint = "'bundle' holds only 'prefab' and 'material' entries, not '" + words[at] + "'";
            return;
        }
    }
    bundles.push_back(bundle);
}

namespace
{
std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

bool WriteComposedBundles(const std::vector<ComposedBundle>& bundles, const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    for (const ComposedBundle& bundle : bundles)
    {
        if (bundle.sceneLevel >= 0)
        {
            if (!WriteSceneBundle(bundle, folder, error))
                return false;
            continue;
        }
        ComposedBundleFile file;
        file.bundleName = bundle.name;
        std::vector<Object*> made;
        const std::string keyFolder = "assets/" + LowerCase(bundle.name) + "/";
        for (const std::string& name : bundle.prefabs)
        {
            const char* classes[] = {"Transform", nullptr};
            GameObject* prefab = CreateGameObjectFromList(name.c_str(), true, 0, classes);
            made.push_back(prefab);
            made.push_back(prefab->GetTransform());
            file.assets.push_back({keyFolder + LowerCase(name) + ".prefab", {prefab, prefab->GetTransform()}});
        }
        for (const std::string& name : bundle.materials)
        {
            Material* material = Object::Produce<Material>();
            material->SetName(name.c_str());
            made.push_back(material);
            file.assets.push_back({keyFolder + LowerCase(name) + ".mat", {material}});
        }
        file.mainAsset = file.assets.empty() ? -1 : 0;
        const std::vector<uint8_t> archive =
            ComposeBundleArchive({{"CAB-" + LowerCase(bundle.name), 4, ComposeAssetBundleFile(file)}},
                                 ComposedBundleCompression::kLz4Chunked);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectInstance(*it);
        if (!WriteBundleArchiveFile((fs::path(folder) / bundle.path).string(), archive, error))
            return false;
    }
    return true;
}

bool WriteBundleArchiveFile(const std::string& path, const std::vector<uint8_t>& archive, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::create_directories(fs::path(path).parent_path(), failure);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
