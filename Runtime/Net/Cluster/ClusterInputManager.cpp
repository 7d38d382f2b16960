#include "Runtime/Net/Cluster/ClusterInputManager.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Net/Cluster/ClusterNetwork.h"
#include "Runtime/Net/Cluster/VRPNRemote.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
ClusterInputDevices* s_Devices = nullptr;

const char* KindName(int32_t kind)
{
    static const char* const kNames[] = {"button", "axis", "tracker", "custom"};
    return kind >= 0 && kind < 4 ? kNames[kind] : "";
}

bool InSlots(int32_t index)
{
    return index >= 0 && index < kClusterDeviceSlots;
}

void WriteFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

float ReadFloat(const uint8_t* p)
{
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
} // namespace

struct ClusterInputDevices::Device
{
    std::unique_ptr<vrpn_BaseRemote> remote;
    float channels[kClusterDeviceSlots] = {};
    bool buttons[kClusterDeviceSlots] = {};
    Vector3f positions[kClusterDeviceSlots];
    Quaternionf rotations[kClusterDeviceSlots];

    Device()
    {
        for (Vector3f& p : positions)
            p = Vector3f(0.0f, 0.0f, 0.0f);
    }

    static void OnAnalogChange(void* self, const vrpn_ANALOGCB info)
    {
        Device& device = *static_cast<Device*>(self);
        const int count = info.num_channel < kClusterDeviceSlots ? info.num_channel : kClusterDeviceSlots;
        for (int i = 0; i < count; ++i)
            device.channels[i] = static_cast<float>(info.channel[i]);
    }
    static void OnButtonChange(void* self, const vrpn_BUTTONCB info)
    {
        if (InSlots(info.button))
            static_cast<Device*>(self)->buttons[info.button] = info.state != 0;
    }
    static void OnTrackerChange(void* self, const vrpn_TRACKERCB info)
    {
        if (!InSlots(info.sensor))
            return;
        Device& device = *static_cast<Device*>(self);
        device.positions[info.sensor] =
            Vector3f(static_cast<float>(info.pos[0]), static_cast<float>(info.pos[1]), static_cast<float>(info.pos[2]));
        device.rotations[info.sensor] = Quaternionf(static_cast<float>(info.quat[0]), static_cast<float>(info.quat[1]),
                                                    static_cast<float>(info.quat[2]), static_cast<float>(info.quat[3]));
    }
};

ClusterInputDevices::ClusterInputDevices() = default;
ClusterInputDevices::~ClusterInputDevices() = default;

template <typename Remote>
ClusterInputDevices::Device* ClusterInputDevices::Get(const String& key, const String& deviceName, const String& server)
{
    if (server.Empty())
        return nullptr;
    if (auto found = m_Devices.find(key); found != m_Devices.end())
        return found->second.get();
    const std::string name = std::string(deviceName.CStr()) + "@" + server.CStr();
    auto device = std::make_unique<Device>();
    auto remote = std::make_unique<Remote>(name.c_str());
    if constexpr (std::is_same_v<Remote, vrpn_Analog_Remote>)
        remote->register_change_handler(device.get(), &Device::OnAnalogChange);
    else if constexpr (std::is_same_v<Remote, vrpn_Button_Remote>)
        remote->register_change_handler(device.get(), &Device::OnButtonChange);
    else
        remote->register_change_handler(device.get(), &Device::OnTrackerChange, -1);
    device->remote = std::move(remote);
    Device* made = device.get();
    m_Devices.emplace(key, std::move(device));
    return made;
}

ClusterInputDevices::Device* ClusterInputDevices::GetAnalog(const String& key, const String& deviceName,
                                                            const String& server)
{
    return Get<vrpn_Analog_Remote>(key, deviceName, server);
}

ClusterInputDevices::Device* ClusterInputDevices::GetButton(const String& key, const String& deviceName,
                                                            const String& server)
{
    return Get<vrpn_Button_Remote>(key, deviceName, server);
}

ClusterInputDevices::Device* ClusterInputDevices::GetTracker(const String& key, const String& deviceName,
                                                             const String& server)
{
    return Get<vrpn_Tracker_Remote>(key, deviceName, server);
}

bool ClusterInputDevices::IsConnected(const String& key) const
{
    auto found = m_Devices.find(key);
    return found != m_Devices.end() && found->second->remote->connectionPtr()->connected();
}

bool ClusterInputDevices::ButtonSlot(const Device* device, int32_t index)
{
    return device != nullptr && InSlots(index) && device->buttons[index];
}

float ClusterInputDevices::AnalogSlot(const Device* device, int32_t index)
{
    return device != nullptr && InSlots(index) ? device->channels[index] : 0.0f;
}

void ClusterInputDevices::TrackerSlot(const Device* device, int32_t index, Vector3f& position, Quaternionf& rotation)
{
    const bool valid = device != nullptr && InSlots(index);
    position = valid ? device->positions[index] : Vector3f(0.0f, 0.0f, 0.0f);
    rotation = valid ? device->rotations[index] : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void ClusterInputDevices::PollDevices()
{
    for (auto& [key, device] : m_Devices)
        device->remote->mainloop();
}

ClusterInputDevices* GetClusterInputDevices()
{
    return s_Devices;
}

void ClusterInputManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{236, "ClusterInputManager"};
    info.facts.globalManagerSlot = kClusterInputManagerSlot;
    RegisterObjectClass<ClusterInputManager>(registry, info);
}

void ClusterInputManager::Reset()
{
    Super::Reset();
    m_Inputs.clear();
    m_Added.clear();
}

template <typename Visit> void ClusterInputManager::ForEachEntry(Visit visit)
{
    for (ClusterInput& entry : m_Inputs)
        visit(entry);
    for (ClusterInput& entry : m_Added)
        visit(entry);
}

ClusterInput* ClusterInputManager::FindInput(const String& name)
{
    for (ClusterInput& entry : m_Inputs)
        if (entry.m_Name == name)
            return &entry;
    for (ClusterInput& entry : m_Added)
        if (entry.m_Name == name)
            return &entry;
    return nullptr;
}

bool ClusterInputManager::AddInput(const String& name, const String& deviceName, const String& serverUrl, int32_t index,
                                   int32_t type)
{
    for (const ClusterInput& entry : m_Inputs)
        if (entry.m_Name == name)
        {
            PrintfConsole("Cluster Input : Cannot add input %s. It existed in serialized Cluster Input. Check Project "
                          "Settings > Cluster Input.\n",
                          name.CStr());
            return false;
        }
    for (const ClusterInput& entry : m_Added)
        if (entry.m_Name == name)
        {
            PrintfConsole("Cluster Input : Cannot add input %s. It was added before. Use EditInput if you like to "
                          "edit added input.\n",
                          name.CStr());
            return false;
        }
    ClusterInput entry;
    entry.m_Name = name;
    entry.m_DeviceName = deviceName;
    entry.m_ServerUrl = serverUrl;
    entry.m_Index = index;
    entry.m_Type = type;
    m_Added.push_back(entry);
    return true;
}

bool ClusterInputManager::EditInput(const String& name, const String& deviceName, const String& serverUrl,
                                    int32_t index, int32_t type)
{
    for (const ClusterInput& entry : m_Inputs)
        if (entry.m_Name == name)
        {
            PrintfConsole("Cluster Input : Cannot Edit input %s. It existed in serialized Cluster Input. Edit at "
                          "Project Settings > Cluster Input.\n",
                          name.CStr());
            return false;
        }
    for (ClusterInput& entry : m_Added)
        if (entry.m_Name == name)
        {
            entry.m_DeviceName = deviceName;
            entry.m_ServerUrl = serverUrl;
            entry.m_Index = index;
            entry.m_Type = type;
            entry.keyStale = true;
            return true;
        }
    PrintfConsole("Cluster Input : Cannot find input %s. Use AddInput if you like to add a new input entry.\n",
                  name.CStr());
    return false;
}

bool ClusterInputManager::CheckConnectionToServer(const String& name)
{
    const ClusterInput* entry = FindInput(name);
    return entry != nullptr && s_Devices != nullptr && s_Devices->IsConnected(entry->deviceKey);
}

void ClusterInputManager::UpdateEntry(ClusterInput& entry)
{
    if (entry.keyStale)
    {
        entry.keyStale = false;
        entry.deviceKey = String(KindName(entry.m_Type)) + entry.m_DeviceName;
    }
    ClusterInputDevices* devices = s_Devices;
    if (devices == nullptr)
        return;
    switch (entry.m_Type)
    {
    case kClusterInputButton:
        entry.buttonValue = ClusterInputDevices::ButtonSlot(
            devices->GetButton(entry.deviceKey, entry.m_DeviceName, entry.m_ServerUrl), entry.m_Index);
        break;
    case kClusterInputAxis:
        entry.axisValue = ClusterInputDevices::AnalogSlot(
            devices->GetAnalog(entry.deviceKey, entry.m_DeviceName, entry.m_ServerUrl), entry.m_Index);
        break;
    case kClusterInputTracker:
        ClusterInputDevices::TrackerSlot(devices->GetTracker(entry.deviceKey, entry.m_DeviceName, entry.m_ServerUrl),
                                         entry.m_Index, entry.trackerPosition, entry.trackerRotation);
        break;
    default:
        break; // custom inputs keep what scripts set
    }
}

void ClusterInputManager::UpdateEntries()
{
    ForEachEntry([this](ClusterInput& entry) { UpdateEntry(entry); });
}

void ClusterInputManager::WriteClusterValues(std::vector<uint8_t>& out) const
{
    auto write = [&out](const ClusterInput& entry)
    {
        out.push_back(entry.buttonValue ? 1 : 0);
        WriteFloat(out, entry.axisValue);
        WriteFloat(out, entry.trackerPosition.x);
        WriteFloat(out, entry.trackerPosition.y);
        WriteFloat(out, entry.trackerPosition.z);
        WriteFloat(out, entry.trackerRotation.x);
        WriteFloat(out, entry.trackerRotation.y);
        WriteFloat(out, entry.trackerRotation.z);
        WriteFloat(out, entry.trackerRotation.w);
    };
    for (const ClusterInput& entry : m_Inputs)
        write(entry);
    for (const ClusterInput& entry : m_Added)
        write(entry);
}

bool ClusterInputManager::ReadClusterValues(const uint8_t* data, size_t size, size_t& offset)
{
    bool complete = true;
    ForEachEntry(
        [&](ClusterInput& entry)
        {
            if (!complete || size - offset < kClusterInputValueSize || offset > size)
            {
                complete = false;
                return;
            }
            const uint8_t* p = data + offset;
            entry.buttonValue = p[0] != 0;
            entry.axisValue = ReadFloat(p + 1);
            entry.trackerPosition = Vector3f(ReadFloat(p + 5), ReadFloat(p + 9), ReadFloat(p + 13));
            entry.trackerRotation =
                Quaternionf(ReadFloat(p + 17), ReadFloat(p + 21), ReadFloat(p + 25), ReadFloat(p + 29));
            offset += kClusterInputValueSize;
        });
    return complete;
}

template <class TransferFunction> void ClusterInputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Inputs, "m_Inputs");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ClusterInputManager)

ClusterInputManager* GetClusterInputManager()
{
    return ObjectCast<ClusterInputManager>(GlobalManagerSlots::GetManager(kClusterInputManagerSlot));
}

void ClusterInputDevicesUpdate()
{
    if (s_Devices == nullptr)
        return;
    // Slaves take every value from the master.
    if (ClusterNetwork* network = GetClusterNetwork(); network != nullptr && !network->IsMasterOfCluster())
        return;
    if (ClusterInputManager* manager = GetClusterInputManager())
        manager->UpdateEntries();
    s_Devices->PollDevices();
}

void StartClusterInput()
{
    const BuildSettings* build = GetBuildSettings();
    if (build == nullptr || !build->hasClusterRendering || s_Devices != nullptr)
        return;
    s_Devices = new ClusterInputDevices();
    SetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate, &ClusterInputDevicesUpdate);
}

void CleanupClusterInput()
{
    if (GetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate) == &ClusterInputDevicesUpdate)
        SetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate, nullptr);
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&StartClusterInput);
    delete s_Devices;
    s_Devices = nullptr;
}

namespace
{
// The bindings' common guard: the manager and the cluster network object.
ClusterInput* BoundEntry(ScriptingStringPtr name)
{
    ClusterInputManager* manager = GetClusterInputManager();
    if (manager == nullptr || GetClusterNetwork() == nullptr)
        return nullptr;
    return manager->FindInput(ScriptingStringToEngineString(name));
}

ClusterInput* BoundCustomEntry(ScriptingStringPtr name)
{
    ClusterInput* entry = BoundEntry(name);
    return entry != nullptr && entry->m_Type == kClusterInputCustom ? entry : nullptr;
}

float ClusterInput_GetAxis(ScriptingStringPtr name)
{
    const ClusterInput* entry = BoundEntry(name);
    return entry != nullptr ? entry->axisValue : 0.0f;
}

bool ClusterInput_GetButton(ScriptingStringPtr name)
{
    const ClusterInput* entry = BoundEntry(name);
    return entry != nullptr && entry->buttonValue;
}

void ClusterInput_INTERNAL_CALL_GetTrackerPosition(ScriptingStringPtr name, Vector3f* value)
{
    const ClusterInput* entry = BoundEntry(name);
    *value = entry != nullptr ? entry->trackerPosition : Vector3f(0.0f, 0.0f, 0.0f);
}

void ClusterInput_INTERNAL_CALL_GetTrackerRotation(ScriptingStringPtr name, Quaternionf* value)
{
    const ClusterInput* entry = BoundEntry(name);
    *value = entry != nullptr ? entry->trackerRotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void ClusterInput_SetAxis(ScriptingStringPtr name, float value)
{
    if (ClusterInput* entry = BoundCustomEntry(name))
        entry->axisValue = value;
}

void ClusterInput_SetButton(ScriptingStringPtr name, bool value)
{
    if (ClusterInput* entry = BoundCustomEntry(name))
        entry->buttonValue = value;
}

void ClusterInput_INTERNAL_CALL_SetTrackerPosition(ScriptingStringPtr name, const Vector3f* value)
{
    if (ClusterInput* entry = BoundCustomEntry(name))
        entry->trackerPosition = *value;
}

void ClusterInput_INTERNAL_CALL_SetTrackerRotation(ScriptingStringPtr name, const Quaternionf* value)
{
    if (ClusterInput* entry = BoundCustomEntry(name))
        entry->trackerRotation = *value;
}

using EditOperation = bool (ClusterInputManager::*)(const String&, const String&, const String&, int32_t, int32_t);
bool Edit(EditOperation operation, ScriptingStringPtr name, ScriptingStringPtr deviceName, ScriptingStringPtr serverUrl,
          int32_t index, int32_t type)
{
    ClusterInputManager* manager = GetClusterInputManager();
    if (manager == nullptr || GetClusterNetwork() == nullptr)
        return false;
    return (manager->*operation)(ScriptingStringToEngineString(name), ScriptingStringToEngineString(deviceName),
                                 ScriptingStringToEngineString(serverUrl), index, type);
}

bool ClusterInput_AddInput(ScriptingStringPtr name, ScriptingStringPtr deviceName, ScriptingStringPtr serverUrl,
                           int32_t index, int32_t type)
{
    return Edit(&ClusterInputManager::AddInput, name, deviceName, serverUrl, index, type);
}

bool ClusterInput_EditInput(ScriptingStringPtr name, ScriptingStringPtr deviceName, ScriptingStringPtr serverUrl,
                            int32_t index, int32_t type)
{
    return Edit(&ClusterInputManager::EditInput, name, deviceName, serverUrl, index, type);
}

bool ClusterInput_CheckConnectionToServer(ScriptingStringPtr name)
{
    ClusterInputManager* manager = GetClusterInputManager();
    return manager != nullptr && GetClusterNetwork() != nullptr &&
           manager->CheckConnectionToServer(ScriptingStringToEngineString(name));
}

#define CLUSTER_INPUT "SorviEngine.ClusterInput::"
const char* const kClusterInputBindingNames[] = {CLUSTER_INPUT "GetAxis",
                                                 CLUSTER_INPUT "GetButton",
                                                 CLUSTER_INPUT "INTERNAL_CALL_GetTrackerPosition",
                                                 CLUSTER_INPUT "INTERNAL_CALL_GetTrackerRotation",
                                                 CLUSTER_INPUT "SetAxis",
                                                 CLUSTER_INPUT "SetButton",
                                                 CLUSTER_INPUT "INTERNAL_CALL_SetTrackerPosition",
                                                 CLUSTER_INPUT "INTERNAL_CALL_SetTrackerRotation",
                                                 CLUSTER_INPUT "AddInput",
                                                 CLUSTER_INPUT "EditInput",
                                                 CLUSTER_INPUT "CheckConnectionToServer",
                                                 nullptr};
#undef CLUSTER_INPUT
const void* const kClusterInputBindingFunctions[] = {
    reinterpret_cast<const void*>(&ClusterInput_GetAxis),
    reinterpret_cast<const void*>(&ClusterInput_GetButton),
    reinterpret_cast<const void*>(&ClusterInput_INTERNAL_CALL_GetTrackerPosition),
    reinterpret_cast<const void*>(&ClusterInput_INTERNAL_CALL_GetTrackerRotation),
    reinterpret_cast<const void*>(&ClusterInput_SetAxis),
    reinterpret_cast<const void*>(&ClusterInput_SetButton),
    reinterpret_cast<const void*>(&ClusterInput_INTERNAL_CALL_SetTrackerPosition),
    reinterpret_cast<const void*>(&ClusterInput_INTERNAL_CALL_SetTrackerRotation),
    reinterpret_cast<const void*>(&ClusterInput_AddInput),
    reinterpret_cast<const void*>(&ClusterInput_EditInput),
    reinterpret_cast<const void*>(&ClusterInput_CheckConnectionToServer),
    nullptr};

void RegisterClusterInputBindings()
{
    RegisterBindingTable(kClusterInputBindingNames, kClusterInputBindingFunctions);
}

void InitializeClusterInput()
{
    GetGlobalCallbacks().graphicsCapsReady.Register(&StartClusterInput);
}
} // namespace

void RegisterClusterInputModule(TypeRegistry& registry)
{
    ClusterInputManager::RegisterClass(registry);
    AddModuleScriptBindingsStep(&RegisterClusterInputBindings);
    AddModuleInitializeStep(&InitializeClusterInput);
    GetModuleCallbacks().cleanup.Register(&CleanupClusterInput);
}
