#pragma once

#include <string>
#include <vector>

#include "Tools/Bundles/BundleComposer.h"

// Scene bundles of a composed data folder:
//   scene-bundle <path> <name> <scene path>
// carries the scene described last (its objects as the "scene" statement
// before gave them) in an LZ4-chunked bundle at the path inside the data
// folder, under the scene path the bundle registers. The scene is composed
// as a build scene too; its level file is what the bundle stores, beside
// the bundle's AssetBundle object in "BuildPlayer-<short name>.sharedAssets".
// Scenes with a resource file of their own (sounds, movies) are refused.

// Reads a "scene-bundle" statement; lastScene is the index of the scene
// described last, -1 when there is none. The complaint says what is wrong.
void ParseSceneBundleStatement(const std::vector<std::string>& words, int lastScene,
                               std::vector<ComposedBundle>& bundles, std::string& complaint);

// Writes the bundle of a scene already written as "level<n>" into the folder.
bool WriteSceneBundle(const ComposedBundle& bundle, const std::string& folder, std::string& error);
