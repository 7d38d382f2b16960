#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class GameObject;
class Object;
class SerializedFileWriter;

// The fields of an object's NetworkView as a description gives them:
//   network-sync <0|1|2>        its state synchronisation (off, reliable
//                               delta compressed, unreliable)
//   network-group <0..31>       its group
//   network-scene-id <n>        its scene view id (level prefix 0)
//   network-observe <class>     the object's first component of the class
//                               as the observed one (the Transform when absent)
struct ComposedNetworkView
{
    std::optional<int> stateSynchronization;
    std::optional<int> group;
    std::optional<uint32_t> sceneId;
    std::string observed;
};

bool IsNetworkViewObjectWord(const std::string& word);
// Reads the word at `at` and its value (at is left on the value); false
// with the complaint.
bool ParseNetworkViewObjectWord(const std::vector<std::string>& words, size_t& at, ComposedNetworkView& view,
                                std::string& error);
// Gives the object's NetworkView its described fields.
void ApplyComposedNetworkView(const ComposedNetworkView& view, GameObject& gameObject);

// Network prefabs: "network-prefab <guid> <name> <object words>" describes an
// object of the network prefab file, written beside the scenes. A GUID of 32
// hexadecimal digits lists the object in the network manager's prefab table
// (what a peer's instantiate names); "-" adds an object without an entry (a
// part under a prefab's root).
inline constexpr const char* kNetworkPrefabFileName = "networkprefabs.assets";

struct ComposedNetworkPrefab
{
    std::string object;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// Reads the GUID word of a "network-prefab" statement: true with the entry
// filled, or with listed false for "-"; false with the complaint.
bool ParseNetworkPrefabGUID(const std::string& word, const std::string& object, ComposedNetworkPrefab& prefab,
                            bool& listed, std::string& error);
// Lists the written prefab roots (local ids in the prefab file by object
// name) in the network manager's table; references are written into the
// prefab file, their stand-ins appended to `made`.
void ApplyComposedNetworkPrefabs(const std::vector<ComposedNetworkPrefab>& prefabs,
                                 const std::map<std::string, int64_t>& localIDs, Object* manager,
                                 SerializedFileWriter& writer, std::vector<Object*>& made);
