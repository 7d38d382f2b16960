/*
 * Turns the words of a "bundle" statement into a ComposedBundle, derives the lower-case names its
 * assets and serialized file go by, and writes finished archive bytes to disk. Problems come back
 * as text in the caller's string, which stays untouched on success.
 */
#include "Tools/Bundles/BundleComposer.h"

#include <cctype>
#include <filesystem>
#include <fstream>


void ParseBundleStatement(const std::vector<std::string>& words, std::vector<ComposedBundle>& bundles,
                          std::string& complaint)
{
    // The keyword, path and name make three words and each entry adds two, so a valid count is
    // odd: "bundle a.b props prefab Cube" has five.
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
            // The bundle is still a local here, so a bad entry leaves the caller's list unchanged,
            // even after earlier good pairs.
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
    // std::tolower is undefined for negative values, hence the cast through unsigned char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

std::string BundleAssetKey(const std::string& bundleName, const std::string& assetName, const char* extension)
{
    return "assets/" + LowerCase(bundleName) + "/" + LowerCase(assetName) + extension;
}

std::string BundleArchiveNodeName(const std::string& bundleName)
{
    return "CAB-" + LowerCase(bundleName);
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
