// The screen selector's input page over the input manager's axes: the saved
// bindings read back at start-up.
#include <vector>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/InputPageBindings.h"
#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Shell/Settings/InputPage.h"

namespace
{
// Copies what the input page works with, including the name, descriptive names and type, which
// FromPageAxis does not copy back.
InputPageAxis ToPageAxis(const InputAxis& axis)
{
    InputPageAxis page;
    page.name = axis.GetName();
    page.descriptiveName = axis.descriptiveName;
    page.descriptiveNegativeName = axis.descriptiveNegativeName;
    page.positiveButton = axis.positiveButton;
    page.negativeButton = axis.negativeButton;
    page.altPositiveButton = axis.altPositiveButton;
    page.altNegativeButton = axis.altNegativeButton;
    page.type = axis.type;
    page.axis = axis.axis;
    page.joyNum = axis.joyNum;
    return page;
}

// Writes back the four buttons, the axis and the joystick number. The name, descriptive names and
// type keep the values the manager's axis already has.
void FromPageAxis(const InputPageAxis& page, InputAxis& axis)
{
    axis.positiveButton = page.positiveButton;
    axis.negativeButton = page.negativeButton;
    axis.altPositiveButton = page.altPositiveButton;
    axis.altNegativeButton = page.altNegativeButton;
    axis.axis = page.axis;
    axis.joyNum = page.joyNum;
}
} // namespace

void LoadInputBindingsFromPrefs()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    std::vector<InputPageAxis> axes;
    for (const InputAxis& axis : input->GetAxes())
        axes.push_back(ToPageAxis(axis));
    LoadInputBindingsFromPrefs(axes, &KeyNameToCode);
    // The page axes were pushed in GetAxes() order, so the index alone pairs each one with its
    // source axis. This holds only while the vector keeps its order and length between the two
    // loops.
    size_t i = 0;
    for (InputAxis& axis : input->GetAxes())
        FromPageAxis(axes[i++], axis);
}
