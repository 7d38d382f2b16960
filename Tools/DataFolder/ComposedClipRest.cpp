#include "Tools/DataFolder/ComposedClipRest.h"

#include <algorithm>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"

namespace DataFolderComposing
{
namespace
{
constexpr float kRadians = 3.14159265358979323846f / 180.0f;

const ComposedObject* FindNamed(const ComposedScene& scene, const std::string& name)
{
    const auto found = std::find_if(scene.objects.begin(), scene.objects.end(),
                                    [&](const ComposedObject& object) { return object.name == name; });
    return found != scene.objects.end() ? &*found : nullptr;
}

Quaternionf DescribedRotation(const ComposedObject& object)
{
    const float* d = object.rotationDegrees;
    return EulerToQuaternion(Vector3f(d[0] * kRadians, d[1] * kRadians, d[2] * kRadians), kOrderZXY);
}
} // namespace

const ComposedObject* FindComposedObjectAtPath(const ComposedScene& scene, const ComposedObject& root,
                                               const std::string& path)
{
    const ComposedObject* at = &root;
    for (size_t from = 0; at != nullptr && from < path.size();)
    {
        const size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        const auto child = std::find_if(scene.objects.begin(), scene.objects.end(),
                                        [&](const ComposedObject& object)
                                        { return object.parent == at->name && object.name == name; });
        at = child != scene.objects.end() ? &*child : nullptr;
        from = slash + 1;
    }
    return at;
}

void ComposedLocalPose(const ComposedScene& scene, const ComposedObject& object, float position[3],
                       float eulerDegrees[3], float scale[3])
{
    std::copy(object.position, object.position + 3, position);
    std::copy(object.rotationDegrees, object.rotationDegrees + 3, eulerDegrees);
    std::copy(object.scale, object.scale + 3, scale);
    const ComposedObject* parent = object.parent.empty() ? nullptr : FindNamed(scene, object.parent);
    if (parent == nullptr)
        return;
    // Every object's world pose is its described one: the parent's too.
    const Quaternionf toParent = Conjugate(DescribedRotation(*parent));
    const Vector3f offset(object.position[0] - parent->position[0], object.position[1] - parent->position[1],
                          object.position[2] - parent->position[2]);
    const Vector3f local = RotateVectorByQuat(toParent, offset);
    const Vector3f euler = QuaternionToEuler(Normalize(toParent * DescribedRotation(object)), kOrderZXY);
    for (int i = 0; i < 3; ++i)
    {
        const float parentScale = parent->scale[i] != 0.0f ? parent->scale[i] : 1.0f;
        position[i] = local[i] / parentScale;
        eulerDegrees[i] = euler[i] / kRadians;
        scale[i] = object.scale[i] / parentScale;
    }
}

ClipRestValues ComposedClipRest(const ComposedScene& scene, const ComposedObject& animated)
{
    return [&scene, &animated](const std::string& path, ClipTransformFamily family, float values[3])
    {
        const ComposedObject* object = FindComposedObjectAtPath(scene, animated, path);
        if (object == nullptr)
            return false;
        float pose[3][3];
        ComposedLocalPose(scene, *object, pose[0], pose[1], pose[2]);
        const float* chosen = pose[int(family)];
        std::copy(chosen, chosen + 3, values);
        return true;
    };
}

bool FindObjectPlayingClip(const DataFolderDescription& description, const std::string& clip,
                           const ComposedScene*& scene, const ComposedObject*& object)
{
    for (const ComposedScene& candidate : description.scenes)
        for (const ComposedObject& animated : candidate.objects)
        {
            const auto controller = std::find_if(
                description.animatorControllers.begin(), description.animatorControllers.end(),
                [&](const ComposedAnimatorController& c) { return c.controller.name == animated.animatorController; });
            if (animated.animatorController.empty() || controller == description.animatorControllers.end())
                continue;
            const std::vector<std::string>& clips = controller->stateClips;
            if (std::find(clips.begin(), clips.end(), clip) != clips.end())
            {
                scene = &candidate;
                object = &animated;
                return true;
            }
        }
    return false;
}
} // namespace DataFolderComposing
