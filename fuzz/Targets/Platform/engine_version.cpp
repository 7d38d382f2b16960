// Engine version texts, and comparisons between two of them.

#include "Runtime/Foundation/Utilities/EngineVersion.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> pieces = SplitAtNul(data, size);
    EngineVersion first(pieces.empty() ? "" : pieces[0].c_str());
    EngineVersion second;
    (void)second.Parse(pieces.size() > 1 ? pieces[1].c_str() : "");
    // A strict weak order: never both less than the other.
    if (first < second && second < first)
        __builtin_trap();
    if (first == second && (first < second || second < first))
        __builtin_trap();
    return 0;
}
