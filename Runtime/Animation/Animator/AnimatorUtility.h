#pragma once

#include <cstddef>

class GameObject;

// Scripts' switch of a character between a transform per bone and a pose
// that lives only in its Animator. Both do nothing unless the game object
// has an Animator with a valid avatar whose constant holds a skeleton;
// optimising needs the hierarchy, deoptimising needs it gone.
namespace AnimatorUtility
{
// Removes the bone transforms except the exposed ones (paths of which only
// the last name counts), those whose game object carries other components
// and their ancestors; skinned meshes drop their bones and sit where their
// root bone was.
void OptimizeTransformHierarchy(GameObject& gameObject, const char* const* exposedPaths, size_t count);
// Rebuilds a transform per skeleton node (reusing any with its name) in the
// avatar's default pose, and gives the skinned meshes their bones back.
void DeoptimizeTransformHierarchy(GameObject& gameObject);
} // namespace AnimatorUtility
