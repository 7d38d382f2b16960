#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Component;
class GameObject;
class Object;
class NavMeshData;
class NavMeshSettings;
class TerrainInterface;

// A scene's baked navigation floor as a description gives it:
//   navmesh-bake <object>... [agent-radius <r>] [agent-height <h>]
//                [agent-climb <c>] [agent-slope <degrees>] [cell-size <s>]
// The named objects (their rendered meshes and terrains, else their
// colliders) are built into one NavMeshData by the run-time builder; the
// scene gets the data and NavMeshSettings naming it.
struct ComposedNavigation
{
    bool present = false;
    std::vector<std::string> walkables;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.0f; // 0: the settings' own
};

// The navigation fields of an object: with a NavMeshAgent "agent-speed",
// "agent-radius"; with a NavMeshObstacle "obstacle-size x y z",
// "obstacle-shape" (0 capsule, 1 box) and "obstacle-carve" (0 or 1).
struct ComposedNavigationComponents
{
    std::optional<float> agentSpeed;
    std::optional<float> agentRadius;
    std::optional<std::vector<float>> obstacleSize;
    std::optional<int> obstacleShape;
    std::optional<bool> obstacleCarve;
};

bool IsNavigationStatement(const std::string& word);
// Reads the statement into the scene's navigation (null before any scene);
// false with the complaint.
bool ParseNavigationStatement(const std::vector<std::string>& words, ComposedNavigation* navigation,
                              std::string& complaint);
bool IsNavigationObjectWord(const std::string& word);
// Reads the word at `at` and its values (at is left on the last value read).
bool ParseNavigationObjectWord(const std::vector<std::string>& words, size_t& at,
                               ComposedNavigationComponents& components, std::string& error);
// Gives the object's navigation components their described fields.
void ApplyNavigationComponents(const ComposedNavigationComponents& components, GameObject& gameObject);

// A scene is written, not played: while this lives the navigation system is
// down, so that the scene's agents and obstacles join nothing (and warn of
// no floor); it comes back up when it was up before.
class ScopedNavigationSystemDown
{
public:
    ScopedNavigationSystemDown();
    ~ScopedNavigationSystemDown();
    ScopedNavigationSystemDown(const ScopedNavigationSystemDown&) = delete;
    ScopedNavigationSystemDown& operator=(const ScopedNavigationSystemDown&) = delete;

private:
    bool m_WasUp;
};

// The navigation objects of a scene being written: made by Build, added to
// the scene's file through add, destroyed with this holder.
class ComposedNavigationObjects
{
public:
    ComposedNavigationObjects() = default;
    ComposedNavigationObjects(const ComposedNavigationObjects&) = delete;
    ComposedNavigationObjects& operator=(const ComposedNavigationObjects&) = delete;
    ~ComposedNavigationObjects();

    // made holds the scene's game objects, names as the description gives
    // them. The walkables' geometry is gathered as a run-time build gathers
    // it; their terrains (which join no terrain manager while a scene is
    // written) are read through terrains, the terrain module's manager. True
    // when there is nothing to write or the objects are added.
    bool Build(const ComposedNavigation& navigation, const std::vector<GameObject*>& made,
               const std::function<void(Object*)>& add, std::string& error, TerrainInterface* terrains = nullptr);

private:
    NavMeshData* m_Data = nullptr;
    NavMeshSettings* m_Settings = nullptr;
};
