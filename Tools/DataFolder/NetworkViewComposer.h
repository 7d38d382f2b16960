#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GameObject;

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
