// Preset texts read against a material's inputs; the values read are only
// for inputs that exist and take them.

#include <string>

#include "Runtime/ProceduralMaterials/SubstancePreset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceInputs inputs;
    for (const char* name : {"shade", "$randomseed", "$outputsize", "photo"})
    {
        SubstanceInput input;
        input.name = name;
        input.internalType = name[0] == 's'   ? kSubstanceInputFloat3
                             : name[0] == 'p' ? kSubstanceInputImage
                                              : kSubstanceInputInt2;
        inputs.push_back(input);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PresetInputValue> values;
    ReadPresetText(text.c_str(), inputs, values);
    for (const PresetInputValue& value : values)
        if (value.input == nullptr || value.input->internalType == kSubstanceInputImage)
            __builtin_trap();
    return 0;
}
