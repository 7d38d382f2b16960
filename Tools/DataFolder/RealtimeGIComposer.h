#pragma once

#include <functional>
#include <string>
#include <vector>

class GameObject;
class LightmapSettings;
class Object;

// A scene's realtime GI as a description gives it, one statement per
// surface:
//   realtime-gi <object> [face +x|-x|+y|-y|+z|-z] [output <n>] [clusters <n>]
//               [albedo r g b] [sky <visibility>]
// The surface is a face (default +y) of the object's unit cube as its
// transform places it. All surfaces of a scene form one system; those with
// an output of n x n texels get a realtime lightmap in the scene's one
// atlas. The scene gets lightmap settings with realtime lightmaps on and
// the mapping of its renderers, and its GI folder (beside the scene path:
// GI/<scene name>) the system's data files.
struct ComposedGISurface
{
    std::string object;
    int face = 2; // +x, -x, +y, -y, +z, -z
    int output = 0;
    int clusters = 4;
    float albedo[3] = {0.5f, 0.5f, 0.5f};
    float sky = 0.0f;
};

struct ComposedRealtimeGI
{
    std::vector<ComposedGISurface> surfaces;
};

bool IsRealtimeGIStatement(const std::string& word);
// Reads the statement into the scene's GI (null before any scene); false
// with the complaint.
bool ParseRealtimeGIStatement(const std::vector<std::string>& words, ComposedRealtimeGI* gi, std::string& complaint);

// The GI folder of a scene path relative to the data folder, as the player
// derives it at scene load.
std::string RealtimeGIFolderOfScene(const std::string& scenePath);

// The scene's lightmap settings (made by Build, added through add, destroyed
// with this holder after the file is written).
class ComposedRealtimeGIObjects
{
public:
    ComposedRealtimeGIObjects() = default;
    ComposedRealtimeGIObjects(const ComposedRealtimeGIObjects&) = delete;
    ComposedRealtimeGIObjects& operator=(const ComposedRealtimeGIObjects&) = delete;
    ~ComposedRealtimeGIObjects();

    // True when there is nothing to write or the data and objects are made.
    bool Build(const ComposedRealtimeGI& gi, const std::string& scenePath, const std::string& dataFolder,
               const std::vector<GameObject*>& made, const std::function<void(Object*)>& add, std::string& error);

private:
    LightmapSettings* m_Settings = nullptr;
};
