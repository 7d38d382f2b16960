// Script behaviours as the composer writes them: with their class's
// serialized fields, the description's 'field' words setting them per object.
#include "Tools/DataFolder/DataFolderSceneAssets.h"

namespace DataFolderComposing
{
// Gathers what the object's scripts require, including what the required scripts require in turn.
// The result holds only the additions, and is empty without layouts.
RequiredByScripts RequiredByScriptsOf(const ComposedObject& description, const ScriptFieldLayouts* layouts)
{
    RequiredByScripts required;
    if (layouts == nullptr)
        return required;
    std::vector<std::string> scripts = description.scripts;
    const auto has = [](const std::vector<std::string>& names, const std::string& name)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    // A requirement is also met by a script derived from the class: if a script's baseScripts list
    // "Mover", a required "Mover" is not added again.
    const auto present = [&](const std::string& className)
    {
        return std::any_of(scripts.begin(), scripts.end(),
                           [&](const std::string& script)
                           {
                               const auto found = layouts->find(script);
                               return script == className ||
                                      (found != layouts->end() && has(found->second.baseScripts, className));
                           });
    };
    // The list grows while it is walked, so this goes by index and reads the size anew each time.
    // If A requires B and B requires A, [A] becomes [A, B]; at B, A is already present and the
    // walk ends.
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        const auto found = layouts->find(scripts[i]);
        if (found == layouts->end())
            continue;
        for (const std::string& component : found->second.requiredComponents)
            if (!has(required.components, component))
                required.components.push_back(component);
        for (const std::string& script : found->second.requiredScripts)
            if (!present(script))
            {
                scripts.push_back(script);
                required.scripts.push_back(script);
            }
    }
    return required;
}

std::vector<std::string> ScriptsOf(const ComposedObject& description, const ScriptFieldLayouts* layouts)
{
    std::vector<std::string> scripts = description.scripts;
    const std::vector<std::string> required = RequiredByScriptsOf(description, layouts).scripts;
    // The described scripts keep their places at the front, so an index into description.scripts
    // is valid in this list too.
    scripts.insert(scripts.end(), required.begin(), required.end());
    return scripts;
}

bool FileComposer::AddWithScriptFields(Object& object, int64_t localID)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&object);
    MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    // False means that nothing was written and the caller still has to add the object; it covers
    // objects that are no script behaviour and classes whose fields are unknown.
    if (script == nullptr || m_ScriptFields == nullptr)
        return false;
    const auto layout = m_ScriptFields->find(script->GetScriptFullClassName().CStr());
    if (layout == m_ScriptFields->end() || layout->second.fields == nullptr)
        return false;
    // An object with field bytes of its own is written with those, any other with the bytes its
    // class layout holds. Bytes set after this call would therefore come too late.
    const auto set = m_ScriptFieldBytes.find(&object);
    AddScriptBehaviour(m_Writer, *behaviour, localID, layout->second,
                       set != m_ScriptFieldBytes.end() ? set->second : layout->second.bytes);
    return true;
}

namespace
{
// The engine object a reference field of the class takes for the name: an
// object of the scene (or its component of that class, a script behaviour by
// its class), else one of the description's assets of that class.
bool ResolveReference(const std::vector<GameObject*>& made, SceneAssets& assets, const std::string& className,
                      const std::string& name, int32_t& instanceID, std::string& error)
{
    const TypeRegistry* registry = GetTypeRegistry();
    // Stays null for a name the engine's registry does not know, such as a script class; then only
    // the comparison with the script's class name can match.
    const TypeDescriptor* wanted = registry != nullptr ? registry->FindByName(className.c_str()) : nullptr;
    for (GameObject* gameObject : made)
    {
        // The first object with the name decides. If it lacks the component the search ends in an
        // error, and neither a later object nor an asset of that name is tried.
        if (name != gameObject->GetName())
            continue;
        if (className == "GameObject" || className == "Object")
        {
            instanceID = gameObject->GetInstanceID();
            return true;
        }
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            const MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component);
            const MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
            // An engine class also accepts components of derived types, while a script must have
            // exactly the named class.
            if ((wanted != nullptr && component->GetType()->IsDerivedFrom(wanted)) ||
                (script != nullptr && className == script->GetScriptClassName().CStr()))
            {
                instanceID = component->GetInstanceID();
                return true;
            }
        }
        error = "the object '" + name + "' has no " + className;
        return false;
    }
    // Assets by the field's class; an Object field takes any of them.
    const bool any = className == "Object";
    std::string unused;
    Object* asset = nullptr;
    // For an Object field the order of these steps matters: a material wins over a mesh of the
    // same name, then come audio and video clips. The messages of the single lookups are dropped
    // in favour of the one error below.
    if (any || className == "Material")
        asset = assets.GetMaterial(name, unused);
    if (asset == nullptr && (any || className == "Mesh"))
        asset = assets.GetMesh(name, unused);
    if (asset == nullptr && (any || className == "AudioClip"))
        asset = assets.GetAudioClip(name, unused);
    if (asset == nullptr && (any || className == "VideoClip"))
        asset = assets.GetVideoClip(name, unused);
    if (asset == nullptr)
    {
        error = "no object of the scene nor " + className + " of the description is named '" + name + "'";
        return false;
    }
    instanceID = asset->GetInstanceID();
    return true;
}
} // namespace

bool ApplyScriptFieldWords(const ComposedScene& scene, const std::vector<GameObject*>& made, SceneAssets& assets,
                           FileComposer& file, std::string (*place)(const ComposedObject&), std::string& error)
{
    const ScriptFieldLayouts* layouts = file.GetScriptFieldLayouts();
    // Holds references to this function's arguments, so it must not outlive the call.
    const ScriptReferenceResolver resolve =
        [&](const std::string& className, const std::string& name, int32_t& instanceID, std::string& why)
    { return ResolveReference(made, assets, className, name, instanceID, why); };
    // Made objects and descriptions are paired by index, so made must begin with the scene's
    // objects in their described order.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        if (description.scriptFields.empty())
            continue;
        // Behaviours are listed in component order, and field.script indexes both this list and
        // description.scripts. That works only if the described scripts were added first and in
        // order, with required ones behind them.
        std::vector<MonoBehaviour*> behaviours;
        for (size_t c = 0; c < made[i]->GetComponentCount(); ++c)
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(made[i]->GetComponentAtIndex(c)))
                behaviours.push_back(behaviour);
        std::map<MonoBehaviour*, std::vector<uint8_t>> bytes;
        for (const ComposedObject::ScriptField& field : description.scriptFields)
        {
            const std::string& className = description.scripts[field.script];
            // Without layouts this is an empty iterator, which must not be compared or followed;
            // the condition below tests layouts first for that reason.
            const auto layout = layouts != nullptr ? layouts->find(className) : ScriptFieldLayouts::const_iterator();
            if (layouts == nullptr || layout == layouts->end() || field.script >= behaviours.size())
            {
                error = place(description) + ": 'field " + field.path + "' needs the fields of '" + className +
                        "': give the game's assembly after the data folder";
                return false;
            }
            if (!layout->second.problem.empty())
            {
                error = place(description) + ": 'field " + field.path + "': " + layout->second.problem;
                return false;
            }
            MonoBehaviour* behaviour = behaviours[field.script];
            // The class's bytes are copied in only at a behaviour's first field word. Later words
            // find that copy and change it further, so several fields of one script add up.
            auto [written, fresh] = bytes.try_emplace(behaviour, layout->second.bytes);
            std::string why;
            if (!SetScriptFieldValue(layout->second, written->second, field.path, field.values, resolve, why))
            {
                error = place(description) + ": " + className + ": " + why;
                return false;
            }
        }
        // Handed over only when all field words of this object have succeeded. An error in a later
        // object leaves the bytes of earlier ones set.
        for (auto& [behaviour, fields] : bytes)
            file.SetScriptFieldBytes(behaviour, std::move(fields));
    }
    return true;
}
} // namespace DataFolderComposing
