/*
 * Splits script class names at the last dot and matches described names against full ones, purely
 * as text.
 */
#include "Tools/DataFolder/ScriptClassNames.h"

#include <algorithm>

namespace DataFolderComposing
{
NamespacedClassName SplitScriptClassName(const std::string& fullName)
{
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos)
        return {std::string(), fullName};
    return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

std::vector<std::string> FindScriptClasses(const std::string& described, const std::vector<std::string>& classes)
{
    if (std::find(classes.begin(), classes.end(), described) != classes.end())
        return {described};
    std::vector<std::string> found;
    // A name with a dot must match in full: "B.Mover" does not find "A.B.Mover".
    if (described.find('.') != std::string::npos)
        return found;
    // The leading dot makes the match start at a whole name: "Mover" finds "MyGame.Mover" but not
    // "MyGame.FastMover". A class without a namespace was already handled by the exact search.
    const std::string tail = "." + described;
    for (const std::string& candidate : classes)
        if (candidate.size() > tail.size() &&
            candidate.compare(candidate.size() - tail.size(), tail.size(), tail) == 0 &&
            std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    return found;
}
} // namespace DataFolderComposing
