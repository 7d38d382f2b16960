/*
 * Gathers the cluster lines of a description into a ComposedCluster and later copies that into the
 * engine's managers. Parsing touches no engine object: it sets the flag or appends an input, so
 * inputs keep the order of their lines. Applying takes one manager at a time, and the casts pick
 * out the two it fills.
 */
#include "Tools/DataFolder/ClusterComposer.h"

#include <cstdlib>

#include "Runtime/Net/Cluster/ClusterInputManager.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
// The position here is the number stored as the input's type, so the order matters: "tracker"
// gives 2.
constexpr const char* kKinds[] = {"button", "axis", "tracker", "custom"};
}

bool IsClusterStatement(const std::string& word)
{
    return word == "cluster-rendering" || word == "cluster-input";
}

bool ParseClusterStatement(const std::vector<std::string>& words, ComposedCluster& cluster, std::string& complaint)
{
    if (words[0] == "cluster-rendering")
    {
        cluster.rendering = true;
        return true;
    }
    ComposedClusterInput input;
    int kind = -1;
    for (int i = 0; i < 4 && words.size() == 6; ++i)
        if (words[5] == kKinds[i])
            kind = i;
    char* end = nullptr;
    const long index = words.size() == 6 ? strtol(words[4].c_str(), &end, 10) : 0;
    // The kind is tested first: with a wrong word count it stays -1, so the null end is never
    // read. An index such as "12x" stops at the x and is refused.
    if (kind < 0 || end == words[4].c_str() || *end != 0)
    {
        complaint = "'cluster-input' takes a name, a device, a server (or -), an index and button, axis, tracker or "
                    "custom";
        return false;
    }
    input.name = words[1];
    input.device = words[2];
    input.server = words[3] == "-" ? "" : words[3];
    input.index = static_cast<int32_t>(index);
    input.kind = kind;
    cluster.inputs.push_back(input);
    return true;
}

void ApplyComposedCluster(const ComposedCluster& cluster, Object* manager)
{
    if (BuildSettings* build = ObjectCast<BuildSettings>(manager))
        build->hasClusterRendering = cluster.rendering;
    if (ClusterInputManager* inputs = ObjectCast<ClusterInputManager>(manager))
        for (const ComposedClusterInput& composed : cluster.inputs)
        {
            ClusterInput entry;
            entry.m_Name = composed.name.c_str();
            entry.m_DeviceName = composed.device.c_str();
            entry.m_ServerUrl = composed.server.c_str();
            entry.m_Index = composed.index;
            entry.m_Type = composed.kind;
            inputs->GetInputs().push_back(entry);
        }
}
