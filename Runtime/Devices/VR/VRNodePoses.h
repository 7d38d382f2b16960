#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Devices/VR/VRDeviceTypes.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/String.h"

class Transform;

// One tracked node as a device module reports it.
struct VRNodeRecord
{
    char name[64];
    float position[3];
    float rotation[4]; // x, y, z, w
};
static_assert(sizeof(VRNodeRecord) == 92, "node record layout");
static_assert(offsetof(VRNodeRecord, position) == 64 && offsetof(VRNodeRecord, rotation) == 76, "node record layout");

// One controller as a device module reports it: an empty name ends the
// list; an axis of 255.0 or a button byte of 255 is not reported.
struct VRControllerState
{
    char name[64];
    float axes[28];
    uint8_t buttons[20];
};
static_assert(sizeof(VRControllerState) == 196, "controller state layout");

extern const char* const kVRLeftEyeNode;   // "HMD1_LeftEye"
extern const char* const kVRRightEyeNode;  // "HMD1_RightEye"
extern const char* const kVRCenterEyeNode; // "HMD1_CenterEye"
// The node a script's node number names, or null.
const char* VRNodeNameOfNumber(int node);

// The tracked nodes of a device, the centre eye and separation derived from
// the eyes, the scene objects that follow a node and the device's
// controllers as joysticks.
class VRNodePoses
{
public:
    explicit VRNodePoses(VRDeviceInfo& info);

    // Puts every registered object's local pose back, then ResetNodes.
    void SyncFromScene();
    void ResetNodes();
    void UpdateFromDevice();
    void UpdateControllers();
    void RegisterTrackedObject(Transform& transform);

    bool HasNode(const char* name) const { return m_Nodes.count(String(name)) != 0; }
    Vector3f GetNodeLocalPosition(const char* name, const Transform* object) const;
    Quaternionf GetNodeLocalRotation(const char* name, const Transform* object) const;
    Matrix4x4f GetNodeViewMatrix(const char* name, const Transform* object) const;
    float ComputeEyeSeparation() const;

    bool GetDisablePositionalTracking() const { return m_DisablePositionalTracking; }
    void SetDisablePositionalTracking(bool disable) { m_DisablePositionalTracking = disable; }

private:
    struct NodePose
    {
        Vector3f position;
        Quaternionf rotation;
        bool updated = false;
    };
    struct TrackedObjectPose
    {
        Vector3f position;
        Quaternionf rotation;
        Matrix4x4f inverse;
    };
    const NodePose* FindNode(const char* name) const;
    const TrackedObjectPose* FindObject(const Transform* object) const;

    VRDeviceInfo& m_Info;
    std::map<int32_t, TrackedObjectPose> m_TrackedObjects;
    std::map<String, NodePose> m_Nodes;
    NodePose* m_LeftEye = nullptr;
    NodePose* m_RightEye = nullptr;
    std::map<String, bool> m_ControllerNames;
    bool m_DisablePositionalTracking = false;
};
