/*
 * Works out the local pose that a described object will have, and from it the values a clip holds
 * on transform axes it has no curve for. Descriptions give world poses, so ComposedLocalPose
 * converts them against the parent, and ComposedClipRest wraps that with the path lookup as a
 * callback for whoever makes the clip. WarnOfClipRestsApart runs the same callback for two objects
 * sharing a clip, so its warnings agree with the values written. Objects are found by name
 * throughout, and the first of a name wins.
 */
#include "Tools/DataFolder/ComposedClipRest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>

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

// Whether the object's animator controller has a state playing the clip.
bool PlaysClip(const DataFolderDescription& description, const ComposedObject& object, const std::string& clip)
{
    if (object.animatorController.empty())
        return false;
    // The first controller with that name decides. Each state has its own list of clips, and one
    // mention in any of them is enough.
    for (const ComposedAnimatorController& controller : description.animatorControllers)
        if (controller.controller.name == object.animatorController)
            return std::any_of(controller.stateClips.begin(), controller.stateClips.end(),
                               [&](const std::vector<std::string>& clips)
                               { return std::find(clips.begin(), clips.end(), clip) != clips.end(); });
    return false;
}

std::string Number(float value)
{
    // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
    std::ostringstream text;
    text << value;
    return text.str();
}

Quaternionf DescribedRotation(const ComposedObject& object)
{
    // The same ZXY order and degree conversion as MakeObject uses, so rest values match the pose
    // the object is written with.
    const float* d = object.rotationDegrees;
    return EulerToQuaternion(Vector3f(d[0] * kRadians, d[1] * kRadians, d[2] * kRadians), kOrderZXY);
}
} // namespace

const ComposedObject* FindComposedObjectAtPath(const ComposedScene& scene, const ComposedObject& root,
                                               const std::string& path)
{
    // Each turn takes one name: for "Arm/Hand" it finds "Arm" whose parent is root's name, then
    // "Hand" whose parent is "Arm". An empty path skips the loop and gives root itself.
    const ComposedObject* at = &root;
    for (size_t from = 0; at != nullptr && from < path.size();)
    {
        // Without a further slash, find gives npos; the min turns that into the path's length, so
        // the last name is cut properly and the loop then ends.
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
    // A root, or an object whose parent's name is not found, keeps its described pose as the local
    // one.
    const ComposedObject* parent = object.parent.empty() ? nullptr : FindNamed(scene, object.parent);
    if (parent == nullptr)
        return;
    // Every object's world pose is its described one: the parent's too.
    const Quaternionf toParent = Conjugate(DescribedRotation(*parent));
    // With an unrotated parent at x 10 of scale 2 and a child at x 14, the offset is 4 and the
    // local x becomes 2.
    const Vector3f offset(object.position[0] - parent->position[0], object.position[1] - parent->position[1],
                          object.position[2] - parent->position[2]);
    // The offset is turned into the parent's axes before it is divided, because the parent's scale
    // acts along those axes.
    const Vector3f local = RotateVectorByQuat(toParent, offset);
    const Vector3f euler = QuaternionToEuler(Normalize(toParent * DescribedRotation(object)), kOrderZXY);
    for (int i = 0; i < 3; ++i)
    {
        // A parent scale of zero counts as 1, which keeps infinities and NaN out of the pose.
        const float parentScale = parent->scale[i] != 0.0f ? parent->scale[i] : 1.0f;
        position[i] = local[i] / parentScale;
        eulerDegrees[i] = euler[i] / kRadians;
        scale[i] = object.scale[i] / parentScale;
    }
}

ClipRestValues ComposedClipRest(const ComposedScene& scene, const ComposedObject& animated)
{
    // The callback holds references, so the scene and the animated object must outlive it. For a
    // path that names no object it returns false and leaves values untouched.
    return [&scene, &animated](const std::string& path, ClipTransformFamily family, float values[3])
    {
        const ComposedObject* object = FindComposedObjectAtPath(scene, animated, path);
        if (object == nullptr)
            return false;
        float pose[3][3];
        ComposedLocalPose(scene, *object, pose[0], pose[1], pose[2]);
        // The family is used as the row number, so its enum values must run position, rotation,
        // scale, as the rows above do.
        const float* chosen = pose[int(family)];
        std::copy(chosen, chosen + 3, values);
        return true;
    };
}

void WarnOfClipRestsApart(const DataFolderDescription& description, const ComposedScene& scene)
{
    static const char* const kFamilies[] = {"localPosition", "localEulerAngles", "localScale"};
    for (const ComposedAnimatorClip& clip : description.animatorClips)
    {
        const ComposedObject* first = nullptr;
        for (const ComposedObject& object : scene.objects)
        {
            if (!PlaysClip(description, object, clip.name))
                continue;
            // The first player sets the held values, and later ones are compared with it alone,
            // not with each other.
            if (first == nullptr)
            {
                first = &object;
                continue;
            }
            // The axes each (path, family) has curves for.
            std::map<std::pair<std::string, int>, std::array<bool, 3>> given;
            for (const ComposedClipCurve& curve : clip.curves)
            {
                ClipTransformFamily family;
                int axis;
                if (ClipTransformAxis(curve.attribute, family, axis))
                    given[{curve.path, int(family)}][size_t(axis)] = true;
            }
            for (const auto& [binding, axes] : given)
            {
                float held[3], own[3];
                const ClipTransformFamily family = ClipTransformFamily(binding.second);
                // A path that is missing below either object leaves nothing to compare.
                if (!ComposedClipRest(scene, *first)(binding.first, family, held) ||
                    !ComposedClipRest(scene, object)(binding.first, family, own))
                    continue;
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Only axes without a curve can differ unnoticed, and gaps up to 0.0001 pass
                    // as rounding from the pose conversion.
                    if (axes[size_t(axis)] || std::fabs(held[axis] - own[axis]) <= 1e-4f)
                        continue;
                    const std::string place = object.line > 0 ? "line " + std::to_string(object.line) + ": " : "";
                    const std::string of = binding.first.empty() ? "" : " of '" + binding.first + "'";
                    description.warnings.push_back(place + "'" + object.name + "': the clip '" + clip.name +
                                                   "' holds " + kFamilies[binding.second] + "." + char('x' + axis) +
                                                   of + ", which has no curve, at " + Number(held[axis]) + " as on '" +
                                                   first->name + "', not at its " + Number(own[axis]) +
                                                   " (give the clip that curve, or the object a clip of its own)");
                }
            }
        }
    }
}

bool FindObjectPlayingClip(const DataFolderDescription& description, const std::string& clip,
                           const ComposedScene*& scene, const ComposedObject*& object)
{
    for (const ComposedScene& candidate : description.scenes)
        for (const ComposedObject& animated : candidate.objects)
            if (PlaysClip(description, animated, clip))
            {
                // Both pointers lead into the description's own vectors, so they hold only while
                // those are unchanged. When nothing plays the clip, neither is written.
                scene = &candidate;
                object = &animated;
                return true;
            }
    return false;
}
} // namespace DataFolderComposing
