/*
 * Reads the navigation words of a scene description and turns them into navigation objects and
 * component fields. ParseNavigationStatement fills a ComposedNavigation, which
 * ComposedNavigationObjects::Build later bakes into mesh data and settings;
 * ParseNavigationObjectWord fills the optional fields that ApplyNavigationComponents copies onto a
 * finished object. The parsers walk a word list with a shared index: it enters on a key and leaves
 * on that key's last value, so the calling loop steps on to the next key. Failures come back as
 * false with a message. The holder owns what Build makes, so it has to outlive the writing of the
 * scene.
 */
#include "Tools/DataFolder/NavigationComposer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Tools/DataFolder/DescriptionRanges.h"

namespace
{
// True when the whole word is a number: "1.5" passes, "1.5x" stops at the x and fails. The empty
// word needs its own test, because strtof leaves end on the terminator there too. out is written
// even on failure.
bool ReadValue(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end != nullptr && *end == '\0';
}

// Reads count numbers after the key at `at`. With "obstacle-size 1 2 3" and at on the key, at ends
// on the "3". On failure at stays where reading stopped and the earlier values are already in out,
// so callers give up on false.
bool ReadValues(const std::vector<std::string>& words, size_t& at, float* out, int count, std::string& error)
{
    const std::string key = words[at];
    for (int i = 0; i < count; ++i)
    {
        if (++at >= words.size() || !ReadValue(words[at], out[i]))
        {
            error = "'" + key + "' takes " + std::to_string(count) + (count == 1 ? " number" : " numbers");
            return false;
        }
        // strtof also accepts words such as "inf" and "nan", which would otherwise pass as
        // numbers.
        if (!std::isfinite(out[i]))
        {
            error = "not a finite number: '" + words[at] + "'";
            return false;
        }
    }
    return true;
}

// Reads count numbers, each held to the range.
bool ReadValuesWithin(const std::vector<std::string>& words, size_t& at, float* out, int count,
                      const DescriptionRanges::ValueRange& range, std::string& error)
{
    // Taken before at moves on to the values, so that the range complaint names the key and not a
    // number.
    const std::string key = words[at];
    if (!ReadValues(words, at, out, count, error))
        return false;
    // The range is checked after the reading, so a missing or malformed number is reported ahead
    // of one out of range.
    for (int i = 0; i < count; ++i)
        if (!DescriptionRanges::IsWithin(out[i], range))
        {
            error = DescriptionRanges::RangeComplaint(key, range);
            return false;
        }
    return true;
}

// The bake covers the walkables generously: everything within 500 units.
const AABB kBakeBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(500.0f, 500.0f, 500.0f));
} // namespace

bool IsNavigationStatement(const std::string& word)
{
    return word == "navmesh-bake";
}

bool ParseNavigationStatement(const std::vector<std::string>& words, ComposedNavigation* navigation,
                              std::string& complaint)
{
    if (navigation == nullptr)
    {
        complaint = "a navigation bake before any scene";
        return false;
    }
    // A scene holds one bake; present is set by the first statement that parses in full.
    if (navigation->present)
    {
        complaint = "a second 'navmesh-bake' in the scene";
        return false;
    }
    // Parsed into a local and copied at the end, so a statement that fails leaves the scene's
    // navigation untouched.
    ComposedNavigation read;
    read.present = true;
    // Settings and object names may be mixed: "navmesh-bake Floor agent-radius 0.3 Ramp" gives the
    // walkables Floor and Ramp and a radius of 0.3. words[0] is the statement word itself.
    for (size_t at = 1; at < words.size(); ++at)
    {
        // The bake's agent is never thinner or lower than nothing, and it
        // walks slopes of at most 60 degrees.
        namespace R = DescriptionRanges;
        // Each row ties a word to the field of `read` it fills and the range it must keep.
        // cell-size has to be positive, which keeps 0 free to mean that none was given.
        const struct
        {
            const char* word;
            float* setting;
            R::ValueRange range;
        } kSettings[] = {{"agent-radius", &read.agentRadius, R::Positive()},
                         {"agent-height", &read.agentHeight, R::Positive()},
                         {"agent-climb", &read.agentClimb, R::NotNegative()},
                         {"agent-slope", &read.agentSlope, R::Within(nullptr, 0, 60)},
                         {"cell-size", &read.cellSize, R::Positive()}};
        const auto* setting = std::find_if(std::begin(kSettings), std::end(kSettings),
                                           [&](const auto& row) { return words[at] == row.word; });
        // A word that is no setting is taken as an object's name, so a misspelt setting surfaces
        // later, in Build, as an object that can't be found. An object named like a setting can't
        // be listed.
        if (setting == std::end(kSettings))
            read.walkables.push_back(words[at]);
        else if (!ReadValuesWithin(words, at, setting->setting, 1, setting->range, complaint))
            return false;
    }
    if (read.walkables.empty())
    {
        complaint = "'navmesh-bake' names no walkable object";
        return false;
    }
    *navigation = read;
    return true;
}

bool IsNavigationObjectWord(const std::string& word)
{
    return word == "agent-speed" || word == "agent-radius" || word == "obstacle-size" || word == "obstacle-shape" ||
           word == "obstacle-carve";
}

// Expects a word that IsNavigationObjectWord accepts: the last branches take whatever is left to
// be obstacle-carve.
bool ParseNavigationObjectWord(const std::vector<std::string>& words, size_t& at,
                               ComposedNavigationComponents& components, std::string& error)
{
    namespace R = DescriptionRanges;
    const std::string key = words[at];
    if (key == "obstacle-size")
    {
        // Read into a local first, so obstacleSize is set with three good values or not at all.
        // ApplyNavigationComponents relies on the three when it indexes them.
        std::vector<float> size(3);
        if (!ReadValuesWithin(words, at, size.data(), 3, R::NotNegative(), error))
            return false;
        components.obstacleSize = size;
        return true;
    }
    // Shape and carve share the last range, whole numbers from 0 to 1, so the conversions to int
    // and bool below lose nothing.
    const R::ValueRange range = key == "agent-speed"    ? R::NotNegative()
                                : key == "agent-radius" ? R::Positive()
                                                        : R::WholeWithin(nullptr, 0, 1);
    float value = 0.0f;
    if (!ReadValuesWithin(words, at, &value, 1, range, error))
        return false;
    if (key == "agent-speed")
        components.agentSpeed = value;
    else if (key == "agent-radius")
        components.agentRadius = value;
    else if (key == "obstacle-shape")
        components.obstacleShape = int(value);
    else
        components.obstacleCarve = value != 0.0f;
    return true;
}

// Fields the description left out keep the component's own value. Fields for a component the
// object lacks are passed over without a complaint.
void ApplyNavigationComponents(const ComposedNavigationComponents& components, GameObject& gameObject)
{
    if (NavMeshAgent* agent = gameObject.FindComponent<NavMeshAgent>())
    {
        if (components.agentSpeed)
            agent->SetSpeed(*components.agentSpeed);
        if (components.agentRadius)
            agent->SetRadius(*components.agentRadius);
    }
    if (NavMeshObstacle* obstacle = gameObject.FindComponent<NavMeshObstacle>())
    {
        if (components.obstacleShape)
            obstacle->SetShape(*components.obstacleShape);
        if (components.obstacleSize)
        {
            const std::vector<float>& s = *components.obstacleSize;
            obstacle->SetSize(Vector3f(s[0], s[1], s[2]));
        }
        if (components.obstacleCarve)
            obstacle->SetCarving(*components.obstacleCarve);
    }
}

// The state is recorded in the initializer, before the body takes the system down. A nested scope
// therefore sees it down and leaves it down, and the outer scope brings it back.
ScopedNavigationSystemDown::ScopedNavigationSystemDown() : m_WasUp(GetNavigationSystem() != nullptr)
{
    CleanupNavigationModule();
}

ScopedNavigationSystemDown::~ScopedNavigationSystemDown()
{
    if (m_WasUp)
        InitializeNavigationModule();
}

// The settings go first because they refer to the data. Either pointer may be null: Build can
// return early, or fail after making the data alone.
ComposedNavigationObjects::~ComposedNavigationObjects()
{
    if (m_Settings != nullptr)
        DestroyObjectInstance(m_Settings);
    if (m_Data != nullptr)
        DestroyObjectInstance(m_Data);
}

bool ComposedNavigationObjects::Build(const ComposedNavigation& navigation, const std::vector<GameObject*>& made,
                                      const std::function<void(Object*)>& add, std::string& error,
                                      TerrainInterface* terrains)
{
    // No bake in the description counts as success, with nothing made or added.
    if (!navigation.present)
        return true;
    std::vector<NavMeshBuildSource> sources;
    for (const std::string& name : navigation.walkables)
    {
        GameObject* found = nullptr;
        // The search runs through to the end, so of several objects with one name the last is
        // used.
        for (GameObject* gameObject : made)
            if (name == gameObject->GetName())
                found = gameObject;
        if (found == nullptr || found->GetTransform() == nullptr)
        {
            error = "'navmesh-bake': no object '" + name + "' to walk on";
            return false;
        }
        // The object's own geometry, gathered as a build at run time gathers
        // it: its rendered meshes, else its colliders, and its terrain.
        DynamicArray<NavMeshBuildSource> collected(kMemAI);
        // Renderers are tried first, and colliders only when those gave no source, so an object
        // with both isn't baked twice. collected is new for each walkable, which lets the empty
        // test below speak for this object alone.
        for (const int32_t geometry : {int32_t(kRendererGeometry), int32_t(kColliderGeometry)})
        {
            if (RuntimeNavMeshBuilder::CollectSources(-1, kBakeBounds, found->GetTransform(), false, geometry, 0,
                                                      nullptr, 0, collected) &&
                !collected.Empty())
                break;
        }
        // A terrain comes on top of any meshes found. Without a terrain interface it is skipped,
        // so an object with nothing but a terrain then ends in the error below.
        if (const Terrain* terrain = found->FindComponent<Terrain>();
            terrain != nullptr && terrain->GetTerrainData() != nullptr && terrains != nullptr)
        {
            NavMeshBuildSource source;
            // The terrain contributes its position alone, with no rotation or scale. Its data is
            // named by instance ID, not by pointer.
            source.transform.SetTranslate(terrain->GetPosition());
            source.shape = kShapeTerrain;
            source.sourceObjectID = terrain->GetTerrainData()->GetInstanceID();
            source.componentID = terrain->GetInstanceID();
            collected.PushBack(source);
        }
        if (collected.Empty())
        {
            error = "'navmesh-bake': '" + name + "' has no mesh, collider or terrain to walk on";
            return false;
        }
        sources.insert(sources.end(), collected.begin(), collected.end());
    }
    NavMeshBuildSettings settings;
    settings.agentRadius = navigation.agentRadius;
    settings.agentHeight = navigation.agentHeight;
    settings.agentClimb = navigation.agentClimb;
    settings.agentSlope = navigation.agentSlope;
    // With no cell size given, both fields stay as NavMeshBuildSettings sets them up. A cell-size
    // of 0.1 turns the manual size on and sets it to 0.1.
    if (navigation.cellSize > 0.0f)
    {
        settings.manualCellSize = true;
        settings.cellSize = navigation.cellSize;
    }
    // Stored in the member before the bake, so the destructor frees the data when the bake fails.
    m_Data = Object::Produce<NavMeshData>();
    m_Data->SetName("NavMesh");
    // Terrain sources are triangulated through the terrain module.
    ScopedSeamInstall<TerrainInterface, ModuleInterfaceSeam> terrainsForBake(TerrainSeam(), terrains);
    // A bake that succeeds without producing a tile is treated as a failure too. Nothing has been
    // passed to add yet, so a failed bake puts no object into the scene's file.
    if (!RuntimeNavMeshBuilder::UpdateNavMeshData(*m_Data, settings, sources.data(), int32_t(sources.size()),
                                                  kBakeBounds) ||
        m_Data->GetNavMeshTiles().empty())
    {
        error = "'navmesh-bake': the walkables gave no navigation tiles";
        return false;
    }
    m_Settings = Object::Produce<NavMeshSettings>();
    m_Settings->SetNavMeshData(m_Data);
    add(m_Data);
    add(m_Settings);
    return true;
}
