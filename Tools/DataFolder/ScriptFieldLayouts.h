#pragma once

// The serialized fields of the game's script classes as the player reads
// them, with the initial values each class gives them. A child run of the
// composer ("sorvi-compose --script-fields ...") starts the scripting runtime
// on the data folder's assemblies, constructs each class (its field
// initialisers and constructor run) and writes its fields through the
// engine's own field transfer; its answer file comes back here. The composer
// appends the fields to every script behaviour it writes, and a description's
// 'field' words set them per object.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/TypeTree.h"

class GameObject;
class MonoBehaviour;
class SerializedFileWriter;
struct ComposedObject;
struct ComposedScene;

namespace DataFolderComposing
{
struct ScriptFieldLayout
{
    // Why the class has no fields to write ("" when it has its layout).
    std::string problem;
    // A root holding one node per serialized field, as the class's type tree
    // lists them after the behaviour's own fields.
    std::unique_ptr<TypeTree> fields;
    // The fields' stream bytes holding the class's initial values, from a
    // position that is a multiple of 4 in the object.
    std::vector<uint8_t> bytes;
    // What the class's [RequireComponent] attributes (its own and its base
    // classes') name: engine component classes, and script classes of the
    // game, which the composer adds as AddComponent would.
    std::vector<std::string> requiredComponents;
    std::vector<std::string> requiredScripts;
    // The game's classes it derives from, nearest first: a script of the
    // class is one of these too when a requirement is checked.
    std::vector<std::string> baseScripts;
};
using ScriptFieldLayouts = std::map<std::string, ScriptFieldLayout>;

constexpr char kScriptFieldReaderOption[] = "--script-fields";

// The answer file: "SFL2", the class count, then per class its name, its
// problem, its field tree (the engine's blob form) and its bytes, each a
// 32-bit little-endian length and its bytes, then its required component
// and script classes and its base script classes, each list a 32-bit count
// and that many names. The classes the asked ones require are answered too.
std::vector<uint8_t> WriteScriptFieldLayouts(const ScriptFieldLayouts& layouts);
// False with the reason when the bytes are no such answer.
bool ReadScriptFieldLayouts(const uint8_t* data, size_t size, ScriptFieldLayouts& layouts, std::string& error);

// Runs the field reader on the data folder (its Managed folder holds the
// assemblies, named as the scripting manager names them) for the classes of
// the game's assembly. The reader is this program when it is the composer,
// else the sorvi-compose of the build this program runs from.
bool ReadScriptFieldLayoutsOf(const std::string& folder, const std::vector<std::string>& assemblyNames,
                              const std::string& scriptAssembly, const std::vector<std::string>& classes,
                              ScriptFieldLayouts& layouts, std::string& error);

// The reader's side, in the child: "--script-fields <folder> <answer file>
// <script assembly> <assembly count> <assembly names...> <classes...>", in a
// program whose engine is registered and whose command line names the folder
// as its data folder. Returns the exit code.
int RunScriptFieldReader(int argc, char** argv);

// Appends the layout's field nodes to an object's tree.
void AppendScriptFieldNodes(const ScriptFieldLayout& layout, TypeTree& tree);

// An engine object a reference field may hold: the field's class (the name
// in "PPtr<$...>") and the name the description gave; false with the reason.
using ScriptReferenceResolver =
    std::function<bool(const std::string& className, const std::string& name, int32_t& instanceID, std::string& error)>;

// Sets a field (a name, or "a.b" into a nested class) in bytes laid out as
// the layout's fields, from the description's words: one number a number
// (true, false, 1 or 0 a bool), one word a text, the numbers of a vector, colour,
// rectangle or quaternion in order, the name of an object or asset (or
// "none") a reference, and for an array every element's values one after
// another. False with the reason.
bool SetScriptFieldValue(const ScriptFieldLayout& layout, std::vector<uint8_t>& bytes, const std::string& path,
                         const std::vector<std::string>& values, const ScriptReferenceResolver& resolve,
                         std::string& error);

// Writes a script behaviour with its fields after its own: its tree with the
// layout's nodes, its data with the bytes.
void AddScriptBehaviour(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localID,
                        const ScriptFieldLayout& layout, const std::vector<uint8_t>& bytes);

// What the object's scripts' [RequireComponent] attributes bring, as
// AddComponent brings it: the engine components, and the script classes the
// object does not have (a listed script of a class derived from one has it),
// each once, their own requirements included. None without layouts.
struct RequiredByScripts
{
    std::vector<std::string> components;
    std::vector<std::string> scripts;
};
RequiredByScripts RequiredByScriptsOf(const ComposedObject& description, const ScriptFieldLayouts* layouts);
// The object's scripts, then those they require.
std::vector<std::string> ScriptsOf(const ComposedObject& description, const ScriptFieldLayouts* layouts);

class FileComposer;
class SceneAssets;
// Sets the 'field' words of the scene's objects (made: their game objects, in
// the scene's order) on the behaviours the file writes; references name
// objects of the scene and the description's assets. False with the reason,
// the object's place (place) first.
bool ApplyScriptFieldWords(const ComposedScene& scene, const std::vector<GameObject*>& made, SceneAssets& assets,
                           FileComposer& file, std::string (*place)(const ComposedObject&), std::string& error);
} // namespace DataFolderComposing
