/*
 * Reads an object's network view words and the GUIDs of network prefabs, then applies them to the
 * built objects. Parsing checks the form of the words and stores them; the apply functions run
 * later, once the components and the prefabs' local ids exist. Names that match nothing at that
 * point are passed over without an error.
 */
#include "Tools/DataFolder/NetworkViewComposer.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

bool IsNetworkViewObjectWord(const std::string& word)
{
    return word == "network-sync" || word == "network-group" || word == "network-scene-id" || word == "network-observe";
}

// Expects a word that IsNetworkViewObjectWord accepts, since any other key would end up as the
// scene id.
bool ParseNetworkViewObjectWord(const std::vector<std::string>& words, size_t& at, ComposedNetworkView& view,
                                std::string& error)
{
    const std::string& key = words[at];
    if (at + 1 >= words.size())
    {
        error = "a value expected after '" + key + "'";
        return false;
    }
    const std::string& value = words[++at];
    // Stored unchecked, as the object's components aren't known here; ApplyComposedNetworkView
    // looks the class up.
    if (key == "network-observe")
    {
        view.observed = value;
        return true;
    }
    char* end = nullptr;
    const long number = strtol(value.c_str(), &end, 10);
    const long limit = key == "network-sync" ? 2 : key == "network-group" ? 31 : 0x7FFFFFFF;
    // The tests turn away a word without digits, trailing characters as in "5x", negatives and
    // values over the key's limit: "network-group 32" fails, 31 passes.
    if (end == value.c_str() || *end != 0 || number < 0 || number > limit)
    {
        error = "'" + key + "' takes a number from 0 to " + std::to_string(limit);
        return false;
    }
    if (key == "network-sync")
        view.stateSynchronization = static_cast<int>(number);
    else if (key == "network-group")
        view.group = static_cast<int>(number);
    else
        view.sceneId = static_cast<uint32_t>(number);
    return true;
}

void ApplyComposedNetworkView(const ComposedNetworkView& composed, GameObject& gameObject)
{
    NetworkView* view = gameObject.FindComponent<NetworkView>();
    if (view == nullptr)
        return;
    if (composed.stateSynchronization)
        view->SetStateSynchronization(*composed.stateSynchronization);
    if (composed.group)
        view->SetGroup(static_cast<unsigned>(*composed.group));
    if (composed.sceneId)
        view->SetViewID(NetworkViewID::Scene(*composed.sceneId));
    if (composed.observed.empty())
        return;
    // Takes the first component whose own type name equals the word. Without a match the observed
    // component stays as it was.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component->GetType() != nullptr && composed.observed == component->GetType()->className)
        {
            view->SetObserved(component);
            return;
        }
    }
}

// The object's name is filled in for "-" as well, but then the GUID stays at its default and
// listed tells the caller not to put the entry in the table.
bool ParseNetworkPrefabGUID(const std::string& word, const std::string& object, ComposedNetworkPrefab& prefab,
                            bool& listed, std::string& error)
{
    listed = word != "-";
    prefab.object = object;
    if (!listed)
        return true;
    if (word.size() != 32 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    {
        error = "a network prefab's GUID is 32 hexadecimal digits or '-'";
        return false;
    }
    // Eight digits go into each word, from the left: a GUID starting with "0000001f" gives guid[0]
    // = 31. The length and digit check above is what lets strtoul run without an error test.
    for (int i = 0; i < 4; ++i)
        prefab.guid[i] = static_cast<uint32_t>(strtoul(word.substr(size_t(i) * 8, 8).c_str(), nullptr, 16));
    return true;
}

void ApplyComposedNetworkPrefabs(const std::vector<ComposedNetworkPrefab>& prefabs,
                                 const std::map<std::string, int64_t>& localIDs, Object* manager,
                                 SerializedFileWriter& writer, std::vector<Object*>& made)
{
    // When the manager isn't a NetworkManager there is no table to fill, and nothing is made.
    NetworkManager* network = ObjectCast<NetworkManager>(manager);
    if (network == nullptr)
        return;
    for (const ComposedNetworkPrefab& prefab : prefabs)
    {
        const auto found = localIDs.find(prefab.object);
        // A prefab without a local id has no object to refer to, so it gets no table entry.
        if (found == localIDs.end())
            continue;
        // An unloaded stand-in, written as a reference into the prefab file.
        GameObject* standIn = Object::Produce<GameObject>();
        writer.MapInstanceID(standIn->GetInstanceID(), kNetworkPrefabFileName, found->second);
        made.push_back(standIn);
        GUID guid;
        for (int i = 0; i < 4; ++i)
            guid.data[i] = prefab.guid[i];
        network->AddPrefab(guid, standIn);
    }
}
