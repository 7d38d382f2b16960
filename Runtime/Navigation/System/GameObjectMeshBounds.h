#pragma once

// The mesh a game object shows, seen by the fitting resets of the navigation
// components (whose headers must not meet the mesh's: both declare a
// RaycastHit).
struct AABB;
class GameObject;

// The local bounds of the mesh of the game object's mesh filter; false
// without a game object, a filter or a mesh.
bool GetGameObjectMeshBounds(const GameObject* gameObject, AABB& out);
