#pragma once

// The game's script classes as a description names them: with their
// namespace ("MyGame.Mover") or, when the name is unique among the game's
// namespaces, without it ("Mover").

#include <string>
#include <vector>

namespace DataFolderComposing
{
struct NamespacedClassName
{
    std::string nameSpace;
    std::string name;
};

// "A.B.Mover" is the class "Mover" of the namespace "A.B"; a name without a
// dot has no namespace.
NamespacedClassName SplitScriptClassName(const std::string& fullName);

// The full names of the classes the description may mean among the
// assembly's classes (full names, as ListAssemblyTypeNames gives them): the
// name itself when a class has it, else every class of that name in a
// namespace. One answer names the class; none or several do not.
std::vector<std::string> FindScriptClasses(const std::string& described, const std::vector<std::string>& classes);
} // namespace DataFolderComposing
