#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

// The game's resources, what scripts load by name (Resources.Load):
// "resources [prefab <object>] [material <material>] [clip <clip>] ..."
// lists described objects of the scenes (each with everything under it),
// materials and animation or audio clips. They are written into the
// resources file beside the scenes, and the resource manager lists each
// under its name in lower case.
inline constexpr const char* kResourcesFileName = "resources.assets";

struct ComposedResource
{
    enum Kind
    {
        kPrefab,
        kMaterial,
        kClip
    };
    Kind kind = kPrefab;
    std::string name;
    // The description line that listed it, for messages.
    int line = 0;
};

// Reads a "resources" statement of that line into the list; the complaint
// says what is wrong.
void ParseResourcesStatement(const std::vector<std::string>& words, int line, std::vector<ComposedResource>& resources,
                             std::string& complaint);

// One written resource: its key, its object's local id in the resources
// file and the local ids of the objects it needs there.
struct ComposedResourceEntry
{
    std::string key;
    int64_t localID = 0;
    std::vector<int64_t> dependencies;
};

// Lists the written resources in the resource manager: references into the
// resources file, their stand-ins appended to `made`.
void ApplyComposedResources(const std::vector<ComposedResourceEntry>& entries, Object* manager,
                            SerializedFileWriter& writer, std::vector<Object*>& made);
