#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AssetBundle;
class Object;

// Our composer of asset bundles for tests and the sample game: the bundle's
// serialized file (its AssetBundle object and the assets' objects) and the
// archive around it, stored, in LZ4 chunks or as one LZMA stream.

// An asset: its container key and its objects, the first being the asset
// itself and all of them its preload range.
struct ComposedBundleAsset
{
    std::string key;
    std::vector<Object*> objects;
};

struct ComposedBundleFile
{
    std::string bundleName;
    std::vector<ComposedBundleAsset> assets;
    // The index of the main asset in assets, or -1.
    int mainAsset = -1;
    // A scene bundle: the keys are scene paths.
    bool scenes = false;
    uint32_t runtimeCompatibility = 1;
    // The AssetBundle object at local id 1; without it the objects start at 1 too.
    bool withBundleObject = true;
    std::vector<std::string> dependencies;
    // Objects the file does not hold that its pointers still reach, each
    // written as the local id given: references to a missing id.
    std::vector<std::pair<Object*, int64_t>> missingObjects;
};

// The serialized file: the AssetBundle object at local id 1, then every
// asset's objects (each once) from local id 2 on, in the order given.
std::vector<uint8_t> ComposeAssetBundleFile(const ComposedBundleFile& bundle);
// The AssetBundle object of the file: its container of the assets' keys, the
// preload table and the names; the caller writes and then destroys it.
AssetBundle* MakeAssetBundleObject(const ComposedBundleFile& bundle);

enum class ComposedBundleCompression
{
    kStored,
    kLz4Chunked,
    kLzmaStreamed,
};

struct ComposedArchiveNode
{
    std::string name;
    uint32_t flags = 4; // a serialized file
    std::vector<uint8_t> bytes;
};

// A current-format archive of the nodes, their bytes one after another; the
// blocks as stored go to storedBlocks when given.
std::vector<uint8_t> ComposeBundleArchive(const std::vector<ComposedArchiveNode>& nodes,
                                          ComposedBundleCompression compression, uint32_t chunkSize = 131072,
                                          std::vector<std::vector<uint8_t>>* storedBlocks = nullptr);

// A bundle of a composed data folder ("bundle <path> <name> prefab <Name>
// material <Name> ..."): each prefab a scene object with everything under it
// under "assets/<name>/<prefab>.prefab", each material a described one under
// "assets/<name>/<material>.mat", in one LZ4-chunked archive at the path
// inside the data folder (the data-folder composer writes it).
struct ComposedBundle
{
    std::string path;
    std::string name;
    std::vector<std::string> prefabs;
    std::vector<std::string> materials;
    // A scene bundle (SceneBundleComposer.h): the composed scene written as
    // "level<sceneLevel>", carried under scenePath; -1 for an asset bundle.
    int sceneLevel = -1;
    std::string scenePath;
};

// Reads a "bundle" statement; the complaint says what is wrong.
void ParseBundleStatement(const std::vector<std::string>& words, std::vector<ComposedBundle>& bundles,
                          std::string& complaint);
// The container key of a bundle's asset, "assets/<bundle>/<asset><extension>"
// in lower case, and the name of a bundle's one serialized file, "CAB-<bundle>".
std::string BundleAssetKey(const std::string& bundleName, const std::string& assetName, const char* extension);
std::string BundleArchiveNodeName(const std::string& bundleName);
// Writes the archive's bytes to the path, making its folders.
bool WriteBundleArchiveFile(const std::string& path, const std::vector<uint8_t>& archive, std::string& error);
