/*
 * Turns an occlusion-data statement into baked visibility bytes and the two scene objects that
 * carry them. ParseOcclusionStatement fills a ComposedOcclusion; ComposedOcclusionObjects::Build
 * finds the named renderers, describes either a wall with two cells or a row of cells, and has the
 * description written to bytes. The order of the static objects runs through everything: a
 * renderer's place in that list is its id in the data and its index in the settings. The holder
 * owns both objects and must live until the file is written.
 */
#include "Tools/DataFolder/OcclusionComposer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Digits only, so signs and spaces fail. The six digit cap keeps stoul from overflowing or
// throwing, and is enough for the largest limit used, 65536. out may hold a value over the limit
// when the result is false.
bool ReadCount(const std::string& word, uint32_t limit, uint32_t& out)
{
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<uint32_t>(std::stoul(word));
    return out <= limit;
}

// A scene's identity in the data: the path's bytes folded into four words.
GUID SceneIdentity(const std::string& path)
{
    GUID id;
    // The hash isn't reset between words, so each word continues from the one before. The same
    // path gives the same identity every time.
    uint32_t hash = 2166136261u;
    for (int word = 0; word < 4; ++word)
    {
        // The cast to an unsigned byte keeps the result the same where char is signed. The
        // multiplication is meant to wrap.
        for (char c : path)
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        id.data[word] = hash ^ static_cast<uint32_t>(word + 1);
    }
    return id;
}
// The whole word has to be one finite number; "inf" and "2m" both fail.
bool ReadFloat(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(out);
}

// Two cells either side of the wall's plane, 200 units each way, joined by
// the opening's portal pair when there is one; each renderer's world box
// in the cell its centre lies in.
VisibilityDataDescription DescribeWall(const ComposedOcclusion& o, const std::vector<Renderer*>& renderers)
{
    VisibilityDataDescription d;
    const int axis = o.wallAxis;
    float world[6];
    // The box is centred on the wall along its axis and on 0 along the others. A wall on x at 10
    // gives x from -190 to 210, and y and z from -200 to 200.
    for (int k = 0; k < 3; ++k)
        world[k] = (k == axis ? o.wallPlane : 0.0f) - 200.0f, world[k + 3] = (k == axis ? o.wallPlane : 0.0f) + 200.0f;
    std::copy(world, world + 6, d.worldBounds);
    d.tileTree.codes = {3};
    d.tileTree.splits = {0.0f};
    d.nodeTiles = {0};
    VisibilityTileDescription tile;
    std::copy(world, world + 6, tile.bounds);
    // The tree splits once, on the wall's axis at its plane. Its leaf entries 0 and 1 are cell
    // indices, so they depend on tile.cells being {low, high} in that order.
    tile.cellTree.codes = {static_cast<uint8_t>(axis), 3, 3};
    tile.cellTree.splits = {o.wallPlane};
    tile.cellTree.leafEntries = {0, 1};
    tile.cellTree.leafWidth = 2;
    VisibilityCellDescription low, high;
    std::copy(world, world + 6, low.bounds);
    std::copy(world, world + 6, high.bounds);
    // The bounds hold three minimums, then three maximums. Low ends and high begins at the plane,
    // so the two cells share that face without overlapping.
    low.bounds[axis + 3] = o.wallPlane;
    high.bounds[axis] = o.wallPlane;
    d.cellGroupCount = 2;
    low.cellGroups = {0};
    high.cellGroups = {1};
    // r is recorded as the object's id and must match the renderer's index in m_StaticRenderers. A
    // box centred exactly on the plane goes into the high cell, and a box that crosses the plane
    // is still listed in one cell only.
    for (uint32_t r = 0; r < renderers.size(); ++r)
    {
        const AABB box = renderers[r]->GetWorldAABB();
        const Vector3f min = box.GetMin(), max = box.GetMax(), centre = box.m_Center;
        const float bounds[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
        d.objectBounds.insert(d.objectBounds.end(), bounds, bounds + 6);
        d.staticObjectIds.push_back(r);
        (centre[axis] < o.wallPlane ? low : high).objects.push_back(r);
    }
    // Without an opening neither cell gets a portal, so nothing joins them.
    if (o.opening)
    {
        VisibilityPortalDescription forward;
        forward.targetCell = 1;
        // The portal lies on low's maximum face and, seen from the other side, on high's minimum
        // face. For a wall on z (axis 2) the faces are 5 and 4. Both portals share the plane and
        // the rectangle.
        forward.face = uint32_t(axis * 2 + 1);
        forward.plane = o.wallPlane;
        std::copy(o.openingRect, o.openingRect + 4, forward.rectangle);
        low.portals.push_back(forward);
        VisibilityPortalDescription back = forward;
        back.targetCell = 0;
        back.face = uint32_t(axis * 2);
        high.portals.push_back(back);
    }
    tile.cells = {low, high};
    d.tiles.push_back(tile);
    return d;
}
} // namespace

bool IsOcclusionStatement(const std::string& word)
{
    return word == "occlusion-data";
}

bool ParseOcclusionStatement(const std::vector<std::string>& words, ComposedOcclusion* occlusion,
                             std::string& complaint)
{
    if (occlusion == nullptr)
    {
        complaint = "occlusion data before any scene";
        return false;
    }
    // Filled apart from the scene's own entry, which changes only once the whole statement has
    // been accepted.
    ComposedOcclusion read;
    read.present = true;
    size_t i = 1;
    // The step of 2 covers a key with one value, and longer keys add the rest themselves. In "wall
    // z 5 opening ..." wall is at 1, its branch moves i to 2 and the step to 4, where opening
    // stands. A key without a value at the end stops the loop and is caught below.
    for (; i + 1 < words.size() && words[i] != "static"; i += 2)
    {
        uint32_t value = 0;
        if (words[i] == "wall" && i + 2 < words.size() && words[i + 1].size() == 1 &&
            std::strchr("xyz", words[i + 1][0]) != nullptr && ReadFloat(words[i + 2], read.wallPlane))
        {
            read.wall = true;
            // Maps x, y and z to 0, 1 and 2, the index used for bounds and faces.
            read.wallAxis = words[i + 1][0] - 'x';
            ++i;
        }
        else if (words[i] == "opening" && i + 4 < words.size() && ReadFloat(words[i + 1], read.openingRect[0]) &&
                 ReadFloat(words[i + 2], read.openingRect[1]) && ReadFloat(words[i + 3], read.openingRect[2]) &&
                 ReadFloat(words[i + 4], read.openingRect[3]))
        {
            read.opening = true;
            i += 3;
        }
        else if (words[i] == "cells" && ReadCount(words[i + 1], 4096, value) && value > 0)
            read.cells = value;
        else if (words[i] == "gates" && ReadCount(words[i + 1], 65536, value))
            read.gates = value;
        else if (words[i] == "version" && ReadCount(words[i + 1], 65535, value))
            read.version = static_cast<uint16_t>(value);
        else
            break;
    }
    // static takes every word after it as an object's name, so it has to come last: a "cells"
    // behind it would be a name. With no words behind it the list is empty.
    if (i < words.size() && words[i] == "static")
        read.staticObjects.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    else if (i != words.size())
    {
        complaint = "'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
                    "opening <a0> <b0> <a1> <b1> and static <object>...";
        return false;
    }
    // Checked after the parsing, so a malformed second statement gets the usage message and not
    // this one.
    if (occlusion->present)
    {
        complaint = "a second 'occlusion-data' in the scene";
        return false;
    }
    *occlusion = read;
    return true;
}

// The settings refer to the data and are destroyed before it. Both pointers are null when Build
// found nothing to do or failed.
ComposedOcclusionObjects::~ComposedOcclusionObjects()
{
    if (m_Settings != nullptr)
        DestroyObjectInstance(m_Settings);
    if (m_Data != nullptr)
        DestroyObjectInstance(m_Data);
}

bool ComposedOcclusionObjects::Build(const ComposedOcclusion& occlusion, const std::string& scenePath,
                                     const std::vector<GameObject*>& made, const std::function<void(Object*)>& add,
                                     std::string& error)
{
    if (!occlusion.present)
        return true;
    std::vector<Renderer*> renderers;
    for (const std::string& name : occlusion.staticObjects)
    {
        Renderer* renderer = nullptr;
        // Of several objects with the same name, the last one counts.
        for (GameObject* gameObject : made)
            if (name == gameObject->GetName())
                renderer = ObjectCast<Renderer>(gameObject->FindComponentOfType(TypeOf<Renderer>()));
        if (renderer == nullptr)
        {
            error = "occlusion data: no renderer on '" + name + "'";
            return false;
        }
        renderers.push_back(renderer);
    }
    // With a wall, the cells and gates values go unused; without one, the opening does. The
    // version is set afterwards, so it applies to both forms.
    VisibilityDataDescription description =
        occlusion.wall ? DescribeWall(occlusion, renderers)
                       : DescribeCellRow(occlusion.cells, static_cast<uint32_t>(renderers.size()), occlusion.gates);
    description.version = occlusion.version;
    const std::vector<uint8_t> bytes = WriteVisibilityData(description);

    // Written as baked, not loaded: data the player discards is written too.
    m_Data = Object::Produce<OcclusionCullingData>();
    m_Data->SetName((scenePath + " Occlusion").c_str());
    m_Data->SetBakedBytes(bytes.data(), bytes.size());
    OcclusionScene scene;
    scene.sizeRenderers = static_cast<int32_t>(renderers.size());
    // The settings below take this same identity, so that they and the data's entry name one
    // scene.
    scene.scene = SceneIdentity(scenePath);
    m_Data->GetScenes().push_back(scene);
    add(m_Data);

    m_Settings = Object::Produce<OcclusionCullingSettings>();
    m_Settings->m_SceneGUID = scene.scene;
    m_Settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(m_Data);
    // Same order as the ids in the description; sorting or dropping an entry here would pair the
    // visibility bits with the wrong renderers.
    for (Renderer* renderer : renderers)
        m_Settings->m_StaticRenderers.push_back(PPtr<Renderer>(renderer));
    add(m_Settings);
    return true;
}
