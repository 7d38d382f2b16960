#include "Tools/DataFolder/DataFolderComposer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Shell/BuildSettings.h"
#include "Runtime/Shell/GameObjectFactory.h"
#include "Runtime/Shell/PlayerSettings.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line)
    {
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

bool ReadFloats(const std::vector<std::string>& words, size_t& at, float* out, std::string& error)
{
    for (int i = 0; i < 3; ++i)
    {
        if (++at >= words.size())
        {
            error = "three numbers expected after '" + words[at - 1 - i] + "'";
            return false;
        }
        char* end = nullptr;
        out[i] = std::strtof(words[at].c_str(), &end);
        if (end == words[at].c_str() || *end != '\0')
        {
            error = "not a number: '" + words[at] + "'";
            return false;
        }
    }
    return true;
}

bool ParseObject(const std::vector<std::string>& words, ComposedObject& object, std::string& error)
{
    if (words.size() < 2)
    {
        error = "an object needs a name";
        return false;
    }
    object.name = words[1];
    for (size_t at = 2; at < words.size(); ++at)
    {
        if (words[at] == "position")
        {
            if (!ReadFloats(words, at, object.position, error))
                return false;
        }
        else if (words[at] == "rotation")
        {
            if (!ReadFloats(words, at, object.rotationDegrees, error))
                return false;
        }
        else if (words[at] == "script")
        {
            if (++at >= words.size())
            {
                error = "a script class name expected";
                return false;
            }
            object.scripts.push_back(words[at]);
        }
        else if (words[at] == "components")
        {
            object.components.assign(words.begin() + static_cast<long>(at) + 1, words.end());
            break;
        }
        else
        {
            error = "unknown object word '" + words[at] + "'";
            return false;
        }
    }
    return true;
}

// Writes and frees the objects of one file.
class FileComposer
{
public:
    void Add(Object* object, int64_t localID)
    {
        m_Objects.push_back({object, localID});
        m_Writer.MapInstanceID(object->GetInstanceID(), localID);
    }
    bool Write(const fs::path& path, std::string& error)
    {
        for (const auto& [object, localID] : m_Objects)
            m_Writer.AddEngineObject(*object, localID);
        const bool written = m_Writer.WriteToFile(path.string());
        if (!written)
            error = "cannot write " + path.string();
        return written;
    }
    SerializedFileWriter& Writer() { return m_Writer; }

private:
    SerializedFileWriter m_Writer;
    std::vector<std::pair<Object*, int64_t>> m_Objects;
};

// The engine assembly, the reserved empty name, then the game's assemblies.
std::vector<String> AssemblyNames(const DataFolderDescription& description)
{
    std::vector<String> names = {String("SorviEngine.dll"), String()};
    for (const std::string& assembly : description.assemblies)
    {
        const std::string name = fs::path(assembly).filename().string();
        if (name != "SorviEngine.dll")
            names.push_back(String(name.c_str()));
    }
    return names;
}

bool Omitted(const DataFolderDescription& description, const char* className)
{
    return std::find(description.omittedManagers.begin(), description.omittedManagers.end(), className) !=
           description.omittedManagers.end();
}

bool WriteManagers(const DataFolderDescription& description, const fs::path& folder, std::string& error)
{
    FileComposer file;
    std::vector<Object*> made;
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        const TypeDescriptor* type = GlobalManagerSlots::GetSlotType(slot);
        if (type == nullptr || Omitted(description, GlobalManagerSlots::GetSlotClassName(slot)))
            continue;
        Object* manager = Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // A project's managers start from their defaults (a time scale of 1,
        // the default time steps...), not from zeroed fields.
        manager->Reset();
        if (PlayerSettings* settings = ObjectCast<PlayerSettings>(manager))
        {
            settings->companyName = description.company.c_str();
            settings->productName = description.product.c_str();
        }
        if (BuildSettings* build = ObjectCast<BuildSettings>(manager))
        {
            build->m_Version = "5.6.0b4";
            for (const ComposedScene& scene : description.scenes)
                build->scenes.push_back(String(scene.path.c_str()));
            for (int api : description.graphicsApis)
                build->m_GraphicsAPIs.PushBack(api);
        }
        if (MonoManager* scripting = ObjectCast<MonoManager>(manager))
            scripting->SetAssemblyNames(AssemblyNames(description));
        file.Add(manager, slot + 1);
        made.push_back(manager);
    }
    const bool ok = file.Write(folder / "globalgamemanagers", error);
    for (Object* manager : made)
        DestroyObjectInstance(manager);
    return ok;
}

bool WritePreloadDataFile(const fs::path& path, std::string& error)
{
    FileComposer file;
    PreloadData* preload = Object::Produce<PreloadData>();
    file.Add(preload, 1);
    const bool ok = file.Write(path, error);
    DestroyObjectInstance(preload);
    return ok;
}

bool WriteScene(const ComposedScene& scene, const std::string& scriptAssembly, const fs::path& path, std::string& error)
{
    FileComposer file;
    std::vector<GameObject*> made;
    std::vector<Object*> scripts;
    int64_t nextID = 1;
    for (const ComposedObject& description : scene.objects)
    {
        std::vector<const char*> classes = {"Transform"};
        for (const std::string& component : description.components)
        {
            if (GetTypeRegistry()->FindByName(component.c_str()) == nullptr)
            {
                error = "unknown component class '" + component + "' on '" + description.name + "'";
                for (GameObject* gameObject : made)
                    DestroyObjectHierarchy(*gameObject);
                return false;
            }
            classes.push_back(component.c_str());
        }
        for (size_t i = 0; i < description.scripts.size(); ++i)
            classes.push_back("MonoBehaviour");
        classes.push_back(nullptr);
        GameObject* gameObject = CreateGameObjectFromList(description.name.c_str(), true, 0, classes.data());
        if (gameObject == nullptr)
        {
            error = "cannot make '" + description.name + "'";
            return false;
        }
        made.push_back(gameObject);
        const float kDegrees = 3.14159265358979323846f / 180.0f;
        const Vector3f angles(description.rotationDegrees[0] * kDegrees, description.rotationDegrees[1] * kDegrees,
                              description.rotationDegrees[2] * kDegrees);
        Transform* transform = gameObject->GetTransform();
        transform->SetLocalPositionRotationScale(
            Vector3f(description.position[0], description.position[1], description.position[2]),
            EulerToQuaternion(angles, kOrderZXY), Vector3f(1, 1, 1));
        file.Add(gameObject, nextID++);
        size_t scriptIndex = 0;
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
            {
                if (scriptIndex < description.scripts.size())
                {
                    MonoScript* script = Object::Produce<MonoScript>();
                    script->SetScriptClassName(description.scripts[scriptIndex].c_str(), "");
                    script->SetAssemblyName(scriptAssembly.c_str());
                    ++scriptIndex;
                    behaviour->SetScript(script);
                    file.Add(script, nextID++);
                    scripts.push_back(script);
                }
            }
            file.Add(component, nextID++);
        }
    }
    const bool ok = file.Write(path, error);
    for (Object* script : scripts)
        DestroyObjectInstance(script);
    for (GameObject* gameObject : made)
        DestroyObjectHierarchy(*gameObject);
    return ok;
}

bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    bytes = contents.str();
    return true;
}

// Moves every file of the folder but app.info and Managed/ into data.sorvi3d.
bool Pack(const fs::path& folder, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "app.info")
            continue;
        std::string bytes;
        if (!ReadBytes(entry.path(), bytes))
        {
            error = "cannot read " + entry.path().string();
            return false;
        }
        files.emplace_back(name, std::move(bytes));
    }
    const std::string archive = (folder / "data.sorvi3d").string();
    ArchiveBuilder builder;
    if (!builder.Open(archive.c_str(), false) || !builder.BeginBlock(false, 2, 1, 0x20000))
    {
        error = "cannot open " + archive;
        return false;
    }
    uint64_t offset = 0;
    for (const auto& [name, bytes] : files)
    {
        if (!builder.AddData(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
            !builder.AddNode(name.c_str(), 0, offset, bytes.size()))
        {
            error = "cannot add " + name + " to " + archive;
            return false;
        }
        offset += bytes.size();
    }
    if (!builder.Complete())
    {
        error = "cannot complete " + archive;
        return false;
    }
    for (const auto& file : files)
        fs::remove(folder / file.first);
    return true;
}
} // namespace

bool ParseDataFolderDescription(const std::string& text, const std::string& baseFolder,
                                DataFolderDescription& description, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (const size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;
        const std::string& word = words[0];
        std::string complaint;
        if ((word == "company" || word == "product" || word == "scene" || word == "assembly" ||
             word == "omit-manager") &&
            words.size() != 2)
            complaint = "'" + word + "' takes one value";
        else if (word == "company")
            description.company = words[1];
        else if (word == "product")
            description.product = words[1];
        else if (word == "scene")
            description.scenes.push_back({words[1], {}});
        else if (word == "assembly")
            description.assemblies.push_back((fs::path(baseFolder) / words[1]).string());
        else if (word == "omit-manager")
            description.omittedManagers.push_back(words[1]);
        else if (word == "pack")
            description.packed = true;
        else if (word == "object")
        {
            if (description.scenes.empty())
                complaint = "an object before any scene";
            else
            {
                ComposedObject object;
                if (ParseObject(words, object, complaint))
                    description.scenes.back().objects.push_back(object);
            }
        }
        else
            complaint = "unknown statement '" + word + "'";
        if (!complaint.empty())
        {
            error = "line " + std::to_string(number) + ": " + complaint;
            return false;
        }
    }
    return true;
}

bool ComposeDataFolder(const DataFolderDescription& description, const std::string& folderText, std::string& error)
{
    const fs::path folder(folderText);
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure)
    {
        error = "cannot create " + folderText;
        return false;
    }
    if (!description.omitGlobalGameManagers && !WriteManagers(description, folder, error))
        return false;
    if (!WritePreloadDataFile(folder / "globalgamemanagers.assets", error))
        return false;
    for (size_t i = 0; i < description.scenes.size(); ++i)
    {
        if (!WriteScene(description.scenes[i], description.scriptAssembly, folder / ("level" + std::to_string(i)),
                        error) ||
            !WritePreloadDataFile(folder / ("sharedassets" + std::to_string(i) + ".assets"), error))
            return false;
    }
    if (description.writeAppInfo)
        std::ofstream(folder / "app.info", std::ios::binary) << description.company << '\n' << description.product;
    if (!description.assemblies.empty())
    {
        fs::create_directories(folder / "Managed");
        for (const std::string& assembly : description.assemblies)
        {
            fs::copy_file(assembly, folder / "Managed" / fs::path(assembly).filename(),
                          fs::copy_options::overwrite_existing, failure);
            if (failure)
            {
                error = "cannot copy " + assembly;
                return false;
            }
        }
    }
    return !description.packed || Pack(folder, error);
}
