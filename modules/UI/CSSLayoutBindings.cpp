// The flexbox layout bindings: every entry is the layout engine's function
// of the same name (the engine ignores handles that are no live node).
#include <iterator>

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/UserInterface/Layout/FlexLayout.h"
#include "modules/UI/UIBindings.h"

namespace
{
#define CSS_BINDING(Name) "SorviEngine.CSSLayout.Native::" #Name,
const char* const kNames[] = {
#include "modules/UI/CSSLayoutBindings.def"
    nullptr};
#define CSS_BINDING(Name) reinterpret_cast<const void*>(&Name),
const void* const kFunctions[] = {
#include "modules/UI/CSSLayoutBindings.def"
    nullptr};
static_assert(std::size(kNames) == std::size(kFunctions));
static_assert(std::size(kNames) == 76, "the layout table has 75 bindings");
} // namespace

void UIModule::RegisterLayoutBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
