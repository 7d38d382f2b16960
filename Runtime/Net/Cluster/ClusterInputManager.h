#pragma once

// Cluster input: one shared set of named inputs for the nodes of a cluster.
// Only the master polls the devices; slaves take every value from the
// per-frame state message, so all nodes see the same values in one frame.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

class TypeRegistry;
class vrpn_BaseRemote;

enum ClusterInputKind : int32_t
{
    kClusterInputButton = 0,
    kClusterInputAxis = 1,
    kClusterInputTracker = 2,
    kClusterInputCustom = 3,
};

// One named input ("ClusterInput").
struct ClusterInput
{
    String m_Name;
    String m_DeviceName;
    String m_ServerUrl;
    bool buttonValue = false;
    float axisValue = 0.0f;
    Vector3f trackerPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf trackerRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    int32_t m_Type = kClusterInputButton;
    int32_t m_Index = 0;
    String deviceKey;
    bool keyStale = true;

    static const char* GetTypeString() { return "ClusterInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_DeviceName, "m_DeviceName");
        transfer.Transfer(m_ServerUrl, "m_ServerUrl");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// The size of one input's values in the state message.
constexpr size_t kClusterInputValueSize = 33;
// Slots of a device record.
constexpr int kClusterDeviceSlots = 32;

// The project's cluster inputs ("ClusterInputManager", 236, manager slot 18)
// and those scripts add at run time.
class ClusterInputManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(ClusterInputManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ClusterInputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
    void Reset() override;

    // The serialized entries first, then the added ones.
    ClusterInput* FindInput(const String& name);
    bool AddInput(const String& name, const String& deviceName, const String& serverUrl, int32_t index, int32_t type);
    bool EditInput(const String& name, const String& deviceName, const String& serverUrl, int32_t index, int32_t type);
    bool CheckConnectionToServer(const String& name);

    // Refreshes every entry from its device (the master's per-frame step).
    void UpdateEntries();
    // 33 bytes per entry, serialized ones first, little-endian.
    void WriteClusterValues(std::vector<uint8_t>& out) const;
    // Reads what WriteClusterValues wrote from offset on; false when the data
    // ends early (what was read stays).
    bool ReadClusterValues(const uint8_t* data, size_t size, size_t& offset);

    TransferVector<ClusterInput>& GetInputs() { return m_Inputs; }
    const std::vector<ClusterInput>& GetAddedInputs() const { return m_Added; }

private:
    void UpdateEntry(ClusterInput& entry);
    template <typename Visit> void ForEachEntry(Visit visit);

    TransferVector<ClusterInput> m_Inputs;
    std::vector<ClusterInput> m_Added;
};

ClusterInputManager* GetClusterInputManager();

// The devices of cluster input, by device key (kind name and device name).
class ClusterInputDevices
{
public:
    struct Device;
    ClusterInputDevices();
    ~ClusterInputDevices();

    // The device of a key, created on first use; null for an empty server.
    Device* GetAnalog(const String& key, const String& deviceName, const String& server);
    Device* GetButton(const String& key, const String& deviceName, const String& server);
    Device* GetTracker(const String& key, const String& deviceName, const String& server);
    bool IsConnected(const String& key) const;

    // Slot values; a slot outside 0..31 reads the kind's default.
    static bool ButtonSlot(const Device* device, int32_t index);
    static float AnalogSlot(const Device* device, int32_t index);
    static void TrackerSlot(const Device* device, int32_t index, Vector3f& position, Quaternionf& rotation);

    // mainloop of every device, in key order.
    void PollDevices();
    size_t GetDeviceCount() const { return m_Devices.size(); }

private:
    template <typename Remote> Device* Get(const String& key, const String& deviceName, const String& server);
    std::map<String, std::unique_ptr<Device>> m_Devices;
};

ClusterInputDevices* GetClusterInputDevices();

// The module: the class, the bindings, the start at the end of the graphics
// set-up (with hasClusterRendering) and the devices' end at cleanup.
void RegisterClusterInputModule(TypeRegistry& registry);
void StartClusterInput();
void CleanupClusterInput();
// The per-frame step of the cluster input phase.
void ClusterInputDevicesUpdate();
