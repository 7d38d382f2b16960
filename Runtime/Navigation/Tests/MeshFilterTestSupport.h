#pragma once

// A mesh for a game object, kept apart from the navigation headers (both
// declare a RaycastHit).
struct AABB;
class GameObject;
class Object;

// Adds a mesh filter showing a new mesh of these local bounds; the caller
// destroys the returned mesh.
Object* ShowMeshOfBounds(GameObject& gameObject, const AABB& bounds);
