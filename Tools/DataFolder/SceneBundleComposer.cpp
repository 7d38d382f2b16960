/*
 * Records which composed scene a bundle carries and later packs that scene into an archive.
 * Parsing keeps just the scene's index, from which writing derives the file name "level<n>", so
 * the level file must be complete on disk before WriteSceneBundle runs.
 */
#include "Tools/DataFolder/SceneBundleComposer.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Bundles/AssetBundleManager.h"

namespace fs = std::filesystem;

void ParseSceneBundleStatement(const std::vector<std::string>& words, int lastScene,
                               std::vector<ComposedBundle>& bundles, std::string& complaint)
{
    if (words.size() != 4)
        complaint = "'scene-bundle' takes a path, a name and the scene path it registers";
    else if (lastScene < 0)
        complaint = "'scene-bundle' carries the scene described before it, and there is none";
    else
    {
        ComposedBundle bundle;
        bundle.path = words[1];
        bundle.name = words[2];
        bundle.scenePath = words[3];
        bundle.sceneLevel = lastScene;
        bundles.push_back(bundle);
    }
}

bool WriteSceneBundle(const ComposedBundle& bundle, const std::string& folder, std::string& error)
{
    const fs::path level = fs::path(folder) / ("level" + std::to_string(bundle.sceneLevel));
    // For scene 2 this looks for "level2.resource" and refuses before anything is read or written.
    if (fs::exists(level.string() + ".resource"))
    {
        error = "scene-bundle '" + bundle.name + "': the scene has a resource file, which a bundle does not carry";
        return false;
    }
    std::ifstream in(level, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that did not open gives no bytes and is reported by the empty check
    // below.
    std::vector<uint8_t> scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        scene.clear();
    if (scene.empty())
    {
        error = "scene-bundle '" + bundle.name + "': cannot read " + level.string();
        return false;
    }
    // The scene's shared assets hold the AssetBundle object, whose only
    // container key is the scene path; the loader finds the scene beside them.
    ComposedBundleFile file;
    file.bundleName = bundle.name;
    file.scenes = true;
    file.assets.push_back({bundle.scenePath, {}});
    // Both archive entries are built from this one name, the assets differing only by their
    // suffix.
    const std::string node = std::string("BuildPlayer-") + GetSceneShortName(String(bundle.scenePath.c_str())).CStr();
    const std::vector<uint8_t> archive =
        ComposeBundleArchive({{node + ".sharedAssets", 4, ComposeAssetBundleFile(file)}, {node, 4, std::move(scene)}},
                             ComposedBundleCompression::kLz4Chunked);
    return WriteBundleArchiveFile((fs::path(folder) / bundle.path).string(), archive, error);
}
