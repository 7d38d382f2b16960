#pragma once

#include <string>
#include <vector>

#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Tests/ComposedFolderSupport.h"

// Composes the folder from the description and loads its first scene file
// completely, as a scene load reads its file: every object, in a
// preallocated range of ids, so that none belongs to the file afterwards.
// The scene's game objects and its assets are appended to the lists (the
// caller destroys them); the active ones are activated and the cameras
// registered. The complaint of the composer or the load (empty on success).
inline std::string LoadComposedScene(const std::string& description, const std::string& folder,
                                     std::vector<GameObject*>& gameObjects, std::vector<Object*>& assets)
{
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    if (!complaint.empty())
        return complaint;
    const String level((folder + "/level0").c_str());
    DynamicArray<int64_t> pathIDs(kMemTempAlloc);
    DynamicArray<int32_t> instanceIDs(kMemTempAlloc);
    LoadProgress progress;
    ObjectLoader& loader = GetObjectLoader();
    if (loader.LoadFileCompletely(level, pathIDs, instanceIDs, -1, true, progress) != 0)
        return "the scene file did not load";
    loader.IntegratePendingObjects();
    const size_t firstObject = gameObjects.size();
    for (int32_t id : instanceIDs)
    {
        Object* object = Object::FindByInstanceID(id);
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
            gameObjects.push_back(gameObject);
        else if (object != nullptr && ObjectCast<Component>(object) == nullptr)
            assets.push_back(object);
    }
    for (size_t i = firstObject; i < gameObjects.size(); ++i)
        if (gameObjects[i]->IsSelfActive() && !gameObjects[i]->IsActiveInHierarchy())
            gameObjects[i]->Activate();
    GetCameraRegistry()->ProcessPendingCameras();
    return std::string();
}
