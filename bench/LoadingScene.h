#pragma once

#include <cstddef>

// What the loading benchmark's files share about the scene they load.
namespace Bench
{
// The case of the whole-file load of the scene of game objects with
// transforms; its peers in other files are registered under the same case.
constexpr const char* kSceneLoadCase = "load: serialized file, 100,000 objects";
// Objects of the scene file (game objects and transforms), and records of
// the peers' form of it.
constexpr size_t kSceneObjectCount = 100000;
} // namespace Bench
