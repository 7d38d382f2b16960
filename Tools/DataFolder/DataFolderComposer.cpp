#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/SceneBundleComposer.h"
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
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarBuilder.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/BatchDelete.h"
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
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/TerrainInterface.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Physics3D/Cloth/Cloth.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/TerrainCollider.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GUITexture.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/System/ParticleSystem.h"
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
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace fs = std::filesystem;

namespace
{
// The shader kinds a description names, each with its writer.
struct ShaderKind
{
    const char* name;
    ShaderText (*make)(const char* name);
};

const ShaderKind kShaderKinds[] = {
    {"unlit", &MakeUnlitColorShaderText},
    {"lit", &MakeLitColorShaderText},
    {"sky", &MakeSkyShaderText},
    {"six-sided-sky", &MakeSixSidedSkyShaderText},
    {"vertex-color", &MakeVertexColorShaderText},
    {"billboard", &MakeBillboardShaderText},
    {"reflective", &MakeReflectiveShaderText},
    {"particle", &MakeParticleShaderText},
    {"particle-layered", &MakeLayeredParticleShaderText},
    {"unlit-texture", &MakeUnlitTextureShaderText},
};

const ShaderKind* FindShaderKind(const std::string& name)
{
    for (const ShaderKind& kind : kShaderKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// "'unlit', 'lit', ... or 'particle-layered'" for complaints.
std::string ShaderKindNames()
{
    std::string names;
    const size_t count = std::size(kShaderKinds);
    for (size_t i = 0; i < count; ++i)
        names += std::string(i == 0 ? "'" : i + 1 == count ? " or '" : ", '") + kShaderKinds[i].name + "'";
    return names;
}

constexpr int32_t kForwardRenderingPath = 1;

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

// A whole word that reads as a finite float (a value beyond the float range
// reads as infinite and is refused too); the complaint says which fault.
bool ReadNumber(const std::string& word, float& out, std::string& complaint)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0')
        complaint = "not a number: '" + word + "'";
    else if (!std::isfinite(out))
        complaint = "not a finite number: '" + word + "'";
    else
        return true;
    return false;
}

} // namespace

bool ReadDescriptionNumber(const std::string& word, float& out, std::string& complaint)
{
    return ReadNumber(word, out, complaint);
}

namespace
{
// The graph UID of a composed procedural checker's one output.
constexpr uint32_t kCheckerOutputUID = 1;

bool ReadFloats(const std::vector<std::string>& words, size_t& at, float* out, std::string& error, int count = 3)
{
    const std::string& key = words[at];
    for (int i = 0; i < count; ++i)
    {
        if (++at >= words.size())
        {
            error = std::to_string(count) + (count == 1 ? " number" : " numbers") + " expected after '" + key + "'";
            return false;
        }
        if (!ReadNumber(words[at], out[i], error))
            return false;
    }
    return true;
}

bool ReadInt(const std::vector<std::string>& words, size_t& at, int& out, std::string& error)
{
    float value = 0;
    if (!ReadFloats(words, at, &value, error, 1))
        return false;
    if (value != float(int(value)))
    {
        error = "not a whole number: '" + words[at] + "'";
        return false;
    }
    out = int(value);
    return true;
}

bool ReadWord(const std::vector<std::string>& words, size_t& at, std::string& out, std::string& error)
{
    if (at + 1 >= words.size())
    {
        error = "a name expected after '" + words[at] + "'";
        return false;
    }
    out = words[++at];
    return true;
}

bool ReadColor(const std::vector<std::string>& words, size_t& at, std::optional<std::vector<float>>& out,
               std::string& error)
{
    std::vector<float> color(4);
    if (!ReadFloats(words, at, color.data(), error, 4))
        return false;
    out = color;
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
        else if (words[at] == "probe-size")
        {
            object.probeSize.emplace(3);
            if (!ReadFloats(words, at, object.probeSize->data(), error))
                return false;
        }
        else if (words[at] == "probe-realtime")
            object.probeRealtime = true;
        else if (words[at] == "rotation" || words[at] == "scale")
        {
            if (!ReadFloats(words, at, words[at] == "scale" ? object.scale : object.rotationDegrees, error))
                return false;
        }
        else if (words[at] == "clip")
        {
            if (!ReadWord(words, at, object.audioClip, error))
                return false;
        }
        else if (words[at] == "volume" || words[at] == "spatial-blend")
        {
            float value = 0.0f;
            const bool volume = words[at] == "volume";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (volume ? object.audioVolume : object.spatialBlend) = value;
        }
        else if (words[at] == "canvas-mode")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < 0 || value > 2)
            {
                error = "'canvas-mode' takes 0 to 2";
                return false;
            }
            object.canvasRenderMode = value;
        }
        else if (words[at] == "canvas-camera")
        {
            if (!ReadWord(words, at, object.canvasCamera, error))
                return false;
        }
        else if (words[at] == "plane-distance" || words[at] == "group-alpha")
        {
            float value = 0.0f;
            const bool distance = words[at] == "plane-distance";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (distance ? object.canvasPlaneDistance : object.groupAlpha) = value;
        }
        else if (words[at] == "text")
        {
            std::string text;
            if (!ReadWord(words, at, text, error))
                return false;
            object.text = text;
        }
        else if (words[at] == "text-anchor")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < 0 || value > 8)
            {
                error = "'text-anchor' takes 0 to 8";
                return false;
            }
            object.textAnchor = value;
        }
        else if (words[at] == "character-size")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.characterSize = value;
        }
        else if (words[at] == "text-color")
        {
            if (!ReadColor(words, at, object.textColor, error))
                return false;
        }
        else if (words[at] == "texture")
        {
            if (!ReadColor(words, at, object.guiTextureColor, error))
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
        else if (words[at] == "mesh" || words[at] == "material")
        {
            if (!ReadWord(words, at, words[at] == "mesh" ? object.mesh : object.material, error))
                return false;
        }
        else if (words[at] == "clear" || words[at] == "light")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            (words[at - 1] == "clear" ? object.clearFlags : object.lightType) = value;
        }
        else if (words[at] == "rendering-path")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < -1 || value > 3)
            {
                error = "'rendering-path' takes -1 to 3";
                return false;
            }
            object.renderingPath = value;
        }
        else if (words[at] == "msaa")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value != 0 && value != 1)
            {
                error = "'msaa' takes 0 or 1";
                return false;
            }
            object.allowMSAA = value == 1;
        }
        else if (words[at] == "background" || words[at] == "color")
        {
            if (!ReadColor(words, at, words[at] == "background" ? object.background : object.lightColor, error))
                return false;
        }
        else if (words[at] == "animator")
        {
            if (!ReadWord(words, at, object.animatorController, error))
                return false;
        }
        else if (words[at] == "legacy-move")
        {
            std::vector<float> move(4);
            if (!ReadFloats(words, at, move.data(), error, 4))
                return false;
            if (!(move[3] > 0.0f))
            {
                error = "'legacy-move' needs a positive length";
                return false;
            }
            object.legacyMove = move;
        }
        else if (words[at] == "legacy-cull-renderers")
            object.legacyCullByRenderers = true;
        else if (words[at] == "intensity" || words[at] == "strength")
        {
            const bool intensity = words[at] == "intensity";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (intensity ? object.lightIntensity : object.shadowStrength) = value;
        }
        else if (words[at] == "light-range" || words[at] == "spot-angle")
        {
            const bool range = words[at] == "light-range";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (range ? object.lightRange : object.spotAngle) = value;
        }
        else if (words[at] == "shadows" || words[at] == "receive-shadows")
        {
            const bool shadows = words[at] == "shadows";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            if (shadows)
                object.lightShadows = int(value);
            else
                object.receiveShadows = value != 0.0f;
        }
        else if (words[at] == "collider-convex" || words[at] == "collider-trigger")
        {
            const bool convex = words[at] == "collider-convex";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (convex ? object.colliderConvex : object.colliderTrigger) = value != 0.0f;
        }
        else if (words[at] == "parent")
        {
            if (!ReadWord(words, at, object.parent, error))
                return false;
        }
        else if (words[at] == "joint-motions")
        {
            std::vector<float> values(6);
            if (!ReadFloats(words, at, values.data(), error, 6))
                return false;
            for (float value : values)
                if (value != 0 && value != 1 && value != 2)
                {
                    error = "joint-motions takes 0 (locked), 1 (limited) or 2 (free) for each motion";
                    return false;
                }
            object.jointMotions = values;
        }
        else if (words[at] == "terrain-data")
        {
            if (!ReadWord(words, at, object.terrainData, error))
                return false;
        }
        else if (words[at] == "tree-distances")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.treeDistances = values;
        }
        else if (words[at] == "tree-wind")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.treeWind = values;
        }
        else if (words[at] == "terrain-slope")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.terrainSlope = values;
        }
        else if (words[at] == "joint-break-force")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.jointBreakForce = value;
        }
        else if (words[at] == "joint-anchor" || words[at] == "joint-axis")
        {
            std::vector<float> values(3);
            const bool anchor = words[at] == "joint-anchor";
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            (anchor ? object.jointAnchor : object.jointAxis) = values;
        }
        else if (words[at] == "mass" || words[at] == "collider-radius")
        {
            float value = 0;
            const bool mass = words[at] == "mass";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (mass ? object.mass : object.colliderRadius) = value;
        }
        else if (words[at] == "collider-size" || words[at] == "collider-center")
        {
            std::vector<float> values(3);
            const bool size = words[at] == "collider-size";
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            (size ? object.colliderSize : object.colliderCenter) = values;
        }
        else if (words[at] == "orthographic" || words[at] == "stereo-separation")
        {
            float value = 0;
            const bool orthographic = words[at] == "orthographic";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (orthographic ? object.orthographicSize : object.stereoSeparation) = value;
        }
        else if (words[at] == "sprite")
        {
            std::vector<float> values(17);
            if (!ReadFloats(words, at, values.data(), error, 17))
                return false;
            object.spritePixelsPerUnit = values[0];
            object.spriteTexels = std::vector<float>(values.begin() + 1, values.end());
        }
        else if (words[at] == "sprite-border")
        {
            if (!ReadFloats(words, at, object.spriteBorder, error, 4))
                return false;
        }
        else if (words[at] == "sprite-mode")
        {
            int mode = 0;
            if (!ReadInt(words, at, mode, error) || !ReadFloats(words, at, object.spriteSize, error, 2))
                return false;
            object.spriteDrawMode = mode;
        }
        else if (words[at] == "tint")
        {
            if (!ReadColor(words, at, object.tint, error))
                return false;
        }
        else if (words[at] == "flip-x")
            object.flipX = true;
        else if (words[at] == "line-points")
        {
            int count = 0;
            if (!ReadInt(words, at, count, error))
                return false;
            if (count < 0)
            {
                error = "'line-points' takes a count of 0 or more";
                return false;
            }
            if (words.size() - 1 - at < size_t(count) * 3)
            {
                error = "'line-points' takes a count and x y z of each point";
                return false;
            }
            object.linePoints.resize(size_t(count) * 3);
            if (count > 0 && !ReadFloats(words, at, object.linePoints.data(), error, count * 3))
                return false;
        }
        else if (words[at] == "line-width")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.lineWidth = value;
        }
        else if (words[at] == "trail-time")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.trailTime = value;
        }
        else if (words[at] == "particles")
        {
            std::vector<float> values(6);
            if (!ReadFloats(words, at, values.data(), error, 6))
                return false;
            object.particles = values;
        }
        else if (words[at] == "particle-world-collision")
            object.particleWorldCollision = true;
        else if (words[at] == "death-sub-emitter")
        {
            if (!ReadWord(words, at, object.deathSubEmitter, error))
                return false;
        }
        else if (words[at] == "video-clip")
        {
            if (!ReadWord(words, at, object.videoClip, error))
                return false;
        }
        else if (words[at] == "video-loop")
            object.videoLoop = true;
        else if (words[at] == "particle-start")
        {
            std::vector<float> values(9);
            if (!ReadFloats(words, at, values.data(), error, 9))
                return false;
            object.particleStart = values;
        }
        else if (words[at] == "legacy-emitter")
        {
            std::vector<float> values(5);
            if (!ReadFloats(words, at, values.data(), error, 5))
                return false;
            object.legacyEmitter = values;
        }
        else if (words[at] == "particle-shape")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.particleShape = values;
        }
        else if (words[at] == "particle-seed")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.particleSeed = uint32_t(value);
        }
        else if (words[at] == "particle-render")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.particleRender = values;
        }
        else if (words[at] == "skinned-box")
            object.skinnedBox = true;
        else if (words[at] == "avatar")
            object.avatar = true;
        else if (words[at] == "root-motion-bone")
        {
            if (!ReadWord(words, at, object.rootMotionBone, error))
                return false;
        }
        else if (words[at] == "cloth-pin-top")
            object.clothPinTop = true;
        else if (words[at] == "root-bone")
        {
            if (!ReadWord(words, at, object.rootBone, error))
                return false;
        }
        else if (words[at] == "bones")
        {
            // Names up to a lone ";".
            while (++at < words.size() && words[at] != ";")
                object.bones.push_back(words[at]);
            if (at >= words.size())
            {
                error = "'bones' takes object names ended by ';'";
                return false;
            }
        }
        else if (words[at] == "billboard")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.billboard = values;
        }
        else if (words[at] == "lods")
        {
            // Pairs of an object name and a screen height, up to a lone ";".
            while (++at < words.size() && words[at] != ";")
            {
                std::string name = words[at];
                float height = 0;
                if (!ReadFloats(words, at, &height, error, 1))
                    return false;
                object.lodLevels.emplace_back(name, height);
            }
            if (at >= words.size())
            {
                error = "'lods' takes object names and heights ended by ';'";
                return false;
            }
        }
        else if (IsNavigationObjectWord(words[at]))
        {
            if (!ParseNavigationObjectWord(words, at, object.navigation, error))
                return false;
        }
        else if (IsNetworkViewObjectWord(words[at]))
        {
            if (!ParseNetworkViewObjectWord(words, at, object.networkView, error))
                return false;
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
        for (const auto& [text, localID] : m_Shaders)
            AddShaderObject(m_Writer, text, localID);
        for (const auto& [object, localID] : m_Objects)
            m_Writer.AddEngineObject(*object, localID);
        const bool written = m_Writer.WriteToFile(path.string());
        if (!written)
            error = "cannot write " + path.string();
        return written;
    }
    // A shader goes in as our shader writer's bytes; pointers to the stand-in
    // object (an unloaded Shader) are written as pointers to it.
    void AddShader(Object* standIn, const ShaderText& text, int64_t localID)
    {
        m_Writer.MapInstanceID(standIn->GetInstanceID(), localID);
        m_Shaders.push_back({text, localID});
    }
    SerializedFileWriter& Writer() { return m_Writer; }

private:
    SerializedFileWriter m_Writer;
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    std::vector<std::pair<ShaderText, int64_t>> m_Shaders;
};

// The shaders, materials and meshes one scene file uses, made on first use
// and written before the game objects.
class SceneAssets
{
public:
    SceneAssets(const DataFolderDescription& description, FileComposer& file, int64_t& nextID,
                std::string resourceName = std::string())
        : m_Description(description), m_File(file), m_NextID(nextID), m_ResourceName(std::move(resourceName))
    {
    }

    // The clip's asset, its WAV bytes appended to the scene's resource file.
    AudioClip* GetAudioClip(const std::string& name, std::string& error)
    {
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
            const std::vector<uint8_t> bytes = MakeComposedMovieBytes(description);
            MovieTexture* movie = Made(Object::Produce<MovieTexture>());
            movie->SetName(name.c_str());
            movie->SetMovieData(bytes.data(), bytes.size());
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
                if (objects.mixer == nullptr)
                    return nullptr;
                m_File.Add(objects.mixer, m_NextID++);
                for (AudioMixerGroup* group : objects.groups)
                    m_File.Add(group, m_NextID++);
                for (AudioMixerSnapshot* snapshot : objects.snapshots)
                    m_File.Add(snapshot, m_NextID++);
                found = m_Mixers.emplace(mixerName, objects).first;
                break;
            }
        }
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
        if (auto found = m_Scripts.find(className); found != m_Scripts.end())
            return found->second;
        MonoScript* script = Made(Object::Produce<MonoScript>());
        script->SetScriptClassName(className.c_str(), "");
        script->SetAssemblyName(m_Description.scriptAssembly.c_str());
        m_File.Add(script, m_NextID++);
        m_Scripts[className] = script;
        return script;
    }
    // A composed clip an Animator plays, made on first use.
    AnimationClip* GetAnimatorClip(const std::string& name, std::string& error)
    {
        if (auto found = m_AnimatorClips.find(name); found != m_AnimatorClips.end())
            return found->second;
        for (const ComposedAnimatorClip& description : m_Description.animatorClips)
        {
            if (description.name != name)
                continue;
            AnimationClip* clip = Made(Object::Produce<AnimationClip>());
            clip->SetName(name.c_str());
            if (!WriteAnimatorClip(*clip, description.curves, description.loop, error,
                                   [this](const std::string& className) { return GetScript(className); }))
            {
                error = "animation clip '" + name + "': " + error;
                return nullptr;
            }
            m_File.Add(clip, m_NextID++);
            m_AnimatorClips[name] = clip;
            return clip;
        }
        error = "unknown animation clip '" + name + "'";
        return nullptr;
    }
    // A composed controller and the clips its states play.
    AnimatorController* GetAnimatorController(const std::string& name, std::string& error)
    {
        if (auto found = m_Controllers.find(name); found != m_Controllers.end())
            return found->second;
        for (const ComposedAnimatorController& description : m_Description.animatorControllers)
        {
            if (description.controller.name != name)
                continue;
            ComposedController controller = description.controller;
            std::vector<std::string> clipNames;
            for (size_t s = 0; s < description.stateClips.size(); ++s)
            {
                AnimationClip* clip = GetAnimatorClip(description.stateClips[s], error);
                if (clip == nullptr)
                    return nullptr;
                auto known = std::find(controller.clips.begin(), controller.clips.end(), clip);
                controller.layers[0].states[s].clip = int32_t(known - controller.clips.begin());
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
        if (auto found = m_LegacyClips.find(object.name); found != m_LegacyClips.end())
            return found->second;
        AnimationClip* clip = Made(Object::Produce<AnimationClip>());
        clip->SetName((object.name + " Move").c_str());
        clip->SetLegacy(true);
        if (object.legacyMove)
        {
            const std::vector<float>& move = *object.legacyMove;
            const Vector3f from(object.position[0], object.position[1], object.position[2]);
            const Vector3f delta(move[0], move[1], move[2]);
            KeyframeTpl<Vector3f> first(0.0f, from);
            KeyframeTpl<Vector3f> last(move[3], from + delta);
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
    const std::vector<uint8_t>& GetResourceBytes() const { return m_ResourceBytes; }
    ~SceneAssets()
    {
        for (auto& [name, objects] : m_Mixers)
            DestroyMixerObjects(objects);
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
                ComposedTerrainContext context;
                context.solidTexture = [this](const ColorRGBA& c) { return GetSolidTexture(c); };
                context.findObject = findObject;
                context.add = [this](Object* object)
                {
                    Made(object);
                    m_File.Add(object, m_NextID++);
                };
                TerrainData* data = BuildComposedTerrain(terrain, context, error);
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
        if (wind != nullptr)
            m_File.Add(Made(wind), m_NextID++);
        return wind;
    }

    // A 4 x 4 texture of one colour.
    Texture2D* GetSolidTexture(const ColorRGBA& color)
    {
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
        const std::vector<float>& slope = *description.terrainSlope;
        if (!(slope[0] >= 2 && slope[0] <= 4097) || !(slope[1] > 0) || !(slope[2] >= 0))
        {
            error = "terrain-slope needs at least 2 samples, a positive size and a height not below 0";
            return nullptr;
        }
        const int samples = int(slope[0]);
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
        for (int z = 0; z < samples; ++z)
            for (int x = 0; x < samples; ++x)
                heights[size_t(z) * size_t(samples) + size_t(x)] = float(x) / float(samples - 1);
        heightmap.SetHeights(0, 0, samples, samples, heights.data(), false);
        m_File.Add(data, m_NextID++);
        return data;
    }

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
        static const std::pair<const char*, const char*> kPrimitives[] = {
            {"Cube", "Cube.fbx"}, {"Sphere", "New-Sphere.fbx"}, {"Capsule", "New-Capsule.fbx"}};
        for (const auto& [primitive, resource] : kPrimitives)
        {
            if (name != primitive)
                continue;
            Mesh* mesh = Made(Object::Produce<Mesh>());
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
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    const uint32_t first = uint32_t(positions.size());
                    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (const auto& c : corners)
                    {
                        Vector3f p;
                        p[axis] = sign > 0 ? high[axis] : low[axis];
                        const float cu = sign > 0 ? c[0] : c[1], cv = sign > 0 ? c[1] : c[0];
                        p[u] = cu > 0 ? high[u] : low[u];
                        p[v] = cv > 0 ? high[v] : low[v];
                        positions.push_back(p);
                        Vector3f n(0, 0, 0);
                        n[axis] = float(sign);
                        normals.push_back(n);
                        BoneInfluence influence;
                        influence.weight[0] = 1.0f;
                        influence.boneIndex[0] = segment;
                        skin.push_back(influence);
                    }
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
            bindPoses[b].Get(1, 3) = -kSkinnedBoxBindBoneY[b];
        }
        mesh->SetBindPoses(bindPoses, 2);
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
            Shader* shader = GetShader(description.shader, error);
            if (shader == nullptr)
            {
                error = "material '" + name + "': " + error;
                return nullptr;
            }
            MovieTexture* movie = nullptr;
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
        std::vector<std::string> states;
        for (const auto& [state, className] : description.stateBehaviours)
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        for (const std::string& state : states)
        {
            StateBehaviourRangeEntry entry;
            entry.first = StateKey{ComposedStateFullPathID(layer, state), 0};
            entry.second.m_StartIndex = uint32_t(table.m_StateMachineBehaviourIndices.Size());
            for (const auto& [owner, className] : description.stateBehaviours)
            {
                if (owner != state)
                    continue;
                MonoScript* script = Made(Object::Produce<MonoScript>());
                script->SetScriptClassName(className.c_str(), "");
                script->SetAssemblyName(m_Description.scriptAssembly.c_str());
                MonoBehaviour* behaviour = Made(Object::Produce<MonoBehaviour>());
                behaviour->SetName(className.c_str());
                behaviour->SetScript(script);
                m_File.Add(script, m_NextID++);
                m_File.Add(behaviour, m_NextID++);
                table.m_StateMachineBehaviourIndices.PushBack(uint32_t(controller.GetBehavioursForEdit().Size()));
                controller.GetBehavioursForEdit().PushBack(PPtr<MonoBehaviour>(behaviour));
                ++entry.second.m_Count;
            }
            table.m_StateMachineBehaviourRanges.entries.PushBack(entry);
        }
        auto& entries = table.m_StateMachineBehaviourRanges.entries;
        std::sort(entries.begin(), entries.end(),
                  [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b)
                  { return a.first < b.first; });
    }

    std::map<std::string, TerrainData*> m_Terrains;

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
        material->GetData().hash =
            Hash128(0x5356C0DE00000000ull | uint64_t(description.checkerCells),
                    uint64_t(description.checkerLog2Size) << 32 | uint32_t(description.loadingBehavior));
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
            if (kind == nullptr)
                break;
            Shader* shader = Made(Object::Produce<Shader>());
            shader->SetName(name.c_str());
            m_File.AddShader(shader, WithD3DPrograms(WithVulkanPrograms(kind->make(name.c_str()))), m_NextID++);
            m_Shaders[name] = shader;
            return shader;
        }
        error = "unknown shader '" + name + "'";
        return nullptr;
    }

    const DataFolderDescription& m_Description;
    FileComposer& m_File;
    int64_t& m_NextID;
    std::vector<Object*> m_Made;
    std::map<std::string, Mesh*> m_Meshes;
    std::map<std::string, Material*> m_Materials;
    std::map<std::string, Shader*> m_Shaders;
    Material* m_SpriteMaterial = nullptr;
    Mesh* m_SkinnedBox = nullptr;
    std::string m_ResourceName;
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

ColorRGBA ToColor(const std::vector<float>& c)
{
    return ColorRGBA(c[0], c[1], c[2], c[3]);
}

Vector3f ToVector(const std::vector<float>& v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// The trigger flag a description gives a collider, and the sizes and centre
// it gives a primitive one.
void ApplyColliderSettings(const ComposedObject& description, Collider& collider)
{
    if (description.colliderTrigger)
        collider.SetIsTrigger(*description.colliderTrigger);
    if (BoxCollider* box = ObjectCast<BoxCollider>(&collider))
    {
        if (description.colliderSize)
            box->SetSize(ToVector(*description.colliderSize));
        if (description.colliderCenter)
            box->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (SphereCollider* sphere = ObjectCast<SphereCollider>(&collider))
    {
        if (description.colliderRadius)
            sphere->SetRadius(*description.colliderRadius);
        if (description.colliderCenter)
            sphere->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
    {
        if (description.colliderRadius)
            capsule->SetRadius(*description.colliderRadius);
        if (description.colliderCenter)
            capsule->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (CharacterController* character = ObjectCast<CharacterController>(&collider))
    {
        if (description.colliderRadius)
            character->SetRadius(*description.colliderRadius);
        if (description.colliderCenter)
            character->SetCenter(ToVector(*description.colliderCenter));
    }
}

// The fields a description sets on the object's components.
// A TextMesh's text, anchor, character size and colour from the description.
ColorRGBA32 TextColor(const std::vector<float>& rgba)
{
    const ColorRGBA c = ToColor(rgba);
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

void ApplyTextMeshDescription(const ComposedObject& description, TextMesh& textMesh)
{
    textMesh.SetStoredFields(description.text ? description.text->c_str() : "",
                             int16_t(description.textAnchor.value_or(0)), description.characterSize.value_or(1.0f),
                             description.textColor ? TextColor(*description.textColor)
                                                   : ColorRGBA32(255, 255, 255, 255));
}

// A particle system's start values, shape and seed from the description.
void ComposeParticleStart(const ComposedObject& description, ParticleSystem& system)
{
    ParticleSystemModules& modules = system.GetModules();
    if (description.particleStart)
    {
        const std::vector<float>& p = *description.particleStart;
        InitialModule& initial = modules.InitialModule_;
        SetCurveScalar(initial.startSpeed, p[0]);
        SetCurveScalar(initial.startSize, p[1]);
        initial.startColor.minMaxState = MinMaxGradient::kGradientModeColor;
        initial.startColor.maxColor = initial.startColor.minColor = ColorRGBA(p[2], p[3], p[4], p[5]);
        SetCurveScalar(initial.gravityModifier, p[6]);
        initial.maxNumParticles = int32_t(p[7]);
        system.GetSettings().simulationSpace = p[8] != 0.0f ? kSimulationSpaceWorld : kSimulationSpaceLocal;
    }
    if (description.particleShape)
    {
        ShapeModule& shape = modules.ShapeModule_;
        // A negative kind turns the shape off: particles start at the emitter.
        shape.enabled = (*description.particleShape)[0] >= 0.0f;
        shape.type = int32_t((*description.particleShape)[0]);
        shape.angle = (*description.particleShape)[1];
        shape.radius = (*description.particleShape)[2];
    }
    if (description.particleSeed)
        system.SetRandomSeed(*description.particleSeed);
}

// A particle renderer's material (slot 0, the trail slot 1 empty), render
// and sort modes and mesh.
bool ComposeParticleRenderer(const ComposedObject& description, SceneAssets& assets, ParticleSystemRenderer& renderer,
                             std::string& error)
{
    renderer.SetMaterialCount(2);
    if (!description.material.empty())
    {
        Material* material = assets.GetMaterial(description.material, error);
        if (material == nullptr)
            return false;
        renderer.SetMaterialAtIndex(material->GetInstanceID(), 0);
    }
    if (!description.particleRender)
        return true;
    const std::vector<float>& p = *description.particleRender;
    renderer.m_RenderMode = uint16_t(p[0]);
    renderer.m_SortMode = uint16_t(p[1]);
    if (p[2] != 0.0f && !description.mesh.empty())
    {
        Mesh* mesh = assets.GetMesh(description.mesh, error);
        if (mesh == nullptr)
            return false;
        renderer.SetMesh(0, PPtr<Mesh>(mesh));
    }
    return true;
}

bool ApplyComponentSettings(const ComposedObject& description, GameObject& gameObject, SceneAssets& assets,
                            std::string& error)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (Camera* camera = ObjectCast<Camera>(component))
        {
            if (description.clearFlags)
                camera->SetClearFlags(uint32_t(*description.clearFlags));
            if (description.background)
                camera->SetBackgroundColor(ToColor(*description.background));
            if (description.allowMSAA)
                camera->SetAllowMSAA(*description.allowMSAA);
            if (description.renderingPath)
                camera->SetRenderingPath(*description.renderingPath);
            if (description.orthographicSize)
            {
                camera->SetOrthographic(true);
                camera->SetOrthographicSize(*description.orthographicSize);
            }
            if (description.stereoSeparation)
                camera->SetStereoSeparation(*description.stereoSeparation);
        }
        else if (ReflectionProbe* probe = ObjectCast<ReflectionProbe>(component))
        {
            if (description.probeSize)
                probe->SetBoxSize(ToVector(*description.probeSize));
            if (description.clearFlags)
                probe->SetClearFlags(*description.clearFlags);
            if (description.background)
                probe->SetBackgroundColor(ToColor(*description.background));
            if (description.probeRealtime)
            {
                probe->SetMode(ReflectionProbe::kModeRealtime);
                probe->SetRefreshMode(ReflectionProbe::kRefreshEveryFrame);
                probe->SetTimeSlicingMode(ReflectionProbe::kTimeSlicingNone);
            }
        }
        else if (Rigidbody* body = ObjectCast<Rigidbody>(component))
        {
            if (description.mass)
                body->SetMass(*description.mass);
        }
        else if (Joint* joint = ObjectCast<Joint>(component))
        {
            if (description.jointAnchor)
                joint->SetAnchor(ToVector(*description.jointAnchor));
            if (description.jointAxis)
                joint->SetAxis(ToVector(*description.jointAxis));
            if (description.jointBreakForce)
                joint->SetBreakForce(*description.jointBreakForce);
            if (ConfigurableJoint* configurable = ObjectCast<ConfigurableJoint>(joint);
                configurable != nullptr && description.jointMotions)
                for (int which = 0; which < 6; ++which)
                    configurable->SetMotion(which, int32_t((*description.jointMotions)[size_t(which)]));
        }
        else if (TerrainCollider* terrain = ObjectCast<TerrainCollider>(component))
        {
            if (description.terrainSlope)
            {
                TerrainData* data = assets.MakeTerrainData(description, error);
                if (data == nullptr)
                    return false;
                terrain->SetTerrainData(data->GetInstanceID());
            }
        }
        else if (MeshCollider* meshCollider = ObjectCast<MeshCollider>(component))
        {
            if (description.colliderConvex)
                meshCollider->SetConvex(*description.colliderConvex);
            if (!description.mesh.empty())
            {
                Mesh* mesh = assets.GetMesh(description.mesh, error);
                if (mesh == nullptr)
                    return false;
                meshCollider->SetSharedMesh(mesh->GetInstanceID());
            }
            ApplyColliderSettings(description, *meshCollider);
        }
        else if (Collider* collider = ObjectCast<Collider>(component))
        {
            ApplyColliderSettings(description, *collider);
        }
        else if (Light* light = ObjectCast<Light>(component))
        {
            if (description.lightType)
                light->SetType(*description.lightType);
            if (description.lightColor)
                light->SetColor(ToColor(*description.lightColor));
            if (description.lightIntensity)
                light->SetIntensity(*description.lightIntensity);
            if (description.lightShadows)
                light->SetShadowType(*description.lightShadows);
            if (description.shadowStrength)
                light->SetShadowStrength(*description.shadowStrength);
            if (description.lightRange)
                light->SetRange(*description.lightRange);
            if (description.spotAngle)
                light->SetSpotAngle(*description.spotAngle);
        }
        else if (MeshFilter* filter = ObjectCast<MeshFilter>(component); filter != nullptr && !description.mesh.empty())
        {
            Mesh* mesh = assets.GetMesh(description.mesh, error);
            if (mesh == nullptr)
                return false;
            filter->SetSharedMesh(mesh);
        }
        else if (MeshRenderer* renderer = ObjectCast<MeshRenderer>(component);
                 renderer != nullptr && !description.material.empty())
        {
            Material* material = assets.GetMaterial(description.material, error);
            if (material == nullptr)
                return false;
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAtIndex(material->GetInstanceID(), 0);
            if (description.receiveShadows)
                renderer->SetReceiveShadows(*description.receiveShadows);
        }
        else if (SpriteRenderer* sprite = ObjectCast<SpriteRenderer>(component))
        {
            sprite->SetMaterialCount(1);
            sprite->SetMaterialAtIndex(assets.GetSpriteMaterial()->GetInstanceID(), 0);
            if (description.spriteTexels)
                sprite->SetSprite(assets.MakeSprite(description));
            if (description.spriteDrawMode)
            {
                sprite->SetDrawMode(*description.spriteDrawMode);
                sprite->SetSize(Vector2f(description.spriteSize[0], description.spriteSize[1]));
            }
            if (description.tint)
                sprite->SetColor(ToColor(*description.tint));
            sprite->SetFlipX(description.flipX);
        }
        else if (BillboardRenderer* billboard = ObjectCast<BillboardRenderer>(component))
        {
            if (description.billboard)
            {
                BillboardAsset* asset = assets.MakeBillboard(description, error);
                if (asset == nullptr)
                    return false;
                billboard->SetBillboard(PPtr<BillboardAsset>(asset));
            }
        }
        else if (LineRenderer* line = ObjectCast<LineRenderer>(component))
        {
            if (!description.material.empty())
            {
                Material* material = assets.GetMaterial(description.material, error);
                if (material == nullptr)
                    return false;
                line->SetMaterialCount(1);
                line->SetMaterialAtIndex(material->GetInstanceID(), 0);
            }
            const int count = int(description.linePoints.size() / 3);
            line->SetVertexCount(count);
            for (int k = 0; k < count; ++k)
                line->SetPosition(k, Vector3f(description.linePoints[size_t(k) * 3],
                                              description.linePoints[size_t(k) * 3 + 1],
                                              description.linePoints[size_t(k) * 3 + 2]));
            if (description.lineWidth)
                line->SetWidthMultiplier(*description.lineWidth);
        }
        else if (TrailRenderer* trail = ObjectCast<TrailRenderer>(component))
        {
            if (!description.material.empty())
            {
                Material* material = assets.GetMaterial(description.material, error);
                if (material == nullptr)
                    return false;
                trail->SetMaterialCount(1);
                trail->SetMaterialAtIndex(material->GetInstanceID(), 0);
            }
            if (description.lineWidth)
                trail->SetWidthMultiplier(*description.lineWidth);
            if (description.trailTime)
                trail->SetTime(*description.trailTime);
        }
        else if (ParticleEmitter* legacy = ObjectCast<ParticleEmitter>(component); legacy && description.legacyEmitter)
        {
            const std::vector<float>& p = *description.legacyEmitter;
            legacy->oneShot = p[0] != 0.0f;
            legacy->minEmission = legacy->maxEmission = p[1];
            legacy->minEnergy = legacy->maxEnergy = p[2];
            legacy->minSize = legacy->maxSize = p[3];
            if (EllipsoidParticleEmitter* ellipsoid = ObjectCast<EllipsoidParticleEmitter>(legacy))
                ellipsoid->ellipsoid = Vector3f(p[4], p[4], p[4]);
        }
        else if (ParticleRenderer* legacyRenderer = ObjectCast<ParticleRenderer>(component);
                 legacyRenderer != nullptr && !description.material.empty())
        {
            Material* material = assets.GetMaterial(description.material, error);
            if (material == nullptr)
                return false;
            legacyRenderer->SetMaterialCount(1);
            legacyRenderer->SetMaterialAtIndex(material->GetInstanceID(), 0);
        }
        else if (ParticleSystemRenderer* particleRenderer = ObjectCast<ParticleSystemRenderer>(component))
        {
            if (!ComposeParticleRenderer(description, assets, *particleRenderer, error))
                return false;
        }
        else if (ParticleSystem* system = ObjectCast<ParticleSystem>(component);
                 system && (description.particles || description.particleWorldCollision || description.particleStart ||
                            description.particleShape || description.particleSeed))
        {
            ParticleSystemModules& modules = system->GetModules();
            ComposeParticleStart(description, *system);
            if (description.particles)
            {
                const std::vector<float>& p = *description.particles;
                system->GetSettings().lengthInSec = p[0];
                system->GetSettings().looping = p[1] != 0.0f;
                SetCurveScalar(modules.EmissionModule_.rateOverTime, p[2]);
                SetCurveScalar(modules.InitialModule_.startLifetime, p[3]);
                modules.EmissionModule_.time[0] = p[4];
                modules.EmissionModule_.cnt[0] = modules.EmissionModule_.cntmax[0] = int(p[5]);
                modules.EmissionModule_.SetBurstCount(1);
            }
            if (description.particleWorldCollision)
            {
                system->GetSettings().simulationSpace = kSimulationSpaceWorld;
                modules.CollisionModule_.enabled = true;
                modules.CollisionModule_.type = CollisionModule::kTypeWorld;
                modules.CollisionModule_.collisionMessages = true;
            }
        }
        else if (SkinnedMeshRenderer* skinned = ObjectCast<SkinnedMeshRenderer>(component))
        {
            if (!description.material.empty())
            {
                Material* material = assets.GetMaterial(description.material, error);
                if (material == nullptr)
                    return false;
                skinned->SetMaterialCount(1);
                skinned->SetMaterialAtIndex(material->GetInstanceID(), 0);
            }
            if (description.skinnedBox)
            {
                skinned->SetMesh(assets.GetSkinnedBox());
                // The bounds follow from the bones once the scene runs.
                skinned->SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
                skinned->MarkBoundsDirty();
            }
        }
        else if (Cloth* cloth = ObjectCast<Cloth>(component); cloth != nullptr && description.clothPinTop)
        {
            if (!description.skinnedBox)
            {
                error = "cloth-pin-top needs skinned-box";
                return false;
            }
            // The particles in the order the cloth welds them at creation.
            DynamicArray<Vector3f> particles;
            DynamicArray<uint16_t> triangles, remap;
            if (!ExtractCollisionData(*assets.GetSkinnedBox(), particles, triangles, remap))
            {
                error = "cloth-pin-top: the skinned box gives no particles";
                return false;
            }
            float top = -std::numeric_limits<float>::max();
            for (const Vector3f& p : particles)
                top = std::max(top, p.y);
            std::vector<ClothConstrainCoefficients> coefficients(particles.Size());
            for (size_t k = 0; k < coefficients.size(); ++k)
                if (particles[k].y >= top - 1e-4f)
                    coefficients[k].maxDistance = 0.0f;
            cloth->SetStoredCoefficients(coefficients.data(), coefficients.size());
        }
        else if (Animator* animator = ObjectCast<Animator>(component);
                 animator != nullptr && !description.animatorController.empty())
        {
            AnimatorController* controller = assets.GetAnimatorController(description.animatorController, error);
            if (controller == nullptr)
                return false;
            animator->SetRuntimeAnimatorController(controller);
        }
        else if (Animation* animation = ObjectCast<Animation>(component);
                 animation && (description.legacyMove || !description.legacyCurves.empty()))
        {
            AnimationClip* clip = assets.GetLegacyMoveClip(description, error);
            if (clip == nullptr)
                return false;
            DynamicArray<PPtr<AnimationClip>> clips(kMemAnimation);
            clips.PushBack(PPtr<AnimationClip>(clip));
            animation->SetClips(clips);
            animation->SetClip(clip);
            animation->SetWrapMode(kWrapPingPong);
            if (description.legacyCullByRenderers)
                animation->SetCullingType(Animation::kCullingBasedOnRenderers);
        }
        else if (AudioSource* source = ObjectCast<AudioSource>(component))
        {
            if (!description.audioClip.empty())
            {
                AudioClip* clip = assets.GetAudioClip(description.audioClip, error);
                if (clip == nullptr)
                    return false;
                source->SetClip(clip);
            }
            if (description.audioVolume)
                source->m_Volume = *description.audioVolume;
            if (description.spatialBlend)
                source->SetSpatialBlend(*description.spatialBlend);
            if (!description.audioOutput.empty())
            {
                AudioMixerGroup* group = assets.GetMixerGroup(description.audioOutput, error);
                if (group == nullptr)
                    return false;
                source->m_OutputAudioMixerGroup = PPtr<AudioMixerGroup>(group);
            }
        }
        else if (VideoPlayer* player = ObjectCast<VideoPlayer>(component); player && !description.videoClip.empty())
        {
            VideoClip* clip = assets.GetVideoClip(description.videoClip, error);
            if (clip == nullptr)
                return false;
            player->SetClip(clip);
            player->SetLooping(description.videoLoop);
            if (Renderer* renderer = component->GetGameObject()->FindComponent<Renderer>())
            {
                // The override replaces a texture the material has.
                static const int mainTex = GetPropertyIDFromString("_MainTex");
                for (int i = 0; i < renderer->GetMaterialCount(); ++i)
                    if (Material* material = renderer->GetMaterial(i).Resolve())
                        material->GetSavedProperties().m_TexEnvs[mainTex];
                player->SetRenderMode(3);
                player->SetTargetMaterialRenderer(renderer);
                player->SetTargetMaterialProperty("_MainTex");
            }
        }
        else if (GUITexture* element = ObjectCast<GUITexture>(component);
                 element != nullptr && description.guiTextureColor)
            element->SetTexture(assets.GetSolidTexture(ToColor(*description.guiTextureColor)));
        else if (TextMesh* textMesh = ObjectCast<TextMesh>(component))
            ApplyTextMeshDescription(description, *textMesh);
        else if (Canvas* canvas = ObjectCast<Canvas>(component))
        {
            if (description.canvasRenderMode)
                canvas->SetRenderMode(*description.canvasRenderMode);
            if (description.canvasPlaneDistance)
                canvas->SetPlaneDistance(*description.canvasPlaneDistance);
        }
        else if (CanvasGroup* group = ObjectCast<CanvasGroup>(component); group != nullptr && description.groupAlpha)
            group->SetAlpha(*description.groupAlpha);
        else if (GUIText* guiText = ObjectCast<GUIText>(component))
        {
            guiText->SetText(description.text ? description.text->c_str() : "");
            guiText->SetAnchor(int16_t(description.textAnchor.value_or(0)));
            if (description.textColor)
                guiText->SetColor(TextColor(*description.textColor));
        }
        else if (MeshRenderer* renderer = ObjectCast<MeshRenderer>(component);
                 renderer != nullptr && description.text && renderer->GetMaterialCount() == 0)
            renderer->SetMaterialCount(1);
    }
    return true;
}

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

// One class entry per method (the manager skips nothing for duplicates).
void FillRunOnLoadMethods(const DataFolderDescription& description, RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames.push_back(String(description.scriptAssembly.c_str()));
    for (const ComposedRunOnLoadMethod& composed : description.runOnLoadMethods)
    {
        const int32_t index = static_cast<int32_t>(manager.m_ClassInfos.size());
        manager.m_NamespaceNames.push_back(String(composed.nameSpace.c_str()));
        RuntimeInitializeClassInfo info;
        info.m_NamespaceIndex = index;
        info.m_ClassName = composed.className.c_str();
        info.m_NumOfMethods = 1;
        info.m_MethodIndex = index;
        manager.m_ClassInfos.push_back(info);
        RuntimeInitializeMethodInfo method;
        method.m_ClassIndex = index;
        method.m_MethodName = composed.method.c_str();
        method.m_OrderNumber = index;
        manager.m_ClassMethodInfos.push_back(method);
        (composed.beforeSceneAwake ? manager.m_BeforeMethodExecutionOrders : manager.m_AfterMethodExecutionOrders)
            .PushBack(index);
    }
}

// prefabIDs: the local ids of the network prefab file's objects by name.
bool WriteManagers(const DataFolderDescription& description, const fs::path& folder,
                   const std::map<std::string, int64_t>& prefabIDs, std::string& error)
{
    FileComposer file;
    std::vector<Object*> made;
    // The engine's shaders found by name live in the built-in resource file:
    // unloaded stand-ins here, written as references into it.
    std::vector<Shader*> builtinShaders;
    auto addStandIns = [&](const BuiltinNamedShader* first, const BuiltinNamedShader* last)
    {
        for (const BuiltinNamedShader* named = first; named != last; ++named)
        {
            Shader* standIn = Object::Produce<Shader>();
            standIn->SetName(named->name);
            file.Writer().MapInstanceID(standIn->GetInstanceID(), kBuiltinResourceReference, named->localID);
            builtinShaders.push_back(standIn);
            made.push_back(standIn);
        }
    };
    addStandIns(std::begin(kBuiltinNamedShaders), std::end(kBuiltinNamedShaders));
    addStandIns(std::begin(kBuiltinGUIShaders), std::end(kBuiltinGUIShaders));
    addStandIns(std::begin(kBuiltinUIShaders), std::end(kBuiltinUIShaders));
    addStandIns(std::begin(kBuiltinGIDebugShaders), std::end(kBuiltinGIDebugShaders));
    // The level managers are not stored here: each scene makes its own.
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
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
            settings->cloudProjectId = description.cloudProjectId.c_str();
            settings->m_ActiveColorSpace = description.activeColorSpace;
            settings->gpuSkinning = description.gpuSkinning;
            SplashScreenSettings& splash = settings->splashScreen;
            splash.m_ShowSorviSplashScreen = description.splashScreen;
            if (description.splashBackground.size() == 4)
            {
                const std::vector<float>& c = description.splashBackground;
                splash.m_SplashScreenBackgroundColor = ColorRGBA(c[0], c[1], c[2], c[3]);
                splash.m_SplashScreenOverlayOpacity = 0.0f;
            }
        }
        if (SorviConnectSettings* connect = ObjectCast<SorviConnectSettings>(manager))
        {
            connect->m_TestMode = description.connectTestMode;
            connect->m_TestConfigUrl = description.connectTestConfigUrl.c_str();
            connect->m_TestEventUrl = description.connectTestEventUrl.c_str();
            connect->m_CrashReportingSettings.m_Enabled = !description.crashReportUrl.empty();
            connect->m_CrashReportingSettings.m_EventUrl = description.crashReportUrl.c_str();
        }
        ApplyComposedCluster(description.cluster, manager);
        ApplyComposedNetworkPrefabs(description.networkPrefabs, prefabIDs, manager, file.Writer(), made);
        if (BuildSettings* build = ObjectCast<BuildSettings>(manager))
        {
            build->m_Version = "5.6.0b4";
            // A composed game is a release build: no development-build marker
            // (whose texture no built-in resource file carries).
            build->isDebugBuild = false;
            build->enableDynamicBatching = description.dynamicBatching;
            for (const ComposedScene& scene : description.scenes)
                build->scenes.push_back(String(scene.path.c_str()));
            for (int api : description.graphicsApis)
                build->m_GraphicsAPIs.PushBack(api);
            // The shaders carry Vulkan programs when they could be compiled.
            const bool listsVulkan = std::find(description.graphicsApis.begin(), description.graphicsApis.end(),
                                               int(kGfxApiVulkan)) != description.graphicsApis.end();
            if (VulkanCompilerAvailable() && !listsVulkan)
                build->m_GraphicsAPIs.PushBack(int(kGfxApiVulkan));
            for (const std::string& device : description.enabledVRDevices)
                build->enabledVRDevices.push_back(String(device.c_str()));
        }
        if (AudioManager* audio = ObjectCast<AudioManager>(manager))
            audio->SetDisableAudio(description.disableAudio);
        if (TimeManager* time = ObjectCast<TimeManager>(manager); time != nullptr && description.maximumTimestep > 0)
            time->SetMaximumDeltaTime(description.maximumTimestep);
        QualitySettings* quality = ObjectCast<QualitySettings>(manager);
        if (quality != nullptr && description.vSyncCount >= 0)
            for (QualitySetting& level : quality->GetLevels())
                level.vSyncCount = description.vSyncCount;
        if (quality != nullptr && description.anisotropicTextures >= 0)
            for (QualitySetting& level : quality->GetLevels())
                level.anisotropicTextures = description.anisotropicTextures;
        if (quality != nullptr && description.realtimeReflectionProbes)
            for (QualitySetting& level : quality->GetLevels())
                level.realtimeReflectionProbes = true;
        if (quality != nullptr && description.shadowQuality)
            for (QualitySetting& level : quality->GetLevels())
            {
                level.shadows = 2;
                level.shadowResolution = description.shadowQuality->resolution;
                level.shadowProjection = description.shadowQuality->projection;
                level.shadowCascades = description.shadowQuality->cascades;
                level.shadowDistance = description.shadowQuality->distance;
            }
        if (MonoManager* scripting = ObjectCast<MonoManager>(manager))
            scripting->SetAssemblyNames(AssemblyNames(description));
        if (RuntimeInitializeOnLoadManager* runOnLoad = ObjectCast<RuntimeInitializeOnLoadManager>(manager))
            FillRunOnLoadMethods(description, *runOnLoad);
        // A new project's cameras render forward on every tier, and the
        // project carries the engine's shaders found by name.
        if (GraphicsSettings* graphics = ObjectCast<GraphicsSettings>(manager))
        {
            for (int tier = 0; tier < 3; ++tier)
            {
                graphics->GetTierSettings(tier).renderingPath = kForwardRenderingPath;
                graphics->GetTierSettings(tier).useCascadedShadowMaps = description.screenSpaceShadows;
                graphics->GetTierSettings(tier).useHDR = description.hdrRendering;
            }
            for (Shader* shader : builtinShaders)
            {
                graphics->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
                if (shader->GetName() == std::string(kHaloShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(shader);
                if (shader->GetName() == std::string(kLensFlareShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = PPtr<Shader>(shader);
                if (shader->GetName() == std::string(kScreenSpaceShadowsShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader =
                        PPtr<Shader>(shader);
                for (auto [name, type] : {std::pair{kDeferredShadingShaderName, kBuiltinShaderDeferred},
                                          std::pair{kPrePassLightingShaderName, kBuiltinShaderLegacyDeferred},
                                          std::pair{kDeferredReflectionsShaderName, kBuiltinShaderDeferredReflections},
                                          std::pair{kMotionVectorsShaderName, kBuiltinShaderMotionVectors}})
                    if (shader->GetName() == std::string(name))
                        graphics->GetBuiltinShaderSettings(type).m_Shader = PPtr<Shader>(shader);
            }
            Material* spriteMaterial = Object::Produce<Material>();
            file.Writer().MapInstanceID(spriteMaterial->GetInstanceID(), kBuiltinResourceReference,
                                        kSpriteDefaultMaterialLocalID);
            made.push_back(spriteMaterial);
            graphics->SetSpritesDefaultMaterial(spriteMaterial);
            graphics->SetLightsUseLinearIntensity(description.lightsUseLinearIntensity);
            graphics->SetLightsUseCCT(description.lightsUseCCT);
        }
        if (ScriptMapper* mapper = ObjectCast<ScriptMapper>(manager))
            for (Shader* shader : builtinShaders)
                mapper->AddShader(*shader);
        file.Add(manager, slot + 1);
        made.push_back(manager);
    }
    const bool ok = file.Write(folder / "globalgamemanagers", error);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectInstance(*it);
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

// The path of a transform from an ancestor, "" for the ancestor itself.
std::string PathFrom(const Transform& ancestor, const Transform& transform)
{
    std::string path;
    for (const Transform* t = &transform; t != nullptr && t != &ancestor; t = t->GetParent())
        path = path.empty() ? std::string(t->GetGameObject()->GetName())
                            : std::string(t->GetGameObject()->GetName()) + "/" + path;
    return path;
}

// Objects asking for an avatar get one of their hierarchy; the skinned
// renderers below them name their bones by path from them, as an Animator
// finds them once the hierarchy is optimised away.
bool GiveAvatars(const ComposedScene& scene, const std::vector<GameObject*>& made, SceneAssets& assets,
                 std::string& error)
{
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        if (!scene.objects[i].avatar)
            continue;
        Animator* animator = made[i]->FindComponent<Animator>();
        if (animator == nullptr)
        {
            error = "'" + scene.objects[i].name + "': an avatar needs an Animator";
            return false;
        }
        Avatar* avatar = assets.MakeAvatar(*made[i], scene.objects[i].rootMotionBone, error);
        if (avatar == nullptr)
            return false;
        animator->SetAvatar(avatar);
        Transform& root = *made[i]->GetTransform();
        for (GameObject* gameObject : made)
        {
            auto* skinned = gameObject->FindComponent<SkinnedMeshRenderer>();
            Mesh* mesh = skinned != nullptr ? skinned->GetSharedMesh() : nullptr;
            if (mesh == nullptr || PathFrom(root, *gameObject->GetTransform()).empty() ||
                !gameObject->GetTransform()->IsChildOf(root))
                continue;
            DynamicArray<uint32_t>& hashes = mesh->GetBoneNameHashes();
            hashes.Clear();
            for (const PPtr<Transform>& bone : skinned->GetBones())
                hashes.PushBack(
                    bone.Resolve() != nullptr ? ComputeCRC32OfString(PathFrom(root, *bone.Resolve()).c_str()) : 0u);
            if (Transform* rootBone = skinned->GetRootBone())
                mesh->SetRootBoneNameHash(ComputeCRC32OfString(PathFrom(root, *rootBone).c_str()));
        }
    }
    return true;
}

// objectIDs, when given, receives the local id of each object by name.
bool WriteScene(const DataFolderDescription& folder, const ComposedScene& scene, const fs::path& path,
                std::string& error, std::map<std::string, int64_t>* objectIDs = nullptr)
{
    // A scene is written here, not drawn: its terrains join no terrain
    // manager (and make no materials) while their objects exist.
    ScopedSeamInstall<TerrainInterface, ModuleInterfaceSeam> noTerrainManager(TerrainSeam(), nullptr);
    ScopedNavigationSystemDown noNavigationSystem;
    FileComposer file;
    std::vector<GameObject*> made;
    int64_t nextID = 1;
    const std::string resourceName = path.filename().string() + ".resource";
    SceneAssets assets(folder, file, nextID, resourceName);
    // Assets the objects name are made (and numbered) before the objects.
    for (const ComposedObject& description : scene.objects)
    {
        if ((!description.mesh.empty() && assets.GetMesh(description.mesh, error) == nullptr) ||
            (!description.material.empty() && assets.GetMaterial(description.material, error) == nullptr) ||
            (!description.audioClip.empty() && assets.GetAudioClip(description.audioClip, error) == nullptr) ||
            (!description.videoClip.empty() && assets.GetVideoClip(description.videoClip, error) == nullptr) ||
            (!description.audioOutput.empty() && assets.GetMixerGroup(description.audioOutput, error) == nullptr) ||
            ((description.legacyMove || !description.legacyCurves.empty()) &&
             assets.GetLegacyMoveClip(description, error) == nullptr) ||
            (!description.animatorController.empty() &&
             assets.GetAnimatorController(description.animatorController, error) == nullptr))
        {
            error = "'" + description.name + "': " + error;
            return false;
        }
    }
    RenderSettings* renderSettings = nullptr;
    if (!scene.skyboxMaterial.empty())
    {
        Material* sky = assets.GetMaterial(scene.skyboxMaterial, error);
        if (sky == nullptr)
        {
            error = "skybox: " + error;
            return false;
        }
        renderSettings = Object::Produce<RenderSettings>();
        renderSettings->Reset();
        renderSettings->SetSkyboxMaterial(sky);
        file.Add(renderSettings, nextID++);
    }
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
            EulerToQuaternion(angles, kOrderZXY),
            Vector3f(description.scale[0], description.scale[1], description.scale[2]));
        if (!ApplyComponentSettings(description, *gameObject, assets, error))
        {
            for (GameObject* built : made)
                DestroyObjectHierarchy(*built);
            return false;
        }
        ApplyNavigationComponents(description.navigation, *gameObject);
        ApplyComposedNetworkView(description.networkView, *gameObject);
        if (objectIDs != nullptr)
            (*objectIDs)[description.name] = nextID;
        file.Add(gameObject, nextID++);
        size_t scriptIndex = 0;
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
            {
                if (scriptIndex < description.scripts.size())
                    behaviour->SetScript(assets.GetScript(description.scripts[scriptIndex++]));
            }
            file.Add(component, nextID++);
        }
    }
    // Bones and root bones name objects of the scene, made by now.
    auto findTransform = [&](const std::string& name) -> Transform*
    {
        for (GameObject* gameObject : made)
            if (name == gameObject->GetName())
                return gameObject->GetTransform();
        return nullptr;
    };
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        LODGroup* lodGroup = ObjectCast<LODGroup>(made[i]->FindComponentOfType(TypeOf<LODGroup>()));
        if (lodGroup == nullptr || description.lodLevels.empty())
            continue;
        std::vector<LOD> lods;
        for (const auto& [name, height] : description.lodLevels)
        {
            Transform* level = findTransform(name);
            Renderer* renderer =
                level != nullptr ? ObjectCast<Renderer>(level->GetGameObject()->FindComponentOfType(TypeOf<Renderer>()))
                                 : nullptr;
            if (renderer == nullptr)
            {
                error = "'" + description.name + "': no renderer on '" + name + "' for a level";
                for (GameObject* gameObject : made)
                    DestroyObjectHierarchy(*gameObject);
                return false;
            }
            LOD lod;
            lod.screenRelativeHeight = height;
            lod.renderers.push_back({PPtr<Renderer>(renderer)});
            lods.push_back(lod);
        }
        lodGroup->SetLODs(lods);
    }
    // A tree kind's wind asset, written beside the scene's objects.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        if (!description.treeWind)
            continue;
        Tree* tree = made[i]->FindComponent<Tree>();
        SpeedTreeWindAsset* wind =
            tree != nullptr ? assets.AddTreeWind(description.name, *description.treeWind, error) : nullptr;
        if (wind == nullptr)
        {
            if (tree == nullptr)
                error = "'" + description.name + "': tree-wind needs a Tree component";
            for (GameObject* gameObject : made)
                DestroyObjectHierarchy(*gameObject);
            return false;
        }
        tree->SetWindAsset(PPtr<SpeedTreeWindAsset>(wind));
    }
    // Terrain data assets may name objects of the scene as tree prototypes.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        TerrainCollider* collider = made[i]->FindComponent<TerrainCollider>();
        Terrain* drawn = made[i]->FindComponent<Terrain>();
        if ((collider == nullptr && drawn == nullptr) || scene.objects[i].terrainData.empty())
            continue;
        const auto findObject = [&](const std::string& name)
        {
            Transform* found = findTransform(name);
            return found != nullptr ? found->GetGameObject() : nullptr;
        };
        TerrainData* data = assets.GetTerrainData(scene.objects[i].terrainData, findObject, error);
        if (data == nullptr)
        {
            error = "'" + scene.objects[i].name + "': " + error;
            for (GameObject* gameObject : made)
                DestroyObjectHierarchy(*gameObject);
            return false;
        }
        if (collider != nullptr)
            collider->SetTerrainData(data->GetInstanceID());
        if (drawn != nullptr)
            drawn->SetTerrainData(PPtr<TerrainData>(data));
        if (drawn != nullptr && scene.objects[i].treeDistances)
        {
            const std::vector<float>& d = *scene.objects[i].treeDistances;
            drawn->m_TreeDistance = d[0];
            drawn->m_TreeBillboardDistance = d[1];
            drawn->m_TreeCrossFadeLength = d[2];
        }
    }
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        SkinnedMeshRenderer* skinned =
            ObjectCast<SkinnedMeshRenderer>(made[i]->FindComponentOfType(TypeOf<SkinnedMeshRenderer>()));
        if (skinned == nullptr || (description.bones.empty() && description.rootBone.empty()))
            continue;
        std::vector<const Transform*> bones;
        for (const std::string& name : description.bones)
        {
            Transform* bone = findTransform(name);
            if (bone == nullptr)
            {
                error = "'" + description.name + "': no object '" + name + "' for a bone";
                for (GameObject* gameObject : made)
                    DestroyObjectHierarchy(*gameObject);
                return false;
            }
            bones.push_back(bone);
        }
        skinned->SetBones(bones.data(), bones.size());
        if (!description.rootBone.empty())
            skinned->SetRootBone(findTransform(description.rootBone));
    }
    // Canvases drawn by a camera of another object.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const std::string& cameraName = scene.objects[i].canvasCamera;
        Canvas* canvas = made[i]->FindComponent<Canvas>();
        if (cameraName.empty() || canvas == nullptr)
            continue;
        Transform* holder = findTransform(cameraName);
        Camera* camera = holder != nullptr ? holder->GetGameObject()->FindComponent<Camera>() : nullptr;
        if (camera == nullptr)
        {
            error = "'" + scene.objects[i].name + "': no camera object '" + cameraName + "'";
            for (GameObject* gameObject : made)
                DestroyObjectHierarchy(*gameObject);
            return false;
        }
        canvas->SetCamera(PPtr<Camera>(camera));
    }
    // Death sub-emitters name particle systems of the scene.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        ParticleSystem* parent = made[i]->FindComponent<ParticleSystem>();
        if (parent == nullptr || description.deathSubEmitter.empty())
            continue;
        Transform* target = findTransform(description.deathSubEmitter);
        ParticleSystem* sub = target != nullptr ? target->GetGameObject()->FindComponent<ParticleSystem>() : nullptr;
        if (sub == nullptr)
        {
            error = "'" + description.name + "': no particle system on '" + description.deathSubEmitter +
                    "' for a sub-emitter";
            for (GameObject* gameObject : made)
                DestroyObjectHierarchy(*gameObject);
            return false;
        }
        SubModule& module = parent->GetModules().SubModule_;
        module.enabled = true;
        module.AddSubEmitter(sub->GetInstanceID(), SubEmitterData::kSubEmitterDeath, 0);
    }
    // Objects under a parent (named before them) keep their world pose.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const std::string& parentName = scene.objects[i].parent;
        if (parentName.empty())
            continue;
        Transform* parent = findTransform(parentName);
        if (parent == nullptr || parent == made[i]->GetTransform() || !made[i]->GetTransform()->SetParent(parent))
        {
            error = "'" + scene.objects[i].name + "': no object '" + parentName + "' to be the parent";
            for (size_t k = 0; k < i; ++k)
                made[k]->GetTransform()->SetParent(nullptr);
            for (GameObject* gameObject : made)
                DestroyObjectHierarchy(*gameObject);
            return false;
        }
    }
    ComposedOcclusionObjects occlusion;
    ComposedNavigationObjects navigation;
    ComposedRealtimeGIObjects realtimeGI;
    const auto addToFile = [&](Object* object) { file.Add(object, nextID++); };
    bool ok = occlusion.Build(scene.occlusion, scene.path, made, addToFile, error) &&
              realtimeGI.Build(scene.realtimeGI, scene.path, path.parent_path().string(), made, addToFile, error) &&
              navigation.Build(scene.navigation, made, addToFile, error) && GiveAvatars(scene, made, assets, error) &&
              file.Write(path, error);
    if (ok && !assets.GetResourceBytes().empty())
    {
        const std::vector<uint8_t>& bytes = assets.GetResourceBytes();
        std::ofstream resource(path.parent_path() / resourceName, std::ios::binary);
        resource.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ok = bool(resource);
        if (!ok)
            error = "cannot write " + (path.parent_path() / resourceName).string();
    }
    if (renderSettings != nullptr)
        DestroyObjectInstance(renderSettings);
    // A child goes with its parent's hierarchy: the roots are taken before any goes.
    std::vector<GameObject*> roots;
    for (GameObject* gameObject : made)
        if (gameObject->GetTransform()->GetParent() == nullptr)
            roots.push_back(gameObject);
    for (GameObject* gameObject : roots)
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

std::vector<uint8_t> MakeSineWav(const ComposedAudioClip& clip)
{
    const uint32_t frames = uint32_t(double(clip.seconds) * clip.rate + 0.5);
    const uint32_t channels = uint32_t(clip.channels);
    const uint32_t dataBytes = frames * channels * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + size_t(dataBytes));
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto text = [&](const char* t)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    text("RIFF");
    put32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(clip.rate));
    put32(uint32_t(clip.rate) * channels * 2);
    put16(uint16_t(channels * 2));
    put16(16);
    text("data");
    put32(dataBytes);
    const double step = 2.0 * 3.14159265358979323846 * double(clip.toneHz) / double(clip.rate);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const int16_t value = int16_t(std::lround(double(clip.amplitude) * std::sin(step * double(f)) * 32767.0));
        for (uint32_t c = 0; c < channels; ++c)
            put16(uint16_t(value));
    }
    return out;
}

AnimationCurve MakeComposedCurve(const std::vector<std::pair<float, float>>& keys)
{
    AnimationCurve curve(kMemAnimation);
    for (const auto& [time, value] : keys)
        curve.AddKey(AnimationCurve::KeyframeType(time, value));
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        curve.SmoothTangents(i, 0.0f);
    return curve;
}

namespace
{
ComposedAnimatorController* FindComposedController(DataFolderDescription& description, const std::string& name)
{
    for (ComposedAnimatorController& controller : description.animatorControllers)
        if (controller.controller.name == name)
            return &controller;
    return nullptr;
}

int32_t FindComposedState(const ComposedAnimatorController& controller, const std::string& name)
{
    const std::vector<ComposedControllerState>& states = controller.controller.layers[0].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return int32_t(i);
    return -1;
}

bool ParseTransition(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                     std::string& complaint)
{
    ComposedControllerTransition transition;
    transition.from = FindComposedState(controller, words[2]);
    transition.to = FindComposedState(controller, words[3]);
    if (transition.from < 0 || transition.to < 0)
    {
        complaint = "'animator-transition' names an unknown state";
        return false;
    }
    for (size_t at = 4; at < words.size(); ++at)
    {
        const std::string& key = words[at];
        float value = 0.0f;
        if (key == "trigger" && at + 1 < words.size())
            transition.conditions.push_back({words[++at], 1, 0.0f});
        else if ((key == "greater" || key == "less") && at + 2 < words.size())
        {
            const std::string parameter = words[++at];
            if (!ReadFloats(words, at, &value, complaint, 1))
                return false;
            transition.conditions.push_back({parameter, key == "greater" ? 3u : 4u, value});
        }
        else if ((key == "exit-time" || key == "duration") && ReadFloats(words, at, &value, complaint, 1))
            (key == "exit-time" ? transition.exitTime : transition.duration) = value;
        else
        {
            if (complaint.empty())
                complaint = "unknown animator-transition word '" + key + "'";
            return false;
        }
    }
    controller.controller.layers[0].transitions.push_back(transition);
    return true;
}

bool ParseParameter(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                    std::string& complaint)
{
    static const std::pair<const char*, uint32_t> kTypes[] = {{"float", 1}, {"int", 3}, {"bool", 4}, {"trigger", 9}};
    ComposedControllerParameter parameter;
    parameter.name = words[2];
    auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& t) { return words[3] == t.first; });
    if (type == std::end(kTypes))
    {
        complaint = "'animator-parameter' takes float, int, bool or trigger";
        return false;
    }
    parameter.type = type->second;
    if (words.size() > 4)
    {
        float value = 0.0f;
        if (!ReadNumber(words[4], value, complaint))
            return false;
        parameter.defaultFloat = value;
        parameter.defaultInt = int32_t(value);
        parameter.defaultBool = value != 0.0f;
    }
    controller.controller.parameters.push_back(parameter);
    return true;
}

// Time and value pairs from words[first] on; a key time is finite and at
// most a day of seconds.
bool ReadKeys(const std::vector<std::string>& words, size_t first, std::vector<std::pair<float, float>>& keys,
              std::string& complaint)
{
    constexpr float kLongestKeyTime = 86400.0f;
    for (size_t at = first; at + 1 < words.size(); at += 2)
    {
        float time = 0.0f, value = 0.0f;
        if (!ReadNumber(words[at], time, complaint) || !ReadNumber(words[at + 1], value, complaint))
            return false;
        if (std::fabs(time) > kLongestKeyTime)
        {
            complaint = "'" + words[0] + "' takes key times of at most 86400 s, not '" + words[at] + "'";
            return false;
        }
        keys.push_back({time, value});
    }
    return true;
}

// movie <name> [seconds s] [fps n] [size w h] color r g b [color r g b ...]:
// a movie texture of flat colours (bytes), each an equal share of the frames;
// video-clip takes the same words for a video clip.
void ParseMovie(const std::vector<std::string>& words, std::vector<ComposedMovie>& movies, std::string& complaint)
{
    const std::string& statement = words[0];
    ComposedMovie movie;
    if (words.size() < 2)
        complaint = "'" + statement + "' takes a name";
    else
        movie.name = words[1];
    for (size_t at = 2; at < words.size() && complaint.empty(); ++at)
    {
        float values[3] = {};
        // The word is taken before its values are read: a read moves past them.
        const std::string word = words[at];
        if (word == "seconds")
        {
            if (ReadFloats(words, at, values, complaint, 1))
                movie.seconds = values[0];
        }
        else if (word == "fps")
            ReadInt(words, at, movie.framesPerSecond, complaint);
        else if (word == "size")
        {
            if (ReadFloats(words, at, values, complaint, 2))
            {
                movie.width = int(values[0]);
                movie.height = int(values[1]);
            }
        }
        else if (word == "color")
        {
            if (ReadFloats(words, at, values, complaint, 3))
                movie.colors.push_back({uint8_t(std::clamp(values[0], 0.0f, 255.0f)),
                                        uint8_t(std::clamp(values[1], 0.0f, 255.0f)),
                                        uint8_t(std::clamp(values[2], 0.0f, 255.0f))});
        }
        else if (word == "sound" && statement == "movie")
        {
            if (ReadFloats(words, at, values, complaint, 2))
            {
                movie.soundChannels = int(values[0]);
                movie.soundRate = int(values[1]);
            }
        }
        else
            complaint = "unknown " + statement + " word '" + word + "'";
    }
    if (complaint.empty() && (movie.colors.empty() || movie.seconds <= 0.0f || movie.framesPerSecond < 1 ||
                              movie.width < 16 || movie.height < 16))
        complaint =
            "'" + statement + "' needs a colour, a positive length and frame rate, and a size of at least 16 x 16";
    if (complaint.empty())
        movies.push_back(movie);
}

// legacy-curve <object> <path> <class> <attribute> <time> <value>...: a float
// curve of the legacy clip of an object of the last scene ("." for the
// object itself).
void ParseLegacyCurve(const std::vector<std::string>& words, DataFolderDescription& description, std::string& complaint)
{
    if (words.size() < 7 || words.size() % 2 == 0)
    {
        complaint = "'legacy-curve' takes an object, a path, a class, an attribute and time value pairs";
        return;
    }
    ComposedObject* object = nullptr;
    if (!description.scenes.empty())
        for (ComposedObject& candidate : description.scenes.back().objects)
            if (candidate.name == words[1])
                object = &candidate;
    if (object == nullptr)
    {
        complaint = "'legacy-curve' names an unknown object '" + words[1] + "'";
        return;
    }
    ComposedObject::LegacyCurve curve{words[2] == "." ? std::string() : words[2], words[3], words[4], {}};
    if (ReadKeys(words, 5, curve.keys, complaint))
        object->legacyCurves.push_back(curve);
}

// animation-clip, animation-curve and the animator-... statements.
void ParseAnimatorStatement(const std::vector<std::string>& words, DataFolderDescription& description,
                            std::string& complaint)
{
    const std::string& word = words[0];
    if (word == "animation-clip" && words.size() >= 2)
    {
        ComposedAnimatorClip clip;
        clip.name = words[1];
        clip.loop = words.size() > 2 && words[2] == "loop";
        description.animatorClips.push_back(clip);
        return;
    }
    if (word == "animator-controller" && words.size() == 2)
    {
        ComposedAnimatorController controller;
        controller.controller.name = words[1];
        controller.controller.layers.resize(1);
        description.animatorControllers.push_back(controller);
        return;
    }
    if (word == "animation-curve" && words.size() >= 6 && words.size() % 2 == 0)
    {
        auto clip = std::find_if(description.animatorClips.begin(), description.animatorClips.end(),
                                 [&](const ComposedAnimatorClip& c) { return c.name == words[1]; });
        if (clip == description.animatorClips.end())
        {
            complaint = "'animation-curve' names an unknown clip '" + words[1] + "'";
            return;
        }
        std::vector<std::pair<float, float>> keys;
        if (!ReadKeys(words, 4, keys, complaint))
            return;
        clip->curves.push_back({words[2] == "." ? std::string() : words[2], words[3], MakeComposedCurve(keys)});
        return;
    }
    ComposedAnimatorController* controller =
        words.size() >= 2 ? FindComposedController(description, words[1]) : nullptr;
    if (word == "animator-parameter" && words.size() >= 4 && controller != nullptr)
        ParseParameter(words, *controller, complaint);
    else if (word == "animator-state" && words.size() >= 4 && controller != nullptr)
    {
        ComposedControllerState state;
        state.name = words[2];
        if (words.size() == 6 && words[4] == "speed")
        {
            ReadNumber(words[5], state.speed, complaint);
        }
        else if (words.size() != 4)
            complaint = "'animator-state' takes a controller, a state, a clip and [speed s]";
        controller->controller.layers[0].states.push_back(state);
        controller->stateClips.push_back(words[3]);
    }
    else if (word == "animator-transition" && words.size() >= 4 && controller != nullptr)
        ParseTransition(words, *controller, complaint);
    else if (word == "animator-behaviour" && words.size() == 4 && controller != nullptr)
        controller->stateBehaviours.push_back({words[2], words[3]});
    else
        complaint = "'" + word + "' is incomplete or names an unknown controller";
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
             word == "omit-manager" || word == "cloud-project") &&
            words.size() != 2)
            complaint = "'" + word + "' takes one value";
        else if (word == "company")
            description.company = words[1];
        else if (word == "product")
            description.product = words[1];
        else if (word == "scene")
        {
            ComposedScene scene;
            scene.path = words[1];
            description.scenes.push_back(scene);
        }
        else if (word == "assembly")
            description.assemblies.push_back((fs::path(baseFolder) / words[1]).string());
        else if (word == "omit-manager")
            description.omittedManagers.push_back(words[1]);
        else if (IsTerrainStatement(word))
            ParseTerrainStatement(words, description.terrains, complaint);
        else if (IsNavigationStatement(word))
            ParseNavigationStatement(
                words, description.scenes.empty() ? nullptr : &description.scenes.back().navigation, complaint);
        else if (IsRealtimeGIStatement(word))
            ParseRealtimeGIStatement(
                words, description.scenes.empty() ? nullptr : &description.scenes.back().realtimeGI, complaint);
        else if (IsClusterStatement(word))
            ParseClusterStatement(words, description.cluster, complaint);
        else if (IsOcclusionStatement(word))
            ParseOcclusionStatement(words, description.scenes.empty() ? nullptr : &description.scenes.back().occlusion,
                                    complaint);
        else if (word == "pack")
            description.packed = true;
        else if (word == "cloud-project")
            description.cloudProjectId = words[1];
        else if (word == "connect-test-mode")
            description.connectTestMode = true;
        else if (word == "connect-test-urls" && words.size() == 3)
        {
            description.connectTestConfigUrl = words[1];
            description.connectTestEventUrl = words[2];
        }
        else if (word == "crash-reporting" && words.size() == 2)
            description.crashReportUrl = words[1];
        else if (word == "bundle")
            ParseBundleStatement(words, description.bundles, complaint);
        else if (word == "scene-bundle")
            ParseSceneBundleStatement(words, int(description.scenes.size()) - 1, description.bundles, complaint);
        else if (word == "vsync")
        {
            if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > '9')
                complaint = "'vsync' takes a count from 0 to 9";
            else
                description.vSyncCount = words[1][0] - '0';
        }
        else if (word == "anisotropic-textures")
        {
            if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > '2')
                complaint = "'anisotropic-textures' takes 0 (off), 1 (per texture) or 2 (forced on)";
            else
                description.anisotropicTextures = words[1][0] - '0';
        }
        else if (word == "maximum-timestep")
        {
            float seconds = 0.0f;
            std::string fault;
            if (words.size() != 2 || !ReadNumber(words[1], seconds, fault) || !(seconds > 0.0f) || seconds > 10.0f)
                complaint = "'maximum-timestep' takes a number of seconds above 0, at most 10";
            else
                description.maximumTimestep = seconds;
        }
        else if (word == "light-flags")
        {
            for (size_t i = 1; i < words.size() && complaint.empty(); ++i)
                if (words[i] == "linear-intensity")
                    description.lightsUseLinearIntensity = true;
                else if (words[i] == "cct")
                    description.lightsUseCCT = true;
                else
                    complaint = "'light-flags' takes 'linear-intensity' and 'cct'";
        }
        else if (word == "color-space")
        {
            if (words.size() != 2 || (words[1] != "gamma" && words[1] != "linear"))
                complaint = "'color-space' takes 'gamma' or 'linear'";
            else
                description.activeColorSpace = words[1] == "linear" ? 1 : 0;
        }
        else if (word == "realtime-reflection-probes")
            description.realtimeReflectionProbes = true;
        else if (word == "no-dynamic-batching")
            description.dynamicBatching = false;
        else if (word == "gpu-skinning")
            description.gpuSkinning = true;
        else if (word == "vr-devices")
        {
            if (words.size() < 2)
                complaint = "'vr-devices' takes one or more device names";
            else
                description.enabledVRDevices.assign(words.begin() + 1, words.end());
        }
        else if (word == "screen-space-shadows")
            description.screenSpaceShadows = true;
        else if (word == "hdr-rendering")
            description.hdrRendering = true;
        else if (word == "shadow-quality")
        {
            DataFolderDescription::ShadowQuality shadows;
            float values[4] = {};
            size_t at = 0;
            if (words.size() != 5 || !ReadFloats(words, at, values, complaint, 4))
                complaint = "'shadow-quality' takes a resolution, a projection, a cascade count and a distance";
            else
            {
                shadows.resolution = int(values[0]);
                shadows.projection = int(values[1]);
                shadows.cascades = int(values[2]);
                shadows.distance = values[3];
                description.shadowQuality = shadows;
            }
        }
        else if (word == "splash-screen")
        {
            description.splashScreen = true;
            if (words.size() == 6 && words[1] == "background")
                for (size_t i = 2; i < 6 && complaint.empty(); ++i)
                {
                    float value = 0.0f;
                    std::string fault;
                    if (!ReadNumber(words[i], value, fault))
                        complaint = "'splash-screen background' takes four numbers";
                    description.splashBackground.push_back(value);
                }
            else if (words.size() != 1)
                complaint = "'splash-screen' takes nothing or 'background r g b a'";
        }
        else if (word == "shader")
        {
            if (words.size() != 3 || FindShaderKind(words[2]) == nullptr)
                complaint = "'shader' takes a name and " + ShaderKindNames();
            else
                description.shaders.push_back({words[1], words[2]});
        }
        else if (word == "material")
        {
            ComposedMaterial material;
            if (words.size() < 3)
                complaint = "'material' takes a name and a shader name";
            for (size_t at = 3; at < words.size() && complaint.empty(); ++at)
            {
                float number = 0.0f;
                if (words[at] == "color")
                {
                    if (!ReadFloats(words, at, material.color, complaint, 4))
                        break;
                }
                else if (words[at] == "procedural-checker" && at + 2 < words.size() &&
                         ReadNumber(words[at + 1], number, complaint))
                {
                    material.checkerCells = int(number);
                    if (!ReadNumber(words[at + 2], number, complaint))
                        break;
                    material.checkerLog2Size = int(number);
                    at += 2;
                }
                else if (words[at] == "loading-behavior" && at + 1 < words.size() &&
                         ReadNumber(words[at + 1], number, complaint))
                {
                    material.loadingBehavior = int(number);
                    ++at;
                }
                else if (words[at] == "texture")
                    ReadWord(words, at, material.texture, complaint);
                else if (words[at] == "tiles-input")
                    material.checkerTilesInput = true;
                else
                    complaint = "'material' takes a name, a shader name, 'color r g b a', "
                                "'procedural-checker cells log2-size', 'tiles-input', 'loading-behavior n' and "
                                "'texture <movie>'";
            }
            if (complaint.empty())
            {
                material.name = words[1];
                material.shader = words[2];
                description.materials.push_back(material);
            }
        }
        else if (word == "movie")
            ParseMovie(words, description.movies, complaint);
        else if (word == "video-clip")
            ParseMovie(words, description.videoClips, complaint);
        else if (word == "audio-clip")
        {
            ComposedAudioClip clip;
            if (words.size() < 2)
                complaint = "'audio-clip' takes a name";
            else
                clip.name = words[1];
            for (size_t at = 2; at < words.size() && complaint.empty(); ++at)
            {
                float value = 0.0f;
                const std::string& key = words[at];
                if (key == "streaming")
                    clip.streaming = true;
                else if (key != "tone" && key != "amplitude" && key != "seconds" && key != "channels" && key != "rate")
                    complaint = "unknown audio-clip word '" + key + "'";
                else if (ReadFloats(words, at, &value, complaint, 1))
                {
                    if (key == "tone")
                        clip.toneHz = value;
                    else if (key == "amplitude")
                        clip.amplitude = value;
                    else if (key == "seconds")
                        clip.seconds = value;
                    else if (key == "channels")
                        clip.channels = int(value);
                    else
                        clip.rate = int(value);
                }
            }
            if (complaint.empty() && (clip.channels < 1 || clip.channels > 8 || clip.rate < 1 || clip.seconds <= 0.0f))
                complaint = "'audio-clip' needs 1 to 8 channels, a positive rate and a positive length";
            if (complaint.empty())
                description.audioClips.push_back(clip);
        }
        else if (word.rfind("animation-", 0) == 0 || word.rfind("animator-", 0) == 0)
            ParseAnimatorStatement(words, description, complaint);
        else if (word == "legacy-curve")
            ParseLegacyCurve(words, description, complaint);
        else if (word == "skybox")
        {
            if (description.scenes.empty())
                complaint = "a skybox before any scene";
            else if (words.size() != 2)
                complaint = "'skybox' takes a material name";
            else
                description.scenes.back().skyboxMaterial = words[1];
        }
        else if (word == "network-prefab" && words.size() >= 3)
        {
            ComposedObject object;
            ComposedNetworkPrefab prefab;
            bool listed = false;
            const std::vector<std::string> objectWords(words.begin() + 1, words.end());
            if (ParseNetworkPrefabGUID(words[1], words[2], prefab, listed, complaint) &&
                ParseObject(objectWords, object, complaint))
            {
                description.networkPrefabObjects.objects.push_back(object);
                if (listed)
                    description.networkPrefabs.push_back(prefab);
            }
        }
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
    // Network prefabs first: the network manager's table points into their file.
    std::map<std::string, int64_t> prefabIDs;
    if (!description.networkPrefabObjects.objects.empty() &&
        !WriteScene(description, description.networkPrefabObjects, folder / kNetworkPrefabFileName, error, &prefabIDs))
        return false;
    if (!description.omitGlobalGameManagers && !WriteManagers(description, folder, prefabIDs, error))
        return false;
    const fs::path builtin = folder / kBuiltinResourceFileName;
    fs::create_directories(builtin.parent_path(), failure);
    if (failure)
    {
        error = "cannot create " + builtin.parent_path().string();
        return false;
    }
    if (!WritePreloadDataFile(folder / "globalgamemanagers.assets", error) ||
        !WriteBuiltinResourceFile(builtin.string(), error))
        return false;
    // The built-in font's licence travels with its bytes.
    fs::copy_file(kBuiltinFontLicencePath, folder / kBuiltinFontLicenceFileName, fs::copy_options::overwrite_existing,
                  failure);
    if (failure)
    {
        error = std::string("cannot copy the built-in font's licence from ") + kBuiltinFontLicencePath;
        return false;
    }
    for (size_t i = 0; i < description.scenes.size(); ++i)
    {
        if (!WriteScene(description, description.scenes[i], folder / ("level" + std::to_string(i)), error) ||
            !WritePreloadDataFile(folder / ("sharedassets" + std::to_string(i) + ".assets"), error))
            return false;
    }
    if (description.writeAppInfo)
        std::ofstream(folder / "app.info", std::ios::binary) << description.company << '\n' << description.product;
    for (const ComposedAudioClip& clip : description.audioClips)
    {
        if (!clip.streaming)
            continue;
        const fs::path streaming = folder / "StreamingAssets";
        fs::create_directories(streaming, failure);
        const std::vector<uint8_t> wav = MakeSineWav(clip);
        std::ofstream out(streaming / (clip.name + ".wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        if (failure || !out)
        {
            error = "cannot write " + (streaming / (clip.name + ".wav")).string();
            return false;
        }
    }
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
    if (description.packed && !Pack(folder, error))
        return false;
    return WriteComposedBundles(description.bundles, folder.string(), error);
}
