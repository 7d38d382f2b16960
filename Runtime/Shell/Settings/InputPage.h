#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// The "Input" page of the screen selector as a model: one row per axis
// direction, the binding texts, the capture of a new binding and the
// preferences it writes.

// The fields of an input axis the page uses.
struct InputPageAxis
{
    String name;
    String descriptiveName;
    String descriptiveNegativeName;
    int32_t positiveButton = 0, negativeButton = 0, altPositiveButton = 0, altNegativeButton = 0;
    // 0 key or mouse button, 1 mouse movement, 2 joystick axis.
    int32_t type = 0;
    int32_t axis = 0;
    int32_t joyNum = 0;
};

constexpr int kInputKeyCodeCount = 570;
// One step of a capture: the keys down and every joystick's axis values.
struct InputCaptureFrame
{
    std::bitset<kInputKeyCodeCount> keysDown;
    std::vector<std::vector<float>> joystickAxes;
};

// The input manager's key names (filled by the input area).
using InputKeyNameFunction = String (*)(int keyCode);

class InputPageModel
{
public:
    InputPageModel(std::vector<InputPageAxis>& axes, InputKeyNameFunction keyName) : m_Axes(axes), m_KeyName(keyName) {}

    int GetInputRowCount() const;
    // Null for a row past the last.
    InputPageAxis* GetInputRow(int row, bool& negative) const;
    String GetInputRowLabel(int row) const;
    String KeyCodeDisplayName(int keyCode) const;
    // The texts of the three columns.
    void FillInputList();
    // The capture prompt; empty for no row.
    String CapturePrompt(int row) const;
    // A capture over a sequence of frames (the first is the snapshot):
    // keys and buttons end it with a key out; a joystick axis moved by more
    // than 0.3 ends it with success; Escape or the left button end a joystick
    // capture.
    bool CaptureInputBinding(int row, const std::vector<InputCaptureFrame>& frames, int& key, int& joystick,
                             int& axis) const;
    // The double click on a binding cell: captures, stores and saves.
    void OnInputCellDoubleClicked(int row, bool secondary, const std::vector<InputCaptureFrame>& frames);

    struct Row
    {
        String label, primary, secondary;
    };
    std::vector<Row> rows;

private:
    void SaveKeyPreferences(const InputPageAxis& axis) const;
    std::vector<InputPageAxis>& m_Axes;
    InputKeyNameFunction m_KeyName;
};

// The first key down among codes 0..329 and 350..569; -1 when none.
int GetAnyKeyDown(const std::bitset<kInputKeyCodeCount>& keys);
// The axis (joystick index from 1) that moved most, by more than 0.3.
bool FindMovedJoystickAxis(const std::vector<std::vector<float>>& first, const std::vector<std::vector<float>>& second,
                           int& joystick, int& axis);

// The input manager's name lookup (0 for an unknown name).
using InputKeyCodeFunction = int (*)(const char* name);
// Applies the saved bindings: the four key names of key axes (a known name
// replaces its button) and the joystick number and axis of joystick axes
// (when they are decimal numbers). Other axis types are skipped.
void LoadInputBindingsFromPrefs(std::vector<InputPageAxis>& axes, InputKeyCodeFunction keyCode);
