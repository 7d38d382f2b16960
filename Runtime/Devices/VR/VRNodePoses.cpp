/*
 * Tracks the poses of head, eye and hand nodes by name, the recorded poses of tracked scene
 * objects, and the controllers a VR device reports. UpdateFromDevice refreshes the nodes, derives
 * the centre eye from the two eyes and drops nodes the device no longer reports. The position,
 * rotation and view queries combine a node with the pose an object had when it was registered, not
 * with its present one. UpdateControllers feeds buttons and axes into the input manager under
 * joystick numbers.
 */
#include "Runtime/Devices/VR/VRNodePoses.h"

#include <cmath>
#include <cstring>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Objects/Transform/Transform.h"

const char* const kVRLeftEyeNode = "HMD1_LeftEye";
const char* const kVRRightEyeNode = "HMD1_RightEye";
const char* const kVRCenterEyeNode = "HMD1_CenterEye";

namespace
{
constexpr int kControllerCapacity = 12;
constexpr int kControllerButtons = 20;
constexpr int kControllerAxes = 28;
// Marks a button the device left untouched, so that it can be told from a released one, which is
// 0.
constexpr uint8_t kNotReported = 255;

Quaternionf RotationOf(const float* r)
{
    return Quaternionf(r[0], r[1], r[2], r[3]);
}

// The conjugate is the inverse only for a unit quaternion, hence the normalising first.
Vector3f InverseRotate(const Quaternionf& q, const Vector3f& v)
{
    return RotateVectorByQuat(Conjugate(Normalize(q)), v);
}
} // namespace

const char* VRNodeNameOfNumber(int node)
{
    switch (node)
    {
    case 0:
        return kVRLeftEyeNode;
    case 1:
        return kVRRightEyeNode;
    case 2:
    case 3:
        return kVRCenterEyeNode;
    case 4:
        return "HMD1_LeftHand";
    case 5:
        return "HMD1_Righthand";
    default:
        return nullptr;
    }
}

VRNodePoses::VRNodePoses(VRDeviceInfo& info) : m_Info(info)
{
    SyncFromScene();
}

// Puts tracked objects back to the local pose they had when registered, then starts over. The
// write must come before ResetNodes, which empties the list; ids that no longer lead to a
// Transform are skipped.
void VRNodePoses::SyncFromScene()
{
    for (const auto& [id, pose] : m_TrackedObjects)
        if (Transform* transform = dynamic_cast<Transform*>(Object::FindByInstanceID(id)))
        {
            transform->SetLocalPosition(pose.position);
            transform->SetLocalRotation(pose.rotation);
        }
    ResetNodes();
}

void VRNodePoses::ResetNodes()
{
    m_TrackedObjects.clear();
    m_Nodes.clear();
    for (const char* name : {kVRLeftEyeNode, kVRRightEyeNode, kVRCenterEyeNode})
        m_Nodes[String(name)] = NodePose();
    // The eye pointers refer to entries inside the map, so they are taken again after it was
    // cleared.
    m_LeftEye = &m_Nodes[String(kVRLeftEyeNode)];
    m_RightEye = &m_Nodes[String(kVRRightEyeNode)];
    if (m_Info.NodesReset != nullptr)
        m_Info.NodesReset();
}

void VRNodePoses::UpdateFromDevice()
{
    if (m_Info.GetNodePose != nullptr)
    {
        VRNodeRecord record;
        for (int index = 0;; ++index)
        {
            // Cleared on each pass so that fields the device leaves unset read as zero, not as the
            // previous node's values.
            std::memset(&record, 0, sizeof(record));
            if (!m_Info.GetNodePose(index, &record))
                break;
            record.name[63] = '\0';
            NodePose& node = m_Nodes[String(record.name)];
            node.position = Vector3f(record.position[0], record.position[1], record.position[2]);
            node.rotation = RotationOf(record.rotation);
            node.updated = true;
        }
    }
    m_LeftEye = &m_Nodes[String(kVRLeftEyeNode)];
    m_RightEye = &m_Nodes[String(kVRRightEyeNode)];
    // The eyes count as updated even when the device reported neither, so the sweep below keeps
    // them and the two pointers stay valid.
    m_LeftEye->updated = m_RightEye->updated = true;
    if (m_DisablePositionalTracking)
    {
        // Measured before the positions are overwritten. A separation of 0.064 puts the eyes at
        // -0.032 and 0.032 on x.
        const float separation = ComputeEyeSeparation();
        m_LeftEye->position = Vector3f(-separation / 2.0f, 0.0f, 0.0f);
        m_RightEye->position = Vector3f(separation / 2.0f, 0.0f, 0.0f);
    }
    NodePose& centre = m_Nodes[String(kVRCenterEyeNode)];
    centre.position = (m_LeftEye->position + m_RightEye->position) * 0.5f;
    Quaternionf right = m_RightEye->rotation;
    // A quaternion and its negative are the same rotation; without matching signs the sum of two
    // near-equal rotations could cancel out to almost zero.
    if (Dot(m_LeftEye->rotation, right) < 0.0f)
        right = -right;
    centre.rotation = Normalize((m_LeftEye->rotation + right) * 0.5f);
    centre.updated = true;
    // Removes nodes not seen in this update and resets the flag on the others, so each must be
    // reported again next time.
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (!it->second.updated)
            it = m_Nodes.erase(it);
        else
        {
            it->second.updated = false;
            ++it;
        }
    }
}

// Compares the x positions after undoing each eye's own rotation, so that turning the head does
// not shrink the distance.
float VRNodePoses::ComputeEyeSeparation() const
{
    const float left = InverseRotate(m_LeftEye->rotation, m_LeftEye->position).x;
    const float right = InverseRotate(m_RightEye->rotation, m_RightEye->position).x;
    return std::fabs(right - left);
}

// The first registration wins: a second call for the same object returns early, keeping the pose
// recorded before the object was moved.
void VRNodePoses::RegisterTrackedObject(Transform& transform)
{
    const int32_t id = transform.GetInstanceID();
    if (m_TrackedObjects.count(id) != 0)
        return;
    TrackedObjectPose pose;
    pose.position = transform.GetLocalPosition();
    pose.rotation = transform.GetLocalRotation();
    pose.inverse.SetTRInverse(pose.position, pose.rotation);
    m_TrackedObjects[id] = pose;
    if (m_Info.SetNodeTransform != nullptr)
    {
        const float position[3] = {pose.position.x, pose.position.y, pose.position.z};
        const float rotation[4] = {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w};
        m_Info.SetNodeTransform(id, position, rotation);
    }
}

const VRNodePoses::NodePose* VRNodePoses::FindNode(const char* name) const
{
    auto found = m_Nodes.find(String(name));
    return found != m_Nodes.end() ? &found->second : nullptr;
}

const VRNodePoses::TrackedObjectPose* VRNodePoses::FindObject(const Transform* object) const
{
    if (object == nullptr)
        return nullptr;
    auto found = m_TrackedObjects.find(object->GetInstanceID());
    return found != m_TrackedObjects.end() ? &found->second : nullptr;
}

// The node's offset is turned by the object's recorded rotation and added to its recorded
// position. With an unrotated object at (0, 1, 0), a node at (0.03, 0, 0) gives (0.03, 1, 0). An
// unknown node gives zero, even with a tracked object.
Vector3f VRNodePoses::GetNodeLocalPosition(const char* name, const Transform* object) const
{
    const NodePose* node = FindNode(name);
    if (node == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (const TrackedObjectPose* pose = FindObject(object))
        return pose->position + RotateVectorByQuat(pose->rotation, node->position);
    return node->position;
}

Quaternionf VRNodePoses::GetNodeLocalRotation(const char* name, const Transform* object) const
{
    const NodePose* node = FindNode(name);
    if (node == nullptr)
        return Quaternionf::Identity();
    if (const TrackedObjectPose* pose = FindObject(object))
        return pose->rotation * node->rotation;
    return node->rotation;
}

// Builds the view from the eye outwards: a z flip, the inverse of the node, the inverse of the
// object's recorded pose, then world to parent. An unknown node or untracked object just leaves
// out its step.
Matrix4x4f VRNodePoses::GetNodeViewMatrix(const char* name, const Transform* object) const
{
    Matrix4x4f view;
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (const NodePose* node = FindNode(name))
    {
        Matrix4x4f inverse;
        inverse.SetTRInverse(node->position, Normalize(node->rotation));
        view *= inverse;
    }
    if (const TrackedObjectPose* pose = FindObject(object))
    {
        view *= pose->inverse;
        if (const Transform* parent = object->GetParent())
        {
            const Vector3f scale = parent->GetLossyScale();
            // The view of the parent's space, taken to the world.
            Matrix4x4f worldToParent;
            InvertMatrix4x4Full(parent->GetLocalToWorldMatrixNoScale(), worldToParent);
            // The parent's matrix is taken without scale, so its scale is applied to the
            // translation here: 0.5 under a scale of 2 becomes 1. This has to precede the
            // multiplication below, or the parent's own offset would be scaled too.
            view[12] *= scale.x;
            view[13] *= scale.y;
            view[14] *= scale.z;
            view *= worldToParent;
        }
    }
    return view;
}

void VRNodePoses::UpdateControllers()
{
    if (m_Info.GetControllerStates == nullptr)
        return;
    VRControllerState states[kControllerCapacity];
    for (VRControllerState& state : states)
    {
        std::memset(state.name, 0, sizeof(state.name));
        for (float& axis : state.axes)
            axis = 255.0f;
        std::memset(state.buttons, kNotReported, sizeof(state.buttons));
    }
    uint8_t any[kControllerButtons];
    std::memset(any, kNotReported, sizeof(any));
    m_Info.GetControllerStates(states, states, kControllerCapacity);
    // Names are remembered across calls and start as absent; those not reported again are passed
    // on as disconnected at the end.
    for (auto& entry : m_ControllerNames)
        entry.second = false;
    InputManager* input = GetInputManager();
    for (VRControllerState& state : states)
    {
        state.name[63] = '\0';
        if (state.name[0] == '\0')
            break;
        m_ControllerNames[String(state.name)] = true;
        if (input == nullptr)
            continue;
        JoystickNameRegistry& joysticks = GetJoystickNameRegistry();
        int joystick = joysticks.GetJoystickIndex(state.name, false);
        if (joystick == -1)
            joystick = joysticks.GetJoystickIndex(state.name, true);
        for (int b = 0; b < kControllerButtons; ++b)
        {
            const uint8_t value = state.buttons[b];
            if (value == kNotReported)
                continue;
            // Joysticks are numbered from 1 here, because number 0 carries the combined state of
            // all controllers.
            input->SetKeyState(JoystickButtonToCode(joystick + 1, b), value != 0);
            // The first reported value replaces the marker, since combining with 255 would leave
            // 255. After that, values of 0 and 1 from two controllers give 1, so the button counts
            // as held while either holds it.
            any[b] = any[b] == kNotReported ? value : uint8_t(any[b] | value);
        }
        for (int a = 0; a < kControllerAxes; ++a)
            if (state.axes[a] < 255.0f)
                input->SetJoystickAxis(joystick + 1, a, state.axes[a]);
    }
    if (input == nullptr)
        return;
    for (int b = 0; b < kControllerButtons; ++b)
        if (any[b] != kNotReported)
            input->SetKeyState(JoystickButtonToCode(0, b), any[b] != 0);
    for (const auto& [name, reported] : m_ControllerNames)
        GetJoystickNameRegistry().SetJoystickConnected(name.CStr(), reported);
}
