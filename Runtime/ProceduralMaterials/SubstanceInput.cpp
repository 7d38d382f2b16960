/*
 * Looks an input up by text in two passes, names first and labels second, so an input named "size"
 * wins over an earlier one merely labelled "size"; both overloads share one template.
 */
#include "Runtime/ProceduralMaterials/SubstanceInput.h"

#include <cstring>

template <class Inputs> static auto* FindIn(Inputs& inputs, const char* name)
{
    for (auto& input : inputs)
        if (std::strcmp(input.name.CStr(), name) == 0)
            return &input;
    for (auto& input : inputs)
        if (std::strcmp(input.label.CStr(), name) == 0)
            return &input;
    return static_cast<decltype(&inputs[0])>(nullptr);
}

const SubstanceInput* FindSubstanceInput(const SubstanceInputs& inputs, const char* name)
{
    return FindIn(inputs, name);
}

SubstanceInput* FindSubstanceInput(SubstanceInputs& inputs, const char* name)
{
    return FindIn(inputs, name);
}
