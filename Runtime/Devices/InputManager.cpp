#include "Runtime/Devices/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Devices/SyncStateStream.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
struct DefaultAxis
{
    const char* name;
    const char* negative;
    const char* positive;
    const char* altNegative;
    const char* altPositive;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t type;
    int32_t axis;
};

const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", "left", "right", "a", "d", 3, 0.001f, 3, true, false, 0, 0},
    {"Vertical", "down", "up", "s", "w", 3, 0.001f, 3, true, false, 0, 0},
    {"Fire1", "", "left ctrl", "", "mouse 0", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "", "left alt", "", "mouse 1", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "", "left shift", "", "mouse 2", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "", "space", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Mouse X", "", "", "", "", 0, 0, 0.1f, false, false, 1, 0},
    {"Mouse Y", "", "", "", "", 0, 0, 0.1f, false, false, 1, 1},
    {"Mouse ScrollWheel", "", "", "", "", 0, 0, 0.1f, false, false, 1, 2},
    {"Horizontal", "", "", "", "", 0, 0.19f, 1, false, false, 2, 0},
    {"Vertical", "", "", "", "", 0, 0.19f, 1, false, true, 2, 1},
    {"Fire1", "", "joystick button 0", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "", "joystick button 1", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "", "joystick button 2", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "", "joystick button 3", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", "", "return", "", "joystick button 0", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", "", "enter", "", "space", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Cancel", "", "escape", "", "joystick button 1", 1000, 0.001f, 1000, false, false, 0, 0},
};
constexpr size_t kDefaultAxisCount = sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]);
// The rows data stored by version 1 lacks.
constexpr size_t kFirstSubmitAxis = 15;

InputAxis MakeAxis(const DefaultAxis& row)
{
    InputAxis axis(row.name);
    axis.negativeButton = KeyNameToCode(row.negative);
    axis.positiveButton = KeyNameToCode(row.positive);
    axis.altNegativeButton = KeyNameToCode(row.altNegative);
    axis.altPositiveButton = KeyNameToCode(row.altPositive);
    axis.gravity = row.gravity;
    axis.dead = row.dead;
    axis.sensitivity = row.sensitivity;
    axis.snap = row.snap;
    axis.invert = row.invert;
    axis.type = row.type;
    axis.axis = row.axis;
    return axis;
}

bool IsValidKey(int code)
{
    return code > 0 && code < kKeyCodeCount;
}

// A bit array as its bit count and its words; a stored count other than the
// running one keeps the words that fit.
template <class Stream> void TransferBits(Stream& stream, KeyBitArray& bits)
{
    int32_t bitCount = static_cast<int32_t>(KeyBitArray::kBitCount);
    size_t words = (stream.Count(bitCount, 0) + 31) / 32;
    if (!stream.Fits(words, sizeof(uint32_t)))
        words = 0;
    if constexpr (Stream::kReading)
        bits.Clear();
    for (size_t i = 0; i < words; ++i)
    {
        uint32_t word = i < KeyBitArray::kWordCount ? bits.words[i] : 0;
        stream.Value(word);
        if (i < KeyBitArray::kWordCount)
            bits.words[i] = word;
    }
    // Bits past the last key code stay clear.
    bits.words[KeyBitArray::kWordCount - 1] &= (1u << (KeyBitArray::kBitCount % 32)) - 1u;
}

DeferredStaticRecord s_JoystickNames = MakeDeferredStaticRecord(kMemInput, "Input", "JoystickNameRegistry");
[[maybe_unused]] const int s_JoystickNamesRow =
    RegisterDeferredStaticRecordOnDemand<JoystickNameRegistry>(s_JoystickNames);
} // namespace

uint32_t HashAxisName(const char* name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

void KeyBitArray::Clear()
{
    std::memset(words, 0, sizeof(words));
}

bool KeyBitArray::Any() const
{
    for (uint32_t word : words)
        if (word != 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// InputAxis

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    nameHash = HashAxisName(m_Name.CStr());
}

bool InputAxis::HasName(uint32_t hash, const char* name) const
{
    return nameHash == hash && std::strcmp(m_Name.CStr(), name) == 0;
}

template <class TransferFunction>
void InputAxis::TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
{
    // Starts as the current code's name, so that data without the field
    // leaves the code alone.
    String keyName(KeyCodeToName(code));
    const String before = keyName;
    transfer.Transfer(keyName, name);
    if constexpr (TransferFunction::IsReading())
        if (keyName != before)
            code = KeyNameToCode(keyName.CStr());
}

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Name, "m_Name");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        nameHash = HashAxisName(m_Name.CStr());
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, negativeButton, "negativeButton");
    TransferButton(transfer, positiveButton, "positiveButton");
    TransferButton(transfer, altNegativeButton, "altNegativeButton");
    TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

void InputAxis::UpdateButtons(double dt)
{
    const InputManager* input = GetInputManager();
    auto pressed = [input](int code) { return input != nullptr && input->GetKey(code); };
    const bool pos = pressed(positiveButton) || pressed(altPositiveButton);
    const bool neg = pressed(negativeButton) || pressed(altNegativeButton);
    double v = value;
    rawValue = 0.0f;
    if (pos && neg)
        return;
    if (pos)
    {
        if (snap && v < 0.0)
            v = 0.0;
        else
            v += sensitivity * dt;
        if (v < 0.0)
            v += gravity * dt;
        value = static_cast<float>(std::min(v, 1.0));
        rawValue = 1.0f;
    }
    else if (neg)
    {
        if (snap && v > 0.0)
            v = 0.0;
        else
            v -= sensitivity * dt;
        if (v > 0.0)
            v -= gravity * dt;
        value = static_cast<float>(std::max(v, -1.0));
        rawValue = -1.0f;
    }
    else if (gravity != 0.0f)
    {
        if (v > 0.0)
            v = std::max(v - gravity * dt, 0.0);
        else if (v < 0.0)
            v = std::min(v + gravity * dt, 0.0);
        value = static_cast<float>(v);
    }
}

void InputAxis::UpdateJoystick()
{
    const InputManager* input = GetInputManager();
    const double v = input != nullptr ? input->GetJoystickAxis(joyNum, axis) : 0.0;
    rawValue = static_cast<float>(v);
    const double x = sensitivity * v;
    double result;
    if (x > 1.0)
        result = 1.0;
    else if (x < -1.0)
        result = -1.0;
    else if (-dead < x && x < dead)
        result = 0.0;
    else // the dead zone is cut out and the rest rescaled to reach 1
        result = std::copysign((std::fabs(x) - dead) / (1.0 - dead), x);
    value = static_cast<float>(result);
}

void InputAxis::Update(float deltaTime)
{
    if (invert)
        value = -value; // undo last frame's inversion
    switch (type)
    {
    case kAxisKeyOrButton:
        UpdateButtons(deltaTime);
        break;
    case kAxisMouseMovement:
    {
        const InputManager* input = GetInputManager();
        const int index = axis == 0 ? 0 : axis == 1 ? 1 : axis == 3 ? 2 : 3;
        const float v = input != nullptr ? input->mouseDelta[index] : 0.0f;
        rawValue = v;
        value = static_cast<float>(static_cast<double>(sensitivity) * v);
        break;
    }
    case kAxisJoystick:
        UpdateJoystick();
        break;
    default:
        break;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---------------------------------------------------------------------------
// InputManager

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), joystickAxes(kJoystickRowCount, std::vector<float>(kJoystickAxisCount, 0.0f))
{
    InstallDefaultAxes();
}

void InputManager::InstallDefaultAxes()
{
    for (const DefaultAxis& row : kDefaultAxes)
        m_Axes.push_back(MakeAxis(row));
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    compositionString = String();
    InstallDefaultAxes();
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Axes, "m_Axes");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersionAtMost(1))
            for (size_t i = kFirstSubmitAxis; i < kDefaultAxisCount; ++i)
                m_Axes.push_back(MakeAxis(kDefaultAxes[i]));
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

void InputManager::SetKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCodeCount)
        return;
    const bool held = keysHeld.Get(code);
    if (down && !held)
        keysDownThisFrame.Set(code, true);
    if (!down && held)
        keysUpThisFrame.Set(code, true);
    keysHeld.Set(code, down);
}

void InputManager::SetJoystickAxis(int row, int axisIndex, float value)
{
    if (row >= 0 && row < kJoystickRowCount && axisIndex >= 0 && axisIndex < kJoystickAxisCount)
        joystickAxes[row][axisIndex] = value;
}

float InputManager::GetJoystickAxis(int row, int axisIndex) const
{
    if (row < 0 || static_cast<size_t>(row) >= joystickAxes.size())
        return 0.0f;
    const std::vector<float>& values = joystickAxes[row];
    return axisIndex >= 0 && static_cast<size_t>(axisIndex) < values.size() ? values[axisIndex] : 0.0f;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManager();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    if (!joystickAxes.empty())
    {
        // Row 0: per axis the strongest deflection; the first joystick wins ties.
        std::vector<float>& all = joystickAxes[0];
        std::fill(all.begin(), all.end(), 0.0f);
        for (size_t row = 1; row < joystickAxes.size(); ++row)
        {
            const std::vector<float>& values = joystickAxes[row];
            const size_t count = std::min(all.size(), values.size());
            for (size_t i = 0; i < count; ++i)
                if (std::fabs(values[i]) > std::fabs(all[i]))
                    all[i] = values[i];
        }
    }
    for (InputAxis& axis : m_Axes)
        axis.Update(deltaTime);
}

void InputManager::ClearFrameInput()
{
    keysDownThisFrame.Clear();
    keysUpThisFrame.Clear();
    std::fill(std::begin(mouseDelta), std::end(mouseDelta), 0.0f);
    inputString = String();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    keysHeld.Clear();
    keysDownThisFrame.Clear();
    keysUpThisFrame.Clear();
    for (std::vector<float>& row : joystickAxes)
        std::fill(row.begin(), row.end(), 0.0f);
    std::fill(std::begin(mouseDelta), std::end(mouseDelta), 0.0f);
}

void InputManager::ResetAxesWhenTextFieldGotFocus()
{
    if (textFieldInput && !m_TextFieldInputBefore)
        ResetInputAxes();
}

bool InputManager::GetKey(int code) const
{
    return IsValidKey(code) && (keysHeld.Get(code) || keysDownThisFrame.Get(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return IsValidKey(code) && keysDownThisFrame.Get(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return IsValidKey(code) && keysUpThisFrame.Get(code);
}

bool InputManager::GetMouseButton(int button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKey(kMouseButton0KeyCode + button);
}

bool InputManager::GetMouseButtonDown(int button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyDown(kMouseButton0KeyCode + button);
}

bool InputManager::GetMouseButtonUp(int button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyUp(kMouseButton0KeyCode + button);
}

template <class Test> bool InputManager::AnyButton(const char* name, bool keyAxesOnly, Test test) const
{
    if (name == nullptr)
        return false;
    const uint32_t hash = HashAxisName(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(hash, name) || (keyAxesOnly && axis.type != kAxisKeyOrButton))
            continue;
        if (test(axis.positiveButton) || test(axis.negativeButton) || test(axis.altPositiveButton) ||
            test(axis.altNegativeButton))
            return true;
    }
    return false;
}

bool InputManager::GetButton(const char* name) const
{
    return AnyButton(name, false, [this](int code) { return GetKey(code); });
}

bool InputManager::GetButtonDown(const char* name) const
{
    return AnyButton(name, true, [this](int code) { return GetKeyDown(code); });
}

bool InputManager::GetButtonUp(const char* name) const
{
    return AnyButton(name, true, [this](int code) { return GetKeyUp(code); });
}

template <class Reduce> float InputManager::ReduceAxes(const char* name, Reduce reduce) const
{
    if (name == nullptr)
        return 0.0f;
    const uint32_t hash = HashAxisName(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(hash, name))
            continue;
        const float candidate = reduce(axis);
        // A later axis wins only when strictly stronger.
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

float InputManager::GetAxis(const char* name) const
{
    return ReduceAxes(name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(const char* name) const
{
    return ReduceAxes(name,
                      [](const InputAxis& axis) { return axis.type == kAxisKeyOrButton ? axis.rawValue : axis.value; });
}

bool InputManager::FindFirstKeyDown(int& code) const
{
    for (int c = 0; c < kKeyCodeCount; ++c)
    {
        if (c == kAnyJoystickButton0KeyCode)
            c = kJoystick1Button0KeyCode;
        if (keysDownThisFrame.Get(c))
        {
            code = c;
            return true;
        }
    }
    return false;
}

String InputManager::GetAxisDescription(const InputAxis& axis, bool negative) const
{
    const bool hasNegative = axis.negativeButton != 0;
    const String& base = axis.descriptiveName.Empty() ? axis.GetName() : axis.descriptiveName;
    if (negative)
    {
        if (!axis.descriptiveNegativeName.Empty())
            return axis.descriptiveNegativeName;
        String label = base;
        label.Append(" (-)");
        return label;
    }
    String label = base;
    const bool suffix =
        axis.descriptiveName.Empty() ? hasNegative : hasNegative && axis.descriptiveNegativeName.Empty();
    if (suffix)
        label.Append(" (+)");
    return label;
}

template <class Stream> void InputManager::TransferSyncState(Stream& stream)
{
    stream.transfer.Transfer(m_Axes, "m_Axes");
    int32_t rowCount = static_cast<int32_t>(joystickAxes.size());
    const size_t rows = stream.Count(rowCount, sizeof(int32_t));
    if constexpr (Stream::kReading)
        joystickAxes.assign(rows, {});
    for (std::vector<float>& row : joystickAxes)
    {
        int32_t count = static_cast<int32_t>(row.size());
        const size_t values = stream.Count(count, sizeof(float));
        if constexpr (Stream::kReading)
            row.resize(values);
        stream.Values(row.data(), row.size());
    }
    TransferBits(stream, keysHeld);
    TransferBits(stream, keysDownThisFrame);
    TransferBits(stream, keysUpThisFrame);
    stream.Values(mouseDelta, 4);
    stream.Values(mousePosition, 2);
    stream.Values(reserved, 2);
}

void InputManager::WriteSyncState(BinaryWriteTransfer& writer)
{
    SyncStateWriter stream{writer};
    TransferSyncState(stream);
}

void InputManager::ReadSyncState(BinaryReadTransfer& reader)
{
    SyncStateReader stream{reader};
    TransferSyncState(stream);
}

void InputManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{13, "InputManager"};
    info.facts.globalManagerSlot = kInputManagerSlot;
    RegisterObjectClass<InputManager>(registry, info);
}

InputManager* GetInputManager()
{
    return ObjectCast<InputManager>(GlobalManagerSlots::GetManager(kInputManagerSlot));
}

// ---------------------------------------------------------------------------
// Joystick names

JoystickNameRegistry& GetJoystickNameRegistry()
{
    CreateDeferredStaticRecord<JoystickNameRegistry>(&s_JoystickNames);
    return *GetDeferredStaticInstance<JoystickNameRegistry>(s_JoystickNames);
}

void JoystickNameRegistry::RefreshSystemNames()
{
    const double now = m_Clock != nullptr ? m_Clock() : GetHighResolutionTime();
    if (now - m_LastRefresh <= 1.0)
        return;
    m_LastRefresh = now;
    m_SystemNames.clear();
    if (m_GetSystemNames != nullptr)
        m_GetSystemNames(m_SystemNames);
}

int JoystickNameRegistry::GetJoystickIndex(const char* name, bool addWhenMissing)
{
    RefreshSystemNames();
    const int systemCount = static_cast<int>(m_SystemNames.size());
    const char* wanted = name != nullptr ? name : "";
    for (size_t i = 0; i < m_Registered.size(); ++i)
        if (std::strcmp(m_Registered[i].name.CStr(), wanted) == 0)
            return static_cast<int>(i) + systemCount;
    if (!addWhenMissing)
        return -1;
    m_Registered.push_back({String(wanted), true});
    return static_cast<int>(m_Registered.size()) - 1 + systemCount;
}

void JoystickNameRegistry::SetJoystickConnected(const char* name, bool connected)
{
    for (Registered& joystick : m_Registered)
        if (name != nullptr && std::strcmp(joystick.name.CStr(), name) == 0)
            joystick.connected = connected;
}

void JoystickNameRegistry::GetRegisteredJoystickNames(std::vector<String>& names) const
{
    names.clear();
    for (const Registered& joystick : m_Registered)
        names.push_back(joystick.connected ? joystick.name : String());
}

// ---------------------------------------------------------------------------
// Sensors

const CompassData& GetEmptyCompassData()
{
    static const CompassData empty = {};
    return empty;
}

void ClearLocationData(void* record32Bytes)
{
    std::memset(record32Bytes, 0, 32);
}

void ClearVector3(float* vector)
{
    vector[0] = vector[1] = vector[2] = 0.0f;
}
