/*
 * Turns parts of a data folder description into engine objects and collects them for one
 * serialized file. SceneAssets makes an asset when it is first asked for, gives it the next local
 * id and hands it to FileComposer. FileComposer maps instance ids to local ids as objects arrive,
 * but passes the objects themselves to its writer only when the file is written, so they may still
 * be linked and changed until then. SceneAssets destroys what it made in its destructor while
 * FileComposer holds plain pointers, so the file has to be written while SceneAssets is alive.
 * Audio and video bytes gather in a separate resource buffer that the caller fetches once the
 * assets are made.
 */
#pragma once

// What the composer writes one file with: the file's objects, and the
// shaders, materials and meshes a scene file uses.
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/SceneBundleComposer.h"
#include "Tools/DataFolder/ScriptClassNames.h"
#include "Tools/DataFolder/TerrainComposer.h"

#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarBuilder.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Physics3D/Cloth/Cloth.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/ScreenGUI/GUITexture.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"
#include "Tools/DataFolder/ProceduralComposer.h"
#include "Tools/DataFolder/ScriptFieldLayouts.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"

#include "Tools/DataFolder/DataFolderParsing.h"

namespace DataFolderComposing
{
namespace fs = std::filesystem;
using namespace DataFolderParsing;

// The graph UID of a composed procedural checker's one output.
constexpr uint32_t kCheckerOutputUID = 1;

// Writes and frees the objects of one file.
class FileComposer
{
public:
    // Records the object and maps its instance id at once, while its contents are read later in
    // AddAll. Two objects may therefore point at one another whichever was added first, and
    // changes made after this call still reach the file. The object must stay alive until the file
    // is written.
    void Add(Object* object, int64_t localID)
    {
        m_Objects.push_back({object, localID});
        m_Writer.MapInstanceID(object->GetInstanceID(), localID);
    }
    // The object's entry is stored with a byte size reaching past the file's
    // data (a broken entry that makes the file unreadable).
    void Break(int64_t localID) { m_Broken.push_back(localID); }
    bool Write(const fs::path& path, std::string& error)
    {
        // Hands the collected objects to the writer. A second Write or WriteBytes on the same
        // composer would hand them over again, so one composer serves one write.
        AddAll();
        const bool written = m_Writer.WriteToFile(path.string());
        if (!written)
            error = "cannot write " + path.string();
        return written;
    }
    // The file's bytes, for a file that lives inside an archive.
    std::vector<uint8_t> WriteBytes()
    {
        AddAll();
        return m_Writer.Write().bytes;
    }
    // A shader goes in as our shader writer's bytes; pointers to the stand-in
    // object (an unloaded Shader) are written as pointers to it.
    // dependencies: the local ids of shaders of this file it depends on.
    void AddShader(Object* standIn, const ShaderText& text, int64_t localID,
                   const std::vector<int64_t>& dependencies = {})
    {
        m_Writer.MapInstanceID(standIn->GetInstanceID(), localID);
        m_Shaders.push_back({text, localID, dependencies});
        m_ShaderStandIns.push_back(standIn);
    }
    // Every object the file holds (shaders by their stand-ins), in the order added.
    std::vector<Object*> HeldObjects() const
    {
        std::vector<Object*> held(m_ShaderStandIns);
        for (const auto& [object, localID] : m_Objects)
            held.push_back(object);
        return held;
    }
    SerializedFileWriter& Writer() { return m_Writer; }
    // The script classes' fields, which script behaviours are written with
    // (none: a behaviour is written with its own fields only).
    void SetScriptFieldLayouts(const ScriptFieldLayouts* layouts) { m_ScriptFields = layouts; }
    const ScriptFieldLayouts* GetScriptFieldLayouts() const { return m_ScriptFields; }
    // The field bytes of one behaviour, set by the description; the others
    // take their class's initial values.
    void SetScriptFieldBytes(Object* behaviour, std::vector<uint8_t> bytes)
    {
        // Keyed by the behaviour's address, so a second call for the same behaviour replaces its
        // earlier bytes.
        m_ScriptFieldBytes[behaviour] = std::move(bytes);
    }

private:
    // A script behaviour whose class has fields goes in with them.
    bool AddWithScriptFields(Object& object, int64_t localID);
    // Shaders go to the writer before the other objects, whatever order the two kinds were added
    // in. Local ids were fixed on adding, so this order does not change them.
    void AddAll()
    {
        for (const ComposedShaderObject& shader : m_Shaders)
            AddShaderObject(m_Writer, shader.text, shader.localID, shader.dependencies);
        for (const auto& [object, localID] : m_Objects)
        {
            // True means the behaviour has already gone into the writer together with its script
            // fields. Going on to AddEngineObject would enter it a second time under the same
            // local id.
            if (AddWithScriptFields(*object, localID))
                continue;
            SerializedFileWriter::ObjectEntry& entry = m_Writer.AddEngineObject(*object, localID);
            // Matched by local id, so Break may be called before or after the object is added, as
            // long as it comes before the write. The entry then claims 1 << 20 = 1,048,576 bytes
            // instead of its real size.
            if (std::find(m_Broken.begin(), m_Broken.end(), localID) != m_Broken.end())
                entry.byteSizeOverride = 1u << 20;
        }
    }

    SerializedFileWriter m_Writer;
    const ScriptFieldLayouts* m_ScriptFields = nullptr;
    std::map<Object*, std::vector<uint8_t>> m_ScriptFieldBytes;
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    std::vector<int64_t> m_Broken;
    // A shader waiting to be written. The text and the dependency ids are held by value, so the
    // caller's own copies may go away before the write.
    struct ComposedShaderObject
    {
        ShaderText text;
        int64_t localID;
        std::vector<int64_t> dependencies;
    };
    std::vector<ComposedShaderObject> m_Shaders;
    // Kept in step with m_Shaders: AddShader appends one entry to both lists.
    std::vector<Object*> m_ShaderStandIns;
};

// The shaders, materials and meshes one scene file uses, made on first use
// and written before the game objects.
class SceneAssets
{
public:
    // The description, the file and the id counter are kept as references and must outlive this
    // object. The counter is shared with the caller, so ids taken here and ids the caller takes
    // for its own objects do not collide. The resource name is what clips store as the source of
    // their bytes.
    SceneAssets(const DataFolderDescription& description, FileComposer& file, int64_t& nextID,
                std::string resourceName = std::string())
        : m_Description(description), m_File(file), m_NextID(nextID), m_ResourceName(std::move(resourceName))
    {
    }

    // The clip's asset, its WAV bytes appended to the scene's resource file.
    AudioClip* GetAudioClip(const std::string& name, std::string& error)
    {
        // A clip already made is returned as it is. Several objects that play one clip thus share
        // one asset, and its bytes are stored once.
        if (auto found = m_Clips.find(name); found != m_Clips.end())
            return found->second;
        for (const ComposedAudioClip& description : m_Description.audioClips)
        {
            if (description.name != name)
                continue;
            const std::vector<uint8_t> wav = MakeSineWav(description);
            AudioClip* clip = Made(Object::Produce<AudioClip>());
            clip->SetName(name.c_str());
            clip->m_LoadType = SampleClip::kDecompressOnLoad;
            clip->m_Channels = description.channels;
            clip->m_Frequency = description.rate;
            clip->m_BitsPerSample = 16;
            clip->m_Length = description.seconds;
            clip->m_Resource.m_Source = m_ResourceName.c_str();
            // The offset is the buffer's length before this clip's bytes go in, so it must be read
            // ahead of the insert. If the first clip has 1000 bytes, it gets offset 0 and size
            // 1000, and the next clip gets offset 1000.
            clip->m_Resource.m_Offset = m_ResourceBytes.size();
            clip->m_Resource.m_Size = wav.size();
            m_ResourceBytes.insert(m_ResourceBytes.end(), wav.begin(), wav.end());
            m_File.Add(clip, m_NextID++);
            m_Clips[name] = clip;
            return clip;
        }
        error = "unknown audio clip '" + name + "'";
        return nullptr;
    }
    // The movie's texture asset, its Ogg bytes held in the asset.
    MovieTexture* GetMovieTexture(const std::string& name, std::string& error)
    {
        if (auto found = m_Movies.find(name); found != m_Movies.end())
            return found->second;
        for (const ComposedMovie& description : m_Description.movies)
        {
            if (description.name != name)
                continue;
            // The bytes are made before the asset, and unlike audio and video clips they go to the
            // movie itself through SetMovieData, so the resource buffer does not grow here.
            const std::vector<uint8_t> bytes = MakeComposedMovieBytes(description);
            MovieTexture* movie = Made(Object::Produce<MovieTexture>());
            movie->SetName(name.c_str());
            movie->SetMovieData(bytes.data(), bytes.size());
            // A movie without sound channels gets no clip. With sound, the clip takes the id
            // before the movie's: if the next id is 10, the clip becomes 10 and the movie 11.
            if (description.soundChannels > 0)
            {
                // The clip that plays the movie's sound: its sound is the movie's.
                AudioClip* clip = Made(Object::Produce<AudioClip>());
                clip->SetName((name + " Sound").c_str());
                m_File.Add(clip, m_NextID++);
                movie->SetAudioClip(clip);
            }
            m_File.Add(movie, m_NextID++);
            m_Movies[name] = movie;
            return movie;
        }
        error = "unknown movie '" + name + "'";
        return nullptr;
    }
    // The video clip asset, its WebM bytes in the scene's resource file.
    VideoClip* GetVideoClip(const std::string& name, std::string& error)
    {
        if (auto found = m_VideoClips.find(name); found != m_VideoClips.end())
            return found->second;
        for (const ComposedMovie& description : m_Description.videoClips)
        {
            if (description.name != name)
                continue;
            const std::vector<uint8_t> bytes = MakeComposedVideoClipBytes(description);
            VideoClip* clip = Made(Object::Produce<VideoClip>());
            // The buffer's current size is passed as the clip's offset, so this call has to come
            // before the insert below. After the insert the offset would point past the clip's own
            // bytes.
            FillComposedVideoClip(description, m_ResourceName, m_ResourceBytes.size(), bytes.size(), *clip);
            m_ResourceBytes.insert(m_ResourceBytes.end(), bytes.begin(), bytes.end());
            m_File.Add(clip, m_NextID++);
            m_VideoClips[name] = clip;
            return clip;
        }
        error = "unknown video clip '" + name + "'";
        return nullptr;
    }
    // The group named "<mixer>/<group>"; the mixer's objects are made and
    // added on first use.
    AudioMixerGroup* GetMixerGroup(const std::string& path, std::string& error)
    {
        // Splits at the first slash, so "Main/Music/Loud" gives mixer "Main" and group
        // "Music/Loud". Without a slash the whole text is the mixer name and the group name is
        // empty.
        const size_t slash = path.find('/');
        const std::string mixerName = path.substr(0, slash);
        const std::string groupName = slash != std::string::npos ? path.substr(slash + 1) : std::string();
        auto found = m_Mixers.find(mixerName);
        if (found == m_Mixers.end())
        {
            for (const ComposedMixer& description : m_Description.mixers)
            {
                if (description.name != mixerName)
                    continue;
                ComposedMixerObjects objects = MakeMixerObjects(description, error);
                // On failure nothing has been added to the file or to m_Mixers, and the message is
                // the one left in error by MakeMixerObjects.
                if (objects.mixer == nullptr)
                    return nullptr;
                // The mixer takes the first id, then its groups, then its snapshots. With next id
                // 20, two groups and one snapshot, the mixer is 20, the groups are 21 and 22 and
                // the snapshot is 23.
                m_File.Add(objects.mixer, m_NextID++);
                for (AudioMixerGroup* group : objects.groups)
                    m_File.Add(group, m_NextID++);
                for (AudioMixerSnapshot* snapshot : objects.snapshots)
                    m_File.Add(snapshot, m_NextID++);
                // These objects are stored here and not passed to Made, because the destructor
                // frees mixers through DestroyMixerObjects. Listing them in m_Made as well would
                // destroy them twice.
                found = m_Mixers.emplace(mixerName, objects).first;
                break;
            }
        }
        // An unknown mixer and an unknown group of a known mixer both end in the same message
        // below. In the second case the mixer's objects stay in the file.
        if (found != m_Mixers.end())
            for (AudioMixerGroup* group : found->second.groups)
                if (groupName == group->GetName())
                    return group;
        error = "unknown mixer group '" + path + "'";
        return nullptr;
    }
    // The one script of the class the scene's behaviours run (and its
    // clips' script curves bind to), made on first use.
    MonoScript* GetScript(const std::string& className)
    {
        // The cache key is the class name as the description spells it, with its namespace. The
        // split into name and namespace happens only when the script is made.
        if (auto found = m_Scripts.find(className); found != m_Scripts.end())
            return found->second;
        MonoScript* script = Made(Object::Produce<MonoScript>());
        const NamespacedClassName named = SplitScriptClassName(className);
        script->SetScriptClassName(named.name.c_str(), named.nameSpace.c_str());
        script->SetAssemblyName(m_Description.scriptAssembly.c_str());
        m_File.Add(script, m_NextID++);
        m_Scripts[className] = script;
        return script;
    }
    // A composed clip an Animator plays, made on first use; its transform
    // axes without a curve hold what rest gives (ComposedClipRest.h).
    AnimationClip* GetAnimatorClip(const std::string& name, std::string& error,
                                   const ClipRestValues& rest = ClipRestValues())
    {
        // The name alone is the key, so rest counts for the request that makes the clip. A later
        // request with other rest values gets the clip as it was first made.
        if (auto found = m_AnimatorClips.find(name); found != m_AnimatorClips.end())
            return found->second;
        for (const ComposedAnimatorClip& description : m_Description.animatorClips)
        {
            if (description.name != name)
                continue;
            AnimationClip* clip = Made(Object::Produce<AnimationClip>());
            clip->SetName(name.c_str());
            // Curves that bind to a script class fetch their script through the callback. A script
            // made that way enters the file during this call and so takes an id ahead of the
            // clip's own.
            if (!WriteAnimatorClip(
                    *clip, description.curves, description.loop, error,
                    [this](const std::string& className) { return GetScript(className); }, rest))
            {
                error = "animation clip '" + name + "': " + error;
                // The failed clip is neither in the file nor in the cache, but Made has recorded
                // it, so the destructor still frees it.
                return nullptr;
            }
            WriteClipEvents(*clip, description.events);
            m_File.Add(clip, m_NextID++);
            m_AnimatorClips[name] = clip;
            return clip;
        }
        error = "unknown animation clip '" + name + "'";
        return nullptr;
    }
    // A composed controller and the clips its states play (rest: as for
    // GetAnimatorClip).
    AnimatorController* GetAnimatorController(const std::string& name, std::string& error,
                                              const ClipRestValues& rest = ClipRestValues())
    {
        if (auto found = m_Controllers.find(name); found != m_Controllers.end())
            return found->second;
        for (const ComposedAnimatorController& description : m_Description.animatorControllers)
        {
            if (description.controller.name != name)
                continue;
            // A copy, because the clip list and the clip indices are filled in below and the
            // description is const.
            ComposedController controller = description.controller;
            std::vector<std::string> clipNames;
            // stateClips runs parallel to the states of the first layer: entry s lists the clips
            // of state s. A plain state uses its entry as its one clip, and a blend state has one
            // clip per blend child, in the same order.
            for (size_t s = 0; s < description.stateClips.size(); ++s)
                for (size_t k = 0; k < description.stateClips[s].size(); ++k)
                {
                    AnimationClip* clip = GetAnimatorClip(description.stateClips[s][k], error, rest);
                    if (clip == nullptr)
                        return nullptr;
                    // A clip used by several states is listed once and shared by index. States
                    // playing Walk, Run and Walk give the list Walk, Run and the indices 0, 1, 0.
                    auto known = std::find(controller.clips.begin(), controller.clips.end(), clip);
                    ComposedControllerState& state = controller.layers[0].states[s];
                    (state.blendChildren.empty() ? state.clip : state.blendChildren[k].clip) =
                        int32_t(known - controller.clips.begin());
                    // For a new clip the index just stored equals the old list size, which is the
                    // slot push_back now fills. The append must come last because it may
                    // invalidate the iterator the index was taken from.
                    if (known == controller.clips.end())
                        controller.clips.push_back(clip);
                }
            AnimatorController* made = BuildAnimatorController(controller);
            if (made == nullptr)
            {
                error = "animator controller '" + name + "' is not a valid controller";
                return nullptr;
            }
            Made(made);
            // The behaviours are attached before the controller gets its id, so their scripts and
            // behaviours stand ahead of it in the file.
            AddStateBehaviours(description, *made);
            m_File.Add(made, m_NextID++);
            m_Controllers[name] = made;
            return made;
        }
        error = "unknown animator controller '" + name + "'";
        return nullptr;
    }
    // The object's legacy clip: x, y and z run linearly from the object's
    // position to the position plus the move.
    AnimationClip* GetLegacyMoveClip(const ComposedObject& object, std::string& error)
    {
        // The key is the name of the object, not of the clip, so two objects of the same name
        // would share the first one's clip.
        if (auto found = m_LegacyClips.find(object.name); found != m_LegacyClips.end())
            return found->second;
        AnimationClip* clip = Made(Object::Produce<AnimationClip>());
        clip->SetName((object.name + " Move").c_str());
        clip->SetLegacy(true);
        // The four values are the move along x, y and z and the duration in seconds. A move of 2,
        // 0, 0 over 4 seconds from (1, 0, 0) gives a key at 0 with (1, 0, 0) and a key at 4 with
        // (3, 0, 0).
        if (object.legacyMove)
        {
            const std::vector<float>& move = *object.legacyMove;
            const Vector3f from(object.position[0], object.position[1], object.position[2]);
            const Vector3f delta(move[0], move[1], move[2]);
            KeyframeTpl<Vector3f> first(0.0f, from);
            KeyframeTpl<Vector3f> last(move[3], from + delta);
            // Both slopes that face the segment equal its average speed, which makes the cubic
            // between the keys a straight line. In the example above that is 2 / 4 = 0.5 units a
            // second along x. The duration must not be 0, since the slope divides by it.
            first.outSlope = last.inSlope = delta * (1.0f / move[3]);
            Vector3Curve curve;
            curve.curve.AddKey(first);
            curve.curve.AddKey(last);
            clip->GetPositionCurves().push_back(curve);
        }
        for (const ComposedObject::LegacyCurve& legacy : object.legacyCurves)
        {
            FloatCurve curve;
            curve.path.Assign(legacy.path.c_str());
            curve.attribute.Assign(legacy.attribute.c_str());
            curve.classID = GetTypeRegistry()->FindByName(legacy.className.c_str());
            // The class is looked up by its name in the type registry. An unknown one ends the
            // call before the clip is added or cached, so the file holds no half-filled clip.
            if (curve.classID == nullptr)
            {
                error = "unknown class '" + legacy.className + "' of a legacy curve";
                return nullptr;
            }
            curve.curve = MakeComposedCurve(legacy.keys);
            clip->GetFloatCurves().push_back(curve);
        }
        clip->ClipWasModified();
        m_File.Add(clip, m_NextID++);
        m_LegacyClips[object.name] = clip;
        return clip;
    }
    // Clips store offsets into this buffer, so its bytes must be written from the start and in
    // this order. It is complete once the last audio or video clip has been requested.
    const std::vector<uint8_t>& GetResourceBytes() const { return m_ResourceBytes; }
    ~SceneAssets()
    {
        for (auto& [name, objects] : m_Mixers)
            DestroyMixerObjects(objects);
        // Runs from the newest object to the oldest, so a material goes before the shader it was
        // made from and a sprite before its texture.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectInstance(*it);
    }

    // The scene's terrain data of that name (DataFolderDescription::terrains),
    // built on first use; its tree prototypes are objects found by name.
    TerrainData* GetTerrainData(const std::string& name,
                                const std::function<GameObject*(const std::string&)>& findObject, std::string& error)
    {
        if (auto found = m_Terrains.find(name); found != m_Terrains.end())
            return found->second;
        for (const ComposedTerrain& terrain : m_Description.terrains)
            if (terrain.name == name)
            {
                // The terrain builder reaches the scene through these three callbacks. What it
                // makes is owned here and takes ids from the same counter as the other assets, in
                // the order the builder adds it.
                ComposedTerrainContext context;
                context.solidTexture = [this](const ColorRGBA& c) { return GetSolidTexture(c); };
                context.findObject = findObject;
                context.add = [this](Object* object)
                {
                    Made(object);
                    m_File.Add(object, m_NextID++);
                };
                TerrainData* data = BuildComposedTerrain(terrain, context, error);
                // A failed build is not cached, so a later request for the same name would run the
                // builder again.
                if (data != nullptr)
                    m_Terrains[name] = data;
                return data;
            }
        error = "no terrain '" + name + "'";
        return nullptr;
    }

    // A tree kind's wind asset (BuildComposedTreeWind), written into the scene's file.
    SpeedTreeWindAsset* AddTreeWind(const std::string& object, const std::vector<float>& values, std::string& error)
    {
        SpeedTreeWindAsset* wind = BuildComposedTreeWind(object, values, error);
        // The null test comes first so that a failed build puts nothing into the owned list or the
        // file and uses up no id.
        if (wind != nullptr)
            m_File.Add(Made(wind), m_NextID++);
        return wind;
    }

    // A 4 x 4 texture of one colour.
    Texture2D* GetSolidTexture(const ColorRGBA& color)
    {
        // There is no cache here: two requests for the same colour give two textures with two ids.
        Texture2D* texture = Made(Object::Produce<Texture2D>());
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetPixel(0, x, y, color);
        m_File.Add(texture, m_NextID++);
        return texture;
    }

    // A sprite over a 2 x 2 point-filtered texture of four colours.
    Sprite* MakeSprite(const ComposedObject& description)
    {
        // Sixteen floats, four colour channels for each of four texels, row by row. Texel i = 2
        // lands at x = 2 % 2 = 0, y = 2 / 2 = 1 and reads floats 8 to 11.
        const std::vector<float>& c = *description.spriteTexels;
        Texture2D* texture = Made(Object::Produce<Texture2D>());
        texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1);
        for (int i = 0; i < 4; ++i)
            texture->SetPixel(0, i % 2, i / 2, ColorRGBA(c[i * 4], c[i * 4 + 1], c[i * 4 + 2], c[i * 4 + 3]));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        m_File.Add(texture, m_NextID++);
        Sprite* sprite = Made(Object::Produce<Sprite>());
        const float* b = description.spriteBorder;
        // The sprite covers the whole 2 x 2 texture with its pivot in the middle. At 2 pixels per
        // unit it measures 1 x 1 unit, at 1 pixel per unit 2 x 2.
        sprite->Initialize(texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), description.spritePixelsPerUnit, 0, 0,
                           Vector4f(b[0], b[1], b[2], b[3]), 0, false);
        sprite->GetRenderData().GenerateUVs(true);
        m_File.Add(sprite, m_NextID++);
        return sprite;
    }

    // A square billboard of the given width, height and lower edge: four
    // corners from (0, 0) to (1, 1), two triangles and one view.
    // The object's sloped terrain data (see ComposedObject::terrainSlope).
    TerrainData* MakeTerrainData(const ComposedObject& description, std::string& error)
    {
        // The three values are the samples a side, the side length used for both x and z, and the
        // height at the far end of the ramp.
        const std::vector<float>& slope = *description.terrainSlope;
        // The tests are written as negated conditions so that a NaN, which fails every comparison,
        // is turned down too. The upper limit also keeps the conversion to int below in range.
        if (!(slope[0] >= 2 && slope[0] <= 4097) || !(slope[1] > 0) || !(slope[2] >= 0))
        {
            error = "terrain-slope needs at least 2 samples, a positive size and a height not below 0";
            return nullptr;
        }
        const int samples = int(slope[0]);
        // The heightmap would adjust another sample count to one it supports. The heights array
        // below is laid out for exactly this count, so a count that would change is turned down
        // instead.
        if (Heightmap::GetAdjustedSize(samples) != samples)
        {
            error = "terrain-slope needs 16 x 2^n + 1 samples a side (33, 65, 129, ...)";
            return nullptr;
        }
        TerrainData* data = Made(Object::Produce<TerrainData>());
        data->SetName((description.name + " TerrainData").c_str());
        Heightmap& heightmap = data->GetHeightmap();
        heightmap.SetResolution(samples);
        heightmap.SetSize(Vector3f(slope[1], slope[2], slope[1]));
        // Normalised heights rise from 0 to 1 along x; sample (x, z) at z * n + x.
        std::vector<float> heights(size_t(samples) * size_t(samples));
        // Rows along z are all alike, since the height depends on x alone. With 33 samples, x = 0
        // gives 0, x = 16 gives 16 / 32 = 0.5 and x = 32 gives 1. Dividing by samples - 1 is what
        // lets the last column reach the full height.
        for (int z = 0; z < samples; ++z)
            for (int x = 0; x < samples; ++x)
                heights[size_t(z) * size_t(samples) + size_t(x)] = float(x) / float(samples - 1);
        heightmap.SetHeights(0, 0, samples, samples, heights.data(), false);
        m_File.Add(data, m_NextID++);
        return data;
    }

    // The material is fetched first, so an unknown name fails before an asset exists and the
    // material's id precedes the billboard's. The quad's corners run from 0 to 1, with the real
    // measures set apart as width, height and bottom. Its two triangles share the diagonal from
    // corner 0 to corner 2, and the single texture rectangle gives one view over the whole image.
    BillboardAsset* MakeBillboard(const ComposedObject& description, std::string& error)
    {
        Material* material = GetMaterial(description.material, error);
        if (material == nullptr)
            return nullptr;
        BillboardAsset* asset = Made(Object::Produce<BillboardAsset>());
        asset->Reset();
        asset->SetName((description.name + " Billboard").c_str());
        asset->SetWidth((*description.billboard)[0]);
        asset->SetHeight((*description.billboard)[1]);
        asset->SetBottom((*description.billboard)[2]);
        asset->SetVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        asset->SetIndices({0, 1, 2, 0, 2, 3});
        asset->SetImageTexCoords({{0, 0, 1, 1}});
        asset->SetMaterial(PPtr<Material>(material));
        m_File.Add(asset, m_NextID++);
        return asset;
    }

    // The sprites' default material of the built-in resource file.
    Material* GetSpriteMaterial()
    {
        // The material is mapped to an entry of the built-in resource file and is not added to
        // this file. Pointers to it are written as outside references, no local id is used up, and
        // the object here serves only to carry the instance id.
        if (m_SpriteMaterial == nullptr)
        {
            m_SpriteMaterial = Made(Object::Produce<Material>());
            m_File.Writer().MapInstanceID(m_SpriteMaterial->GetInstanceID(), kBuiltinResourceReference,
                                          kSpriteDefaultMaterialLocalID);
        }
        return m_SpriteMaterial;
    }

    Mesh* GetMesh(const std::string& name, std::string& error)
    {
        if (auto found = m_Meshes.find(name); found != m_Meshes.end())
            return found->second;
        // Pairs the name used in a description with the name of the built-in mesh resource. The
        // comparison is exact, so "cube" is not found.
        static const std::pair<const char*, const char*> kPrimitives[] = {
            {"Cube", "Cube.fbx"}, {"Sphere", "New-Sphere.fbx"}, {"Capsule", "New-Capsule.fbx"}};
        for (const auto& [primitive, resource] : kPrimitives)
        {
            if (name != primitive)
                continue;
            Mesh* mesh = Made(Object::Produce<Mesh>());
            // A primitive that cannot be built leaves the loop and ends in the same message as an
            // unknown name, and the mesh does not reach the file.
            if (!BuildBuiltinPrimitiveMesh(resource, *mesh))
                break;
            mesh->SetName(primitive);
            m_File.Add(mesh, m_NextID++);
            m_Meshes[name] = mesh;
            return mesh;
        }
        error = "unknown mesh '" + name + "' (Cube, Sphere or Capsule)";
        return nullptr;
    }

    // A generic avatar of the hierarchy under root, written to the scene.
    Avatar* MakeAvatar(GameObject& root, const std::string& rootMotionBone, std::string& error)
    {
        Avatar* avatar = Made(Object::Produce<Avatar>());
        avatar->SetName(root.GetName());
        HumanDescription description;
        description.m_RootMotionBoneName = rootMotionBone.c_str();
        const String complaint = AvatarBuilder::BuildAvatar(*avatar, root, description, kRigGeneric, false);
        if (!complaint.Empty())
        {
            error = "avatar of '" + std::string(root.GetName()) + "': " + complaint.CStr();
            return nullptr;
        }
        m_File.Add(avatar, m_NextID++);
        return avatar;
    }

    // The two-segment skinned box, made once per scene.
    Mesh* GetSkinnedBox()
    {
        if (m_SkinnedBox != nullptr)
            return m_SkinnedBox;
        // Two boxes stacked along y, the lower from -1 to 0 and the upper from 0 to 1. With 6
        // faces a box and 4 corners a face this gives 2 x 6 x 4 = 48 vertices and 2 x 6 x 6 = 72
        // indices. Faces do not share corners, because a corner needs a different normal for each
        // face it touches.
        Mesh* mesh = Made(Object::Produce<Mesh>());
        mesh->SetName("SkinnedBox");
        std::vector<Vector3f> positions, normals;
        std::vector<uint32_t> indices;
        std::vector<BoneInfluence> skin;
        const float w = kSkinnedBoxHalfWidth;
        for (int segment = 0; segment < 2; ++segment)
        {
            const float y0 = float(segment) - 1.0f, y1 = float(segment);
            const Vector3f low(-w, y0, -w), high(w, y1, w);
            // Each face: its normal axis and sign; four corners counter-clockwise seen from outside.
            for (int axis = 0; axis < 3; ++axis)
                for (int sign = -1; sign <= 1; sign += 2)
                {
                    // The other two axes in cyclic order, so that u cross v points along the
                    // positive axis. For axis 1 (y) they are u = 2 (z) and v = 0 (x).
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    const uint32_t first = uint32_t(positions.size());
                    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (const auto& c : corners)
                    {
                        Vector3f p;
                        p[axis] = sign > 0 ? high[axis] : low[axis];
                        // A face on the negative side swaps the two corner coordinates, which
                        // reverses the winding so that it still faces outwards. The corners are
                        // then visited as (0,0), (0,1), (1,1), (1,0).
                        const float cu = sign > 0 ? c[0] : c[1], cv = sign > 0 ? c[1] : c[0];
                        p[u] = cu > 0 ? high[u] : low[u];
                        p[v] = cv > 0 ? high[v] : low[v];
                        positions.push_back(p);
                        Vector3f n(0, 0, 0);
                        n[axis] = float(sign);
                        normals.push_back(n);
                        // A vertex follows the bone of its own segment with full weight. The box
                        // therefore bends at the seam at y = 0 without blending between the two
                        // bones.
                        BoneInfluence influence;
                        influence.weight[0] = 1.0f;
                        influence.boneIndex[0] = segment;
                        skin.push_back(influence);
                    }
                    // Splits the face into two triangles along its diagonal. The offset first is
                    // the vertex count before this face, so the second face, whose first is 4,
                    // uses 4, 5, 6 and 4, 6, 7.
                    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                        indices.push_back(first + k);
                }
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTrianglesImpl(indices.data(), indices.size(), -1, true);
        mesh->SetBoneWeights(skin.data(), skin.size());
        Matrix4x4f bindPoses[2];
        for (int b = 0; b < 2; ++b)
        {
            bindPoses[b].SetIdentity();
            // A bind pose takes mesh space into bone space. For an unrotated bone at height y that
            // is a move by -y, stored in the y row of the translation column.
            bindPoses[b].Get(1, 3) = -kSkinnedBoxBindBoneY[b];
        }
        mesh->SetBindPoses(bindPoses, 2);
        // Comes after the vertices are set, since the bounds are computed from them.
        mesh->RecalculateBounds();
        m_File.Add(mesh, m_NextID++);
        m_SkinnedBox = mesh;
        return mesh;
    }

    Material* GetMaterial(const std::string& name, std::string& error)
    {
        if (auto found = m_Materials.find(name); found != m_Materials.end())
            return found->second;
        for (const ComposedMaterial& description : m_Description.materials)
        {
            if (description.name != name)
                continue;
            // The shader, and below it the movie, are made before the material, so their ids come
            // first. With next id 10, a plain shader takes 10 and the material 11.
            Shader* shader = GetShader(description.shader, error);
            if (shader == nullptr)
            {
                error = "material '" + name + "': " + error;
                return nullptr;
            }
            MovieTexture* movie = nullptr;
            // An empty texture name skips the lookup and leaves movie null, which is no error.
            // Only a name that is given and not found fails the material.
            if (!description.texture.empty() && (movie = GetMovieTexture(description.texture, error)) == nullptr)
            {
                error = "material '" + name + "': " + error;
                return nullptr;
            }
            Material* material = description.checkerCells > 0 ? MakeProceduralMaterial(description, shader)
                                                              : Made(Material::CreateMaterial(shader, 0));
            material->SetName(name.c_str());
            material->GetSavedProperties().m_Colors[GetPropertyIDFromString("_Color")] =
                ColorRGBA(description.color[0], description.color[1], description.color[2], description.color[3]);
            // Runs after the material is made, so for a checker material that also names a movie
            // the movie takes the place of the checker texture in "_MainTex".
            if (movie != nullptr)
                material->GetSavedProperties().m_TexEnvs[GetPropertyIDFromString("_MainTex")].m_Texture =
                    PPtr<Texture>(movie);
            m_File.Add(material, m_NextID++);
            m_Materials[name] = material;
            return material;
        }
        error = "unknown material '" + name + "'";
        return nullptr;
    }

private:
    // One script object per behaviour of the description; each state's
    // behaviours form one run of the index list.
    void AddStateBehaviours(const ComposedAnimatorController& description, AnimatorController& controller)
    {
        const std::string& layer = description.controller.layers[0].name;
        StateMachineBehaviourVectorDescription& table = controller.GetBehaviourDescriptionForEdit();
        // The state names without repeats, in the order they first appear. Going through them one
        // state at a time is what keeps a state's indices together even when the description mixes
        // the states.
        std::vector<std::string> states;
        for (const auto& [state, className] : description.stateBehaviours)
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        for (const std::string& state : states)
        {
            StateBehaviourRangeEntry entry;
            entry.first = StateKey{ComposedStateFullPathID(layer, state), 0};
            // The run starts where the index list now ends. For the pairs Idle-A, Run-B, Idle-C on
            // a fresh controller, Idle starts at 0 with two entries (A, C) and Run starts at 2
            // with one (B).
            entry.second.m_StartIndex = uint32_t(table.m_StateMachineBehaviourIndices.Size());
            for (const auto& [owner, className] : description.stateBehaviours)
            {
                if (owner != state)
                    continue;
                MonoScript* script = Made(Object::Produce<MonoScript>());
                const NamespacedClassName named = SplitScriptClassName(className);
                script->SetScriptClassName(named.name.c_str(), named.nameSpace.c_str());
                script->SetAssemblyName(m_Description.scriptAssembly.c_str());
                MonoBehaviour* behaviour = Made(Object::Produce<MonoBehaviour>());
                behaviour->SetName(className.c_str());
                behaviour->SetScript(script);
                m_File.Add(script, m_NextID++);
                m_File.Add(behaviour, m_NextID++);
                // The index must be stored before the behaviour is appended, because the list's
                // present size is the slot the behaviour is about to take.
                table.m_StateMachineBehaviourIndices.PushBack(uint32_t(controller.GetBehavioursForEdit().Size()));
                controller.GetBehavioursForEdit().PushBack(PPtr<MonoBehaviour>(behaviour));
                ++entry.second.m_Count;
            }
            table.m_StateMachineBehaviourRanges.entries.PushBack(entry);
        }
        auto& entries = table.m_StateMachineBehaviourRanges.entries;
        // Puts the ranges in order of their state keys. An entry carries its start and count along
        // with it, so the index list needs no change.
        std::sort(entries.begin(), entries.end(),
                  [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b)
                  { return a.first < b.first; });
    }

    std::map<std::string, TerrainData*> m_Terrains;

    // Records an object for the destructor to free and passes it straight through, so it can wrap
    // the call that makes the object. An object must go through here once, since a second entry
    // would be destroyed twice.
    template <class T> T* Made(T* object)
    {
        m_Made.push_back(object);
        return object;
    }

    // A procedural material whose graph is a checker of white and dark grey
    // cells, with its archive and output texture, shown as "_MainTex".
    Material* MakeProceduralMaterial(const ComposedMaterial& description, Shader* shader)
    {
        const float even[4] = {1, 1, 1, 1}, odd[4] = {0.2f, 0.2f, 0.2f, 1};
        SubstanceArchive* archive = Made(Object::Produce<SubstanceArchive>());
        archive->SetName(description.name.c_str());
        // Both kinds of package give their output the same UID, and the texture below selects its
        // output by it. If the two differed, the texture would name an output the package does not
        // have.
        archive->SetPackageBytes(
            description.checkerTilesInput
                ? ComposeTiledCheckerPackage(description.name.c_str(), description.checkerCells, even, odd,
                                             kCheckerOutputUID, uint32_t(description.checkerLog2Size))
                : SubstancePackageWriter::Checker(description.name, description.checkerCells, even, odd,
                                                  kCheckerOutputUID, uint32_t(description.checkerLog2Size)));
        m_File.Add(archive, m_NextID++);
        ProceduralTexture* texture = Made(Object::Produce<ProceduralTexture>());
        texture->SetName((description.name + "_diffuse").c_str());
        texture->SetOutput(kCheckerOutputUID, 1, 1, 0);
        m_File.Add(texture, m_NextID++);
        ProceduralMaterial* material = Made(Object::Produce<ProceduralMaterial>());
        material->Reset();
        material->SetShader(shader);
        material->SetSubstancePackage(archive);
        material->SetPrototypeName(description.name.c_str());
        material->SetLoadingBehavior(description.loadingBehavior);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        // The hash is put together from the settings. The cell count goes into the low bits of the
        // first word; in the second word the log2 size fills the upper 32 bits and the loading
        // behaviour the lower 32. The casts keep the lower half from spilling into the upper one.
        material->GetData().hash =
            Hash128(0x5356C0DE00000000ull | uint64_t(description.checkerCells),
                    uint64_t(description.checkerLog2Size) << 32 | uint32_t(description.loadingBehavior));
        // The texture and the material point at each other. The texture is already in the file's
        // list, but its contents are read on writing, so this link is still stored. The material
        // itself is added by GetMaterial, after its name and colour are set.
        texture->SetSubstanceMaterial(material);
        if (description.checkerTilesInput)
            AddTilesInput(*material, description.checkerCells, kCheckerOutputUID);
        material->GetSavedProperties().m_TexEnvs[GetPropertyIDFromString("_MainTex")].m_Texture =
            PPtr<Texture>(texture);
        return material;
    }

    Shader* GetShader(const std::string& name, std::string& error)
    {
        if (auto found = m_Shaders.find(name); found != m_Shaders.end())
            return found->second;
        for (const ComposedShader& description : m_Description.shaders)
        {
            if (description.name != name)
                continue;
            const ShaderKind* kind = FindShaderKind(description.kind);
            // A known shader name with an unknown kind leaves the loop and is reported in the same
            // way as an unknown shader.
            if (kind == nullptr)
                break;
            // A tree shader's billboard shader goes in beside it, as its dependency.
            std::vector<int64_t> dependencies;
            if (kind->billboard != nullptr)
            {
                const std::string billboardName = TreeBillboardShaderName(name);
                Shader* billboard = Made(Object::Produce<Shader>());
                billboard->SetName(billboardName.c_str());
                // The id is noted before the call below uses it up. With next id 20 the billboard
                // shader gets 20 and the tree shader 21, with 20 as its dependency.
                dependencies.push_back(m_NextID);
                m_File.AddShader(billboard, WithD3DPrograms(WithVulkanPrograms(kind->billboard(billboardName.c_str()))),
                                 m_NextID++);
            }
            Shader* shader = Made(Object::Produce<Shader>());
            shader->SetName(name.c_str());
            m_File.AddShader(shader, WithD3DPrograms(WithVulkanPrograms(kind->make(name.c_str()))), m_NextID++,
                             dependencies);
            m_Shaders[name] = shader;
            return shader;
        }
        error = "unknown shader '" + name + "'";
        return nullptr;
    }

    const DataFolderDescription& m_Description;
    FileComposer& m_File;
    int64_t& m_NextID;
    // Objects to free, in the order they were made; the destructor relies on that order. The
    // mixers' objects are kept apart in m_Mixers.
    std::vector<Object*> m_Made;
    std::map<std::string, Mesh*> m_Meshes;
    std::map<std::string, Material*> m_Materials;
    std::map<std::string, Shader*> m_Shaders;
    Material* m_SpriteMaterial = nullptr;
    Mesh* m_SkinnedBox = nullptr;
    std::string m_ResourceName;
    // Grows at its end only. Clips already made hold offsets into it, so removing or inserting
    // bytes earlier on would make those clips read the wrong data.
    std::vector<uint8_t> m_ResourceBytes;
    std::map<std::string, AudioClip*> m_Clips;
    std::map<std::string, MovieTexture*> m_Movies;
    std::map<std::string, VideoClip*> m_VideoClips;
    std::map<std::string, ComposedMixerObjects> m_Mixers;
    std::map<std::string, AnimationClip*> m_LegacyClips;
    std::map<std::string, AnimationClip*> m_AnimatorClips;
    std::map<std::string, MonoScript*> m_Scripts;
    std::map<std::string, AnimatorController*> m_Controllers;
};
} // namespace DataFolderComposing
