#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

class TypeRegistry;
class BinaryReadTransfer;
class BinaryWriteTransfer;

// The 32-bit FNV-1a hash of a name's bytes, which named lookups compare first.
uint32_t HashAxisName(const char* name);

// Key states: bit n is key code n.
struct KeyBitArray
{
    static constexpr uint32_t kBitCount = kKeyCodeCount;
    static constexpr uint32_t kWordCount = (kBitCount + 31) / 32;

    bool Get(int code) const { return (words[code >> 5] >> (code & 31)) & 1u; }
    void Set(int code, bool value)
    {
        const uint32_t bit = 1u << (code & 31);
        words[code >> 5] = value ? words[code >> 5] | bit : words[code >> 5] & ~bit;
    }
    void Clear();
    bool Any() const;

    uint32_t words[kWordCount] = {};
};

enum InputAxisType
{
    kAxisKeyOrButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

// One named virtual axis. Buttons are key codes at run time and key names in
// files.
class InputAxis
{
public:
    static constexpr int kSerializedVersion = 3;
    static const char* GetTypeString() { return "InputAxis"; }

    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // One frame of smoothing with the frame's step (seconds).
    virtual void Update(float deltaTime);

    void SetName(const char* name);
    const String& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return nameHash; }
    bool HasName(uint32_t hash, const char* name) const;

    String descriptiveName;
    String descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kAxisKeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    template <class TransferFunction> void TransferButton(TransferFunction& transfer, int32_t& code, const char* name);
    void UpdateButtons(double dt);
    void UpdateJoystick();

    String m_Name;
    uint32_t nameHash = HashAxisName("");
};

// Turns device state into named axes and buttons, key states, the mouse,
// joystick axes and typed text (global manager slot 1). Registered as
// "InputManager", 13.
class InputManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 2;
    static constexpr int kJoystickRowCount = 12;
    static constexpr int kJoystickAxisCount = 28;

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Clears every input state.
    void CheckConsistency() override { ResetInputAxes(); }
    // The default axes only.
    void Reset() override;

    // Raw-state writers of the device layer. The code must be below 570.
    void SetKeyState(int code, bool down);
    // Ignored outside 12 rows and 28 axes; row 0 is recomputed every frame.
    void SetJoystickAxis(int row, int axisIndex, float value);
    float GetJoystickAxis(int row, int axisIndex) const;

    // Once per frame: the strongest joystick deflections into row 0, then
    // every axis's smoothing step with the time manager's frame step.
    void ProcessInput();
    void ProcessInput(float deltaTime);
    // The end of the frame: the per-frame key bits, the mouse delta and the text.
    void ClearFrameInput();
    void ResetInputAxes();
    // The text-field guard around the GUI: remembers the flag, then resets
    // the axes when a text field took focus since.
    void RememberTextFieldInput() { m_TextFieldInputBefore = textFieldInput; }
    void ResetAxesWhenTextFieldGotFocus();

    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetAnyKey() const { return keysHeld.Any() || keysDownThisFrame.Any(); }
    bool GetAnyKeyDown() const { return keysDownThisFrame.Any(); }
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    // The lowest code that went down this frame, skipping the any-joystick codes.
    bool FindFirstKeyDown(int& code) const;
    // The label of an axis direction for the input-settings dialog.
    String GetAxisDescription(const InputAxis& axis, bool negative) const;

    // Quit requests kept for the player shell, always written together.
    void SetQuitRequested(bool requested) { quitRequested = quitPending = requested; }
    bool IsQuitRequested() const { return quitRequested; }
    bool IsQuitPending() const { return quitPending; }

    // The raw state block of the cluster synchronisation, native byte order.
    void WriteSyncState(BinaryWriteTransfer& writer);
    void ReadSyncState(BinaryReadTransfer& reader);

    TransferVector<InputAxis>& GetAxes() { return m_Axes; }

    static void RegisterClass(TypeRegistry& registry);

    // Written by the device layer.
    float mouseDelta[4] = {};
    float mousePosition[2] = {};
    String inputString;
    String compositionString;
    bool imeIsSelected = false;
    // Written by the script bindings.
    float compositionCursorPos[2] = {};
    bool textFieldInput = false;
    bool eatKeyPressOnTextFieldFocus = true;
    int32_t imeCompositionMode = 0;
    bool simulateMouseWithTouches = true;

private:
    template <class Reduce> float ReduceAxes(const char* name, Reduce reduce) const;
    template <class Test> bool AnyButton(const char* name, bool keyAxesOnly, Test test) const;
    void InstallDefaultAxes();
    template <class Stream> void TransferSyncState(Stream& stream);

    TransferVector<InputAxis> m_Axes;
    KeyBitArray keysHeld;
    KeyBitArray keysDownThisFrame;
    KeyBitArray keysUpThisFrame;
    std::vector<std::vector<float>> joystickAxes;
    int32_t reserved[2] = {};
    bool quitRequested = false;
    bool quitPending = false;
    bool m_TextFieldInputBefore = false;
};

// The manager in global manager slot 1, or null.
InputManager* GetInputManager();

// The process-wide registry of joysticks that are not system devices (VR
// controllers get joystick numbers here). The system names come from the
// device layer, refreshed at most once a second.
class JoystickNameRegistry
{
public:
    using SystemNamesFunction = void (*)(std::vector<String>& names);
    using ClockFunction = double (*)();

    // The registered index plus the system joystick count, or -1 when the
    // name is not registered and not added.
    int GetJoystickIndex(const char* name, bool addWhenMissing);
    void SetJoystickConnected(const char* name, bool connected);
    // Per registered joystick its name when connected, else "".
    void GetRegisteredJoystickNames(std::vector<String>& names) const;
    const std::vector<String>& GetSystemJoystickNames() const { return m_SystemNames; }

    // Filled by the device layer at start-up; without it there are no system joysticks.
    void SetSystemNamesFunction(SystemNamesFunction function) { m_GetSystemNames = function; }
    void SetClock(ClockFunction clock) { m_Clock = clock; }

private:
    struct Registered
    {
        String name;
        bool connected;
    };
    void RefreshSystemNames();

    double m_LastRefresh = -2.0;
    std::vector<String> m_SystemNames;
    std::vector<Registered> m_Registered;
    SystemNamesFunction m_GetSystemNames = nullptr;
    ClockFunction m_Clock = nullptr;
};
JoystickNameRegistry& GetJoystickNameRegistry();

// The sensor records of a desktop without sensors.
struct CompassData
{
    float magneticHeading;
    float trueHeading;
    float headingAccuracy;
    float rawVector[3];
    double timestamp;
};
const CompassData& GetEmptyCompassData();
void ClearLocationData(void* record32Bytes);
void ClearVector3(float* vector);
