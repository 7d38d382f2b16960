// Visibility expressions of procedural inputs, over a few inputs of each kind.

#include <string>

#include "Runtime/ProceduralMaterials/VisibleIf.h"

namespace
{
SubstanceInputs MakeInputs()
{
    SubstanceInputs inputs;
    const struct
    {
        const char* name;
        int kind, internalType;
    } kinds[] = {{"a", 1, kSubstanceInputFloat},
                 {"color", 1, kSubstanceInputFloat4},
                 {"flag", 0, kSubstanceInputInt},
                 {"$outputsize", 1, kSubstanceInputInt2},
                 {"photo", 8, kSubstanceInputImage}};
    for (const auto& k : kinds)
    {
        // A fresh input on every pass, so nothing carries over from the entry before.
        SubstanceInput input;
        input.name = k.name;
        input.type = k.kind;
        input.internalType = k.internalType;
        // Set whatever the kind, so "flag" and "photo" hold 1.5 here too; the other components
        // stay as SubstanceInput leaves them.
        input.value.scalar[0] = 1.5f;
        inputs.push_back(input);
    }
    return inputs;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and shared by later ones; const keeps one run from changing what the
    // next sees.
    static const SubstanceInputs inputs = MakeInputs();
    // The copy adds the terminator that the raw bytes lack.
    const std::string expression(reinterpret_cast<const char*>(data), size);
    EvaluateVisibleIfRPN(BuildVisibleIfRPN(expression.c_str(), inputs));
    return 0;
}
