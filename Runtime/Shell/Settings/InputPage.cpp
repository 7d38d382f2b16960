#include "Runtime/Shell/Settings/InputPage.h"

#include <cmath>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Settings/InputBindingText.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"

namespace
{
bool HasRows(const InputPageAxis& axis)
{
    return axis.type == 0 || axis.type == 2;
}

String JoystickText(const InputPageAxis& axis)
{
    return FormatString("Joystick %d axis %d", axis.joyNum, axis.axis);
}

void SaveString(const char* prefix, const String& name, const String& value)
{
    PlayerPrefsSetString((String(prefix) + name).CStr(), value);
}
} // namespace

int GetAnyKeyDown(const std::bitset<kInputKeyCodeCount>& keys)
{
    for (int code = 0; code < kInputKeyCodeCount; ++code)
    {
        if (code == 330)
            code = 350;
        if (keys.test(code))
            return code;
    }
    return -1;
}

bool FindMovedJoystickAxis(const std::vector<std::vector<float>>& first, const std::vector<std::vector<float>>& second,
                           int& joystick, int& axis)
{
    float best = 0.3f;
    bool found = false;
    const size_t count = std::min(first.size(), second.size());
    for (size_t j = 1; j < count; ++j)
        for (size_t k = 0; k < first[j].size() && k < second[j].size(); ++k)
        {
            const float d = std::fabs(second[j][k] - first[j][k]);
            if (d > best)
            {
                best = d;
                joystick = int(j);
                axis = int(k);
                found = true;
            }
        }
    return found;
}

int InputPageModel::GetInputRowCount() const
{
    int count = 0;
    for (const InputPageAxis& axis : m_Axes)
        if (HasRows(axis))
            count += axis.negativeButton != 0 ? 2 : 1;
    return count;
}

InputPageAxis* InputPageModel::GetInputRow(int row, bool& negative) const
{
    int number = 0;
    for (InputPageAxis& axis : m_Axes)
    {
        if (!HasRows(axis))
            continue;
        if (number++ == row)
        {
            negative = false;
            return &axis;
        }
        if (axis.negativeButton != 0 && number++ == row)
        {
            negative = true;
            return &axis;
        }
    }
    return nullptr;
}

String InputPageModel::GetInputRowLabel(int row) const
{
    bool negative = false;
    const InputPageAxis* axis = GetInputRow(row, negative);
    if (axis == nullptr)
        return String();
    const String& base = axis->descriptiveName.Empty() ? axis->name : axis->descriptiveName;
    if (negative)
        return axis->descriptiveNegativeName.Empty() ? base + " (-)" : axis->descriptiveNegativeName;
    if (axis->negativeButton != 0 && axis->descriptiveNegativeName.Empty())
        return base + " (+)";
    return base;
}

String InputPageModel::KeyCodeDisplayName(int keyCode) const
{
    switch (keyCode)
    {
    case 323:
        return "Left Mouse";
    case 324:
        return "Right Mouse";
    case 325:
        return "Middle Mouse";
    default:
        break;
    }
    if (keyCode < 0 || keyCode >= kInputKeyCodeCount || m_KeyName == nullptr)
        return String();
    return m_KeyName(keyCode);
}

void InputPageModel::FillInputList()
{
    rows.clear();
    for (int row = 0; row < GetInputRowCount(); ++row)
    {
        bool negative = false;
        const InputPageAxis& axis = *GetInputRow(row, negative);
        Row texts{GetInputRowLabel(row), String(), String()};
        if (axis.type == 2)
            texts.primary = JoystickText(axis);
        else
        {
            texts.primary = KeyCodeDisplayName(negative ? axis.negativeButton : axis.positiveButton);
            texts.secondary = KeyCodeDisplayName(negative ? axis.altNegativeButton : axis.altPositiveButton);
        }
        rows.push_back(texts);
    }
}

String InputPageModel::CapturePrompt(int row) const
{
    bool negative = false;
    const InputPageAxis* axis = GetInputRow(row, negative);
    if (axis == nullptr)
        return String();
    if (axis->type == 2)
        return "Move the joystick axis for:\r\n" + GetInputRowLabel(row) + " or press escape";
    return "Press a button or key for:\r\n" + GetInputRowLabel(row);
}

bool InputPageModel::CaptureInputBinding(int row, const std::vector<InputCaptureFrame>& frames, int& key, int& joystick,
                                         int& axisNumber) const
{
    key = joystick = axisNumber = -1;
    bool negative = false;
    const InputPageAxis* axis = GetInputRow(row, negative);
    if (axis == nullptr || CapturePrompt(row).Empty() || frames.empty())
        return false;
    const bool joystickAxis = axis->type == 2;
    for (size_t pass = 1; pass < frames.size(); ++pass)
    {
        const InputCaptureFrame& frame = frames[pass];
        if (joystickAxis)
        {
            if (FindMovedJoystickAxis(frames[0].joystickAxes, frame.joystickAxes, joystick, axisNumber))
                return true;
            if (frame.keysDown.test(27) || frame.keysDown.test(323))
                return false;
        }
        else if (const int down = GetAnyKeyDown(frame.keysDown); down >= 0)
        {
            key = down;
            return false;
        }
    }
    return false;
}

void InputPageModel::SaveKeyPreferences(const InputPageAxis& axis) const
{
    SaveString("__Input Key Pos", axis.name, KeyCodeDisplayName(axis.positiveButton));
    SaveString("__Input Key Neg", axis.name, KeyCodeDisplayName(axis.negativeButton));
    SaveString("__Input Key Alt Pos", axis.name, KeyCodeDisplayName(axis.altPositiveButton));
    SaveString("__Input Key Alt Neg", axis.name, KeyCodeDisplayName(axis.altNegativeButton));
}

void InputPageModel::OnInputCellDoubleClicked(int row, bool secondary, const std::vector<InputCaptureFrame>& frames)
{
    bool negative = false;
    InputPageAxis* axis = GetInputRow(row, negative);
    if (axis == nullptr || !HasRows(*axis) || (axis->type == 2 && secondary))
        return;
    int key = -1, joystick = -1, axisNumber = -1;
    const bool captured = CaptureInputBinding(row, frames, key, joystick, axisNumber);
    if (row >= int(rows.size()))
        FillInputList();
    if (axis->type == 0)
    {
        int32_t& field = secondary ? (negative ? axis->altNegativeButton : axis->altPositiveButton)
                                   : (negative ? axis->negativeButton : axis->positiveButton);
        field = key;
        (secondary ? rows[row].secondary : rows[row].primary) = KeyCodeDisplayName(key);
        SaveKeyPreferences(*axis);
    }
    else if (captured)
    {
        axis->joyNum = joystick;
        axis->axis = axisNumber;
        rows[row].primary = JoystickText(*axis);
        SaveString("__Input Joystick Number ", axis->name, FormatString("%d", joystick));
        SaveString("__Input Joystick Axis ", axis->name, FormatString("%d", axisNumber));
    }
}

void LoadInputBindingsFromPrefs(std::vector<InputPageAxis>& axes, InputKeyCodeFunction keyCode)
{
    for (InputPageAxis& axis : axes)
    {
        if (axis.type == 0)
        {
            const struct
            {
                const char* prefix;
                int32_t& field;
            } keys[] = {{"__Input Key Pos", axis.positiveButton},
                        {"__Input Key Neg", axis.negativeButton},
                        {"__Input Key Alt Pos", axis.altPositiveButton},
                        {"__Input Key Alt Neg", axis.altNegativeButton}};
            for (const auto& key : keys)
            {
                const String name = PlayerPrefsGetString((String(key.prefix) + axis.name).CStr(), String());
                const int code = name.Empty() || keyCode == nullptr ? 0 : keyCode(name.CStr());
                if (code != 0)
                    key.field = code;
            }
        }
        else if (axis.type == 2)
        {
            int32_t value = 0;
            if (ParseBindingNumber(
                    PlayerPrefsGetString((String("__Input Joystick Number ") + axis.name).CStr(), String()).CStr(),
                    value))
                axis.joyNum = value;
            if (ParseBindingNumber(
                    PlayerPrefsGetString((String("__Input Joystick Axis ") + axis.name).CStr(), String()).CStr(),
                    value))
                axis.axis = value;
        }
    }
}
