#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// Cluster rendering as a description gives it:
//   cluster-rendering                                   the build setting hasClusterRendering
//   cluster-input <name> <device> <server|-> <index> <button|axis|tracker|custom>
// each input an entry of the ClusterInputManager, in order ("-": no server).
struct ComposedClusterInput
{
    std::string name, device, server;
    int32_t index = 0;
    int32_t kind = 0;
};

struct ComposedCluster
{
    bool rendering = false;
    std::vector<ComposedClusterInput> inputs;
};

bool IsClusterStatement(const std::string& word);
// False with the complaint.
bool ParseClusterStatement(const std::vector<std::string>& words, ComposedCluster& cluster, std::string& complaint);
// Fills the build settings' flag and the cluster input manager's entries;
// other managers are left alone.
void ApplyComposedCluster(const ComposedCluster& cluster, Object* manager);
