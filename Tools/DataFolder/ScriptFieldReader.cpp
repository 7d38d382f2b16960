// The script field reader: a child run of the composer that starts the
// scripting runtime on a data folder's assemblies, makes a script behaviour
// of each class asked for (its instance constructed as the player constructs
// it) and answers with the class's serialized fields and their initial
// values, written through the engine's own field transfer.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Serialization/ManagedFieldTransfer.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tools/DataFolder/ScriptClassNames.h"
#include "Tools/DataFolder/ScriptFieldLayouts.h"

namespace DataFolderComposing
{
namespace
{
bool IsEngineNamespace(const std::string& nameSpace)
{
    return nameSpace == "SorviEngine" || nameSpace.rfind("SorviEngine.", 0) == 0;
}

// The name a description gives a script class: "Namespace.Class" in a namespace.
std::string ScriptClassName(ScriptingClassPtr klass)
{
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    return nameSpace.empty() ? ScriptingClassGetName(klass) : nameSpace + "." + ScriptingClassGetName(klass);
}

// The classes the script class's [RequireComponent] attributes name: engine
// components by their class name, other classes as script classes (none
// the class itself is); and the game's classes it derives from.
void AddRequiredClasses(ScriptingClassPtr klass, ScriptFieldLayout& layout)
{
    for (ScriptingClassPtr base = ScriptingClassGetParent(klass);
         base != nullptr && !IsEngineNamespace(ScriptingClassGetNamespace(base)); base = ScriptingClassGetParent(base))
        layout.baseScripts.push_back(ScriptClassName(base));
    DynamicArray<ScriptingClassPtr> required(kMemTempAlloc);
    if (!GetScriptingBackend().GetRequiredComponents(klass, required))
        return;
    const TypeDescriptor* component = TypeOf<Component>();
    for (ScriptingClassPtr requiredClass : required)
    {
        if (requiredClass == nullptr)
            continue;
        const std::string name = ScriptingClassGetName(requiredClass);
        const TypeDescriptor* engine = IsEngineNamespace(ScriptingClassGetNamespace(requiredClass))
                                           ? GetTypeRegistry()->FindByName(name.c_str())
                                           : nullptr;
        if (engine != nullptr && engine->IsDerivedFrom(component))
            layout.requiredComponents.push_back(name);
        else if (engine == nullptr && !ScriptingClassIsSubclassOf(klass, requiredClass))
            layout.requiredScripts.push_back(ScriptClassName(requiredClass));
    }
}

// The class's fields and initial values, or why there are none.
ScriptFieldLayout ReadLayout(const char* className, const char* scriptAssembly)
{
    ScriptFieldLayout layout;
    MonoScript* script = Object::Produce<MonoScript>();
    const NamespacedClassName named = SplitScriptClassName(className);
    script->SetScriptClassName(named.name.c_str(), named.nameSpace.c_str());
    script->SetAssemblyName(scriptAssembly);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(script);
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingClassPtr klass = behaviour->GetClass();
    if (instance == nullptr || klass == nullptr)
        layout.problem =
            std::string("no script behaviour of the class '") + className + "' can be made from " + scriptAssembly;
    else
    {
        layout.fields = std::make_unique<TypeTree>(kMemTypeTree);
        TypeTreeBuildTransfer build(*layout.fields, 0);
        build.BeginTransfer("Base", className, nullptr, kNoTransferMetaFlags);
        TransferManagedFieldsTypeTreeBuild(build, instance, klass, behaviour->GetScriptCache());
        build.EndTransfer();
        DynamicArray<uint8_t> buffer(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(buffer, 0);
            TransferManagedFieldsBinaryWrite(writer, instance, klass, behaviour->GetScriptCache());
            writer.Complete();
        }
        layout.bytes.assign(buffer.begin(), buffer.end());
        AddRequiredClasses(klass, layout);
    }
    DestroyObjectInstance(behaviour);
    DestroyObjectInstance(script);
    return layout;
}
} // namespace

int RunScriptFieldReader(int argc, char** argv)
{
    if (argc < 6)
    {
        fprintf(stderr, "%s <folder> <answer file> <script assembly> <assembly count> <assemblies...> <classes...>\n",
                kScriptFieldReaderOption);
        return 2;
    }
    const String folder(argv[2]);
    const char* answerPath = argv[3];
    const char* scriptAssembly = argv[4];
    const int assemblyCount = std::atoi(argv[5]);
    if (assemblyCount < 0 || assemblyCount > argc - 6)
    {
        fprintf(stderr, "the assembly count %s is not that of the names given\n", argv[5]);
        return 2;
    }
    // As the player starts it: the folder's Managed and Mono folders, the
    // folder's runtime library when it ships one (else the system's).
    SetCurrentDirectory(folder);
    String library, unused;
    GetMonoPaths(library, unused);
    const String runtimeFolder = AppendPathName(folder, "Mono");
    const String shipped = AppendPathName(runtimeFolder, GetLastPathNameComponent(library));
    if (IsFileCreated(shipped))
        library = shipped;
    const std::vector<String> searchPaths = {AppendPathName(folder, "Managed"), runtimeFolder};
    if (!LoadMono(searchPaths, GetMonoConfigFolder(runtimeFolder), library, nullptr, 0))
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    std::vector<String> names;
    for (int i = 0; i < assemblyCount; ++i)
        names.push_back(String(argv[6 + i]));
    MonoManager* manager = Object::Produce<MonoManager>();
    GlobalManagerSlots::SetManager(kMonoManagerSlot, manager);
    manager->SetAssemblyNames(names);
    manager->ReloadAllAssemblies();

    // The classes asked for, then the script classes they require.
    ScriptFieldLayouts layouts;
    std::vector<std::string> classes(argv + 6 + assemblyCount, argv + argc);
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (layouts.count(classes[i]) != 0)
            continue;
        ScriptFieldLayout& layout = layouts[classes[i]] = ReadLayout(classes[i].c_str(), scriptAssembly);
        classes.insert(classes.end(), layout.requiredScripts.begin(), layout.requiredScripts.end());
    }
    const std::vector<uint8_t> answer = WriteScriptFieldLayouts(layouts);
    std::ofstream out(answerPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(answer.data()), static_cast<std::streamsize>(answer.size()));
    out.close();
    if (!out)
    {
        fprintf(stderr, "cannot write %s\n", answerPath);
        return 1;
    }
    // The runtime is not shut down: the process ends here.
    fflush(stdout);
    std::_Exit(0);
}
} // namespace DataFolderComposing
