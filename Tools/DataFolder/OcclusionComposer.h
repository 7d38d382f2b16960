#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameObject;
class Object;
class OcclusionCullingData;
class OcclusionCullingSettings;

// A scene's baked occlusion data as a description gives it:
//   occlusion-data cells <n> gates <g> [version <v>] [static <object>...]
// a row of n cells joined by portals, the first one's portal with g gates,
// and the named objects' renderers as its static objects in that order (a
// version other than 18 makes data the player discards), or
//   occlusion-data wall <x|y|z> <plane> [opening <a0> <b0> <a1> <b1>] [static ...]
// two cells either side of a wall on that plane (200 units each way), joined
// only through the opening (its minimum and maximum on the two other axes,
// in axis order), each static object in the cell its position lies in. The
// scene gets an OcclusionCullingData asset and occlusion settings that name it.
struct ComposedOcclusion
{
    bool present = false;
    uint32_t cells = 1;
    uint32_t gates = 0;
    uint16_t version = 18;
    std::vector<std::string> staticObjects;
    bool wall = false;
    int wallAxis = 2;
    float wallPlane = 0.0f;
    bool opening = false;
    float openingRect[4] = {};
};

bool IsOcclusionStatement(const std::string& word);
// Reads the statement into the scene's occlusion (null before any scene);
// false with the complaint.
bool ParseOcclusionStatement(const std::vector<std::string>& words, ComposedOcclusion* occlusion,
                             std::string& complaint);

// The occlusion objects of a scene being written: made by Build, added to the
// scene's file through add, and destroyed with this holder (after the file
// is written).
class ComposedOcclusionObjects
{
public:
    ComposedOcclusionObjects() = default;
    ComposedOcclusionObjects(const ComposedOcclusionObjects&) = delete;
    ComposedOcclusionObjects& operator=(const ComposedOcclusionObjects&) = delete;
    ~ComposedOcclusionObjects();

    // True when there is nothing to write or the objects are added.
    bool Build(const ComposedOcclusion& occlusion, const std::string& scenePath, const std::vector<GameObject*>& made,
               const std::function<void(Object*)>& add, std::string& error);

private:
    OcclusionCullingData* m_Data = nullptr;
    OcclusionCullingSettings* m_Settings = nullptr;
};
