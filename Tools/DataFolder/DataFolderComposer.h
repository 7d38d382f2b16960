#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"
#include "Tools/SerializedFile/MixerWriter.h"
#include "Tools/Bundles/BundleComposer.h"
#include "Tools/DataFolder/NavigationComposer.h"
#include "Tools/DataFolder/NetworkViewComposer.h"
#include "Tools/DataFolder/ClusterComposer.h"
#include "Tools/DataFolder/OcclusionComposer.h"
#include "Tools/DataFolder/RealtimeGIComposer.h"
#include "Tools/DataFolder/ResourcesComposer.h"
#include "Tools/DataFolder/TerrainComposer.h"
#include "Tools/Media/MediaTestColor.h"

// Our composer of player data folders, for tests and the sample game. It
// writes "globalgamemanagers" (every registered global manager at local id
// slot + 1), "globalgamemanagers.assets" (PreloadData at 1), one
// "level<n>" and "sharedassets<n>.assets" per scene, the built-in resource
// file "Resources/sorvi default resources" (BuiltinResourceFile.h; its
// shaders found by name listed in the script mapper and always included by
// the graphics settings), "app.info" and "Managed/" with the given
// assemblies, optionally packed into "data.sorvi3d" (all but "app.info",
// "Managed/" and "Resources/"). The engine's classes must be registered first.

struct ComposedObject
{
    std::string name;
    // The description line that gave the object, for messages; 0 for one
    // made in code.
    int line = 0;
    // The object (named earlier in the scene) under which this one hangs,
    // keeping its world pose; empty for a root.
    std::string parent;
    // Its tag ("Untagged" when empty, but "MainCamera" for an object named
    // "Main Camera" with a Camera) and layer (0 to 31, default 0).
    std::string tag;
    std::optional<int> layer;
    // The renderers' and the canvas's sorting layer (by name) and order.
    std::string sortingLayer;
    std::optional<int> sortingOrder;
    float position[3] = {0, 0, 0};
    float rotationDegrees[3] = {0, 0, 0}; // Euler angles, applied z, x, y
    float scale[3] = {1, 1, 1};
    std::vector<std::string> components; // class names beside the Transform
    // The object words the line gave, in order (for the composer's warnings).
    std::vector<std::string> words;
    // Script behaviours: the class names of the game's scripts, each bound to
    // a script asset of the game assembly.
    std::vector<std::string> scripts;
    // Values of the scripts' serialized fields ('field <name> <values...>'):
    // the index of the script in scripts, the field (a name, or "a.b" into a
    // nested class) and the description's words for its value. Fields left
    // out keep their class's initial values.
    struct ScriptField
    {
        size_t script = 0;
        std::string path;
        std::vector<std::string> values;
    };
    std::vector<ScriptField> scriptFields;
    // With a MeshFilter: the primitive drawn ("Cube": 24 vertices and 36
    // indices, "Sphere", "Capsule"), written once per scene as a mesh asset.
    std::string mesh;
    // With a MeshRenderer: the name of one of the description's materials.
    std::string material;
    // With a Camera: its clear flags, background colour and whether it may
    // render with MSAA (the camera's defaults when absent).
    std::optional<int> clearFlags;
    std::optional<std::vector<float>> background; // r g b a
    std::optional<bool> allowMSAA;
    // With a Camera: its rendering path ("rendering-path": -1 the graphics
    // settings', 0 vertex lit, 1 forward, 2 legacy pre-pass, 3 deferred).
    std::optional<int> renderingPath;
    // With a Light: its type (0 spot, 1 directional, 2 point), colour and
    // intensity.
    std::optional<int> lightType;
    std::optional<std::vector<float>> lightColor; // r g b a
    std::optional<float> lightIntensity;
    // With a Light: its shadows (0 none, 1 hard, 2 soft) and their strength.
    std::optional<int> lightShadows;
    std::optional<float> shadowStrength;
    // With a Light: its range and spot angle (degrees).
    std::optional<float> lightRange;
    std::optional<float> spotAngle;
    // With a MeshRenderer: whether it receives shadows.
    std::optional<bool> receiveShadows;
    // With a TextMesh: its text ("text"), anchor 0..8 ("text-anchor"),
    // character size ("character-size") and colour ("text-color" r g b a);
    // its MeshRenderer gets one empty material slot for the font's material.
    // With a GUIText: its text, anchor and colour the same way.
    std::optional<std::string> text;
    std::optional<int> textAnchor;
    std::optional<float> characterSize;
    std::optional<std::vector<float>> textColor;
    // With a GUITexture: the colour of its 4 x 4 texture, written once per
    // scene and colour as a texture asset.
    std::optional<std::vector<float>> guiTextureColor; // r g b a
    // With a ReflectionProbe: its box size (x y z); "probe-realtime" makes it
    // a realtime probe rendered every frame without time slicing. "clear"
    // and "background" set its clear flags and background colour as they do
    // a camera's.
    std::optional<std::vector<float>> probeSize;
    bool probeRealtime = false;
    // With a Camera: orthographic of this size (half the view's height in units).
    std::optional<float> orthographicSize;
    // With a Camera: the distance between its two eyes when it renders in stereo.
    std::optional<float> stereoSeparation;
    // With a Camera: its viewport rectangle (x y width height, 0 to 1 of the screen).
    std::optional<std::vector<float>> viewport;
    // With a Rigidbody: its mass. With a BoxCollider: its size (a
    // BoxCollider2D's or CapsuleCollider2D's: x and y); with a SphereCollider,
    // CapsuleCollider, CharacterController or CircleCollider2D: its radius;
    // with any of these: its centre (x y z; a 2D collider's offset: x and
    // y). A 2D collider's own offset (x y) goes before the centre.
    std::optional<float> mass;
    std::optional<std::vector<float>> colliderSize;
    std::optional<float> colliderRadius;
    std::optional<float> colliderHeight;
    std::optional<std::vector<float>> colliderCenter;
    std::optional<std::vector<float>> colliderOffset;
    // With a MeshCollider (which takes the object's mesh): its hull instead of its triangles.
    std::optional<bool> colliderConvex;
    // With any collider ("collider-trigger 1"): a trigger, which only reports
    // what enters and leaves it.
    std::optional<bool> colliderTrigger;
    // With a joint (HingeJoint, FixedJoint): its anchor and axis (x y z, in
    // the object's space) and its break force.
    std::optional<std::vector<float>> jointAnchor;
    std::optional<std::vector<float>> jointAxis;
    std::optional<float> jointBreakForce;
    // With a ConfigurableJoint: its six motions (x, y, z, angular x, y, z;
    // 0 locked, 1 limited, 2 free).
    std::optional<std::vector<float>> jointMotions;
    // With a TerrainCollider: a terrain data asset of n x n samples whose
    // heights rise evenly along x from 0 to its full height (n size height:
    // the samples per side, the size along x and z, the height at the far x
    // edge), written once per object.
    std::optional<std::vector<float>> terrainSlope;
    // With a Terrain: tree-distances <tree> <billboard> <cross-fade>, its tree
    // distance, billboard start and cross-fade length.
    std::optional<std::vector<float>> treeDistances;
    // With a Tree: tree-wind <global height> <strength response> <direction
    // response>, the wind asset its Tree names (BuildComposedTreeWind).
    std::optional<std::vector<float>> treeWind;
    // With a TerrainCollider or a Terrain: one of the description's terrains by name.
    std::string terrainData;
    // With a SpriteRenderer: a sprite of a 2 x 2 texture (point filtered) of
    // these four colours (bottom left, bottom right, top left, top right;
    // r g b a each) at the given pixels per unit, its pivot in the middle,
    // its 9-slice border in pixels (left, bottom, right, top); the
    // renderer's draw mode and size, tint and mirroring.
    std::optional<std::vector<float>> spriteTexels; // 16 values
    float spritePixelsPerUnit = 100.0f;
    float spriteBorder[4] = {0, 0, 0, 0};
    std::optional<int> spriteDrawMode;
    float spriteSize[2] = {1, 1};
    std::optional<std::vector<float>> tint; // r g b a
    bool flipX = false;
    // With a LineRenderer: its points in world space (x y z each), its width
    // and the material it is drawn with ("material", as for a MeshRenderer).
    // With a TrailRenderer: its width, material and the lifetime of its points.
    std::vector<float> linePoints;
    std::optional<float> lineWidth;
    std::optional<float> trailTime;
    // With a ParticleSystem: duration, looping (0 or 1), rate over time,
    // start lifetime, and one burst's time and count.
    std::optional<std::vector<float>> particles;
    // With a ParticleSystem ("particle-world-collision"): its particles
    // collide with the 3D colliders and report it to scripts.
    bool particleWorldCollision = false;
    // With a ParticleSystem ("death-sub-emitter <object>"): the system of
    // that object (of the same scene) emits when one of these particles dies.
    std::string deathSubEmitter;
    // With a VideoPlayer: "video-clip <name>" plays that clip on start
    // through the object's renderer's material ("_MainTex"), "video-loop"
    // again and again.
    std::string videoClip;
    bool videoLoop = false;
    // With a ParticleSystem: "particle-start" speed, size, colour (r g b a),
    // gravity modifier, maximum particles and simulation space (0 local, 1
    // world); "particle-shape" kind (0 sphere, 4 cone, negative: no shape), angle and radius;
    // "particle-seed" a fixed random seed.
    std::optional<std::vector<float>> particleStart;
    // With a legacy emitter ("legacy-emitter" one-shot emission energy size
    // radius): one shot (0 or 1), particles per second (or per burst), their
    // energy and size, and an ellipsoid emitter's half-axes (all three).
    std::optional<std::vector<float>> legacyEmitter;
    std::optional<std::vector<float>> particleShape;
    std::optional<uint32_t> particleSeed;
    // With a ParticleSystemRenderer ("particle-render" mode sort mesh-slot):
    // its render mode (0 billboard ... 4 mesh), sort mode, and with a
    // non-zero third value the object's "mesh" as its mesh; drawn with
    // "material".
    std::optional<std::vector<float>> particleRender;
    // With a SkinnedMeshRenderer: the two-segment skinned box (SkinnedBoxMesh
    // below), the objects (of the same scene) that are its bones, in the
    // order of its bind poses, and its root bone; drawn with "material".
    bool skinnedBox = false;
    std::vector<std::string> bones;
    std::string rootBone;
    // With a Cloth on the skinned box: the particles at the box's top are
    // fixed (maxDistance 0), the others free.
    bool clothPinTop = false;
    // With a BillboardRenderer: a square billboard asset of this width,
    // height and lower edge (w h bottom), drawn with "material".
    std::optional<std::vector<float>> billboard;
    // With a LODGroup: its levels, highest detail first: the object whose
    // renderer draws the level and the screen height where the level ends.
    std::vector<std::pair<std::string, float>> lodLevels;
    // With an AudioSource: the name of one of the description's audio clips,
    // its volume and its spatial blend (0 is 2D; the source's reset value).
    std::string audioClip;
    // A legacy Animation's default clip that moves the object by dx dy dz
    // from its position over the given seconds, back and forth.
    std::optional<std::vector<float>> legacyMove; // dx dy dz seconds
    // More curves of that legacy clip: float properties of a component (or
    // the game object's "m_IsActive") at a path below the object; class
    // "Material" animates its renderer's materials ("_Color.a", "[1]._Glow").
    struct LegacyCurve
    {
        std::string path;
        std::string className;
        std::string attribute;
        std::vector<std::pair<float, float>> keys;
    };
    std::vector<LegacyCurve> legacyCurves;
    // The legacy Animation animates only while one of its renderers is visible.
    bool legacyCullByRenderers = false;
    // With an Animator: the description's animator controller it runs.
    std::string animatorController;
    // With an Animator: a generic avatar built from the object's hierarchy
    // (after parenting), and the skinned boxes below it know their bones and
    // root bone by their paths from the object.
    bool avatar = false;
    // With an avatar: the transform (by name) that carries its root motion.
    std::string rootMotionBone;
    std::optional<float> audioVolume;
    std::optional<float> spatialBlend;
    // With an AudioSource: its output group, "<mixer>/<group>" of one of the
    // description's mixers.
    std::string audioOutput;
    // With a NavMeshAgent or a NavMeshObstacle: their fields (NavigationComposer.h).
    ComposedNavigationComponents navigation;
    // With a NetworkView: its fields (NetworkViewComposer.h).
    ComposedNetworkView networkView;
    // With a Canvas: its render mode (0 overlay, 1 camera, 2 world; the canvas's default 2 when absent).
    std::optional<int> canvasRenderMode;
    // With a Canvas: the object whose Camera it draws with, and its distance in front of that camera.
    std::string canvasCamera;
    std::optional<float> canvasPlaneDistance;
    // With a CanvasGroup: its alpha.
    std::optional<float> groupAlpha;
};

// A clip an Animator plays: float curves of transforms (smooth tangents
// through the keys), streamed into the clip's runtime data.
struct ComposedAnimatorClip
{
    std::string name;
    bool loop = false;
    std::vector<ComposedClipCurve> curves;
    std::vector<ComposedClipEvent> events;
};

// The key curve of a composed clip's key list: smooth tangents (weight 0)
// through the (time, value) keys, as both the composer and tests build it.
AnimationCurve MakeComposedCurve(const std::vector<std::pair<float, float>>& keys);

// A controller of one layer: states playing composed clips (by name), the
// first the default, and transitions on parameters or exit times.
struct ComposedAnimatorController
{
    ComposedController controller;
    // Per state of the layer, the names of its clips: one for a state that
    // plays a clip, the blend tree's children for one that blends.
    std::vector<std::vector<std::string>> stateClips;
    // State machine behaviours: {state name, script class}, in order.
    std::vector<std::pair<std::string, std::string>> stateBehaviours;
};

// A sound asset of a sine tone, stored as a 16-bit PCM WAV in the scene's
// resource file "level<n>.resource" (the clip decompresses on load).
struct ComposedAudioClip
{
    std::string name;
    float toneHz = 440.0f;
    float amplitude = 0.5f;
    float seconds = 1.0f;
    int channels = 2;
    int rate = 48000;
    // Written as "StreamingAssets/<name>.wav" beside the data, for scripts to
    // fetch, instead of a clip asset.
    bool streaming = false;
};

// The 16-bit PCM WAV of a composed clip: a 44-byte header, then the frames;
// value = round(amplitude x sin(2 pi x tone x frame / rate) x 32767), the
// same on every channel.
std::vector<uint8_t> MakeSineWav(const ComposedAudioClip& clip);

// The composer's skinned box: x and z from -0.25 to 0.25; the lower segment
// (y -1 to 0, 24 vertices with normals) follows bone 0, the upper one (y 0 to
// 1) bone 1, each vertex with weight 1. The bind poses are the inverses of
// bones at (0, -1, 0) and at the origin, unturned: placed there the bones
// show the box as it is stored.
constexpr float kSkinnedBoxHalfWidth = 0.25f;
constexpr float kSkinnedBoxBindBoneY[2] = {-1.0f, 0.0f};

// A shader of our shader writer: kind "unlit", "lit", "sky", "vertex-color"
// (the material colour times the vertex colour, both faces drawn),
// "billboard" (the material colour over the camera-facing billboard quads),
// "reflective" (the reflection probe's cube along the reflected view ray),
// "image-effect" (a blit's source times the colour, no culling or depth) and
// the others the description language lists.
struct ComposedShader
{
    std::string name;
    std::string kind;
};

struct ComposedMaterial
{
    std::string name;
    std::string shader; // a ComposedShader's name
    float color[4] = {1, 1, 1, 1};
    // A procedural material: a checker of that many cells a side at 2^size
    // pixels, generated with the loading behaviour.
    int checkerCells = 0;
    int checkerLog2Size = 7;
    // The checker reads its cells from the input "tiles" (ProceduralComposer.h).
    bool checkerTilesInput = false;
    int loadingBehavior = 1;
    // A ComposedMovie's name: the movie texture "_MainTex" shows.
    std::string texture;
};

// A movie texture holding an Ogg Theora movie of flat colours, each colour
// an equal share of the frames (the last takes any remainder).
struct ComposedMovie
{
    std::string name;
    float seconds = 2.0f;
    int framesPerSecond = 10;
    int width = 64;
    int height = 64;
    std::vector<MediaTestColor> colors;
    // A movie's Vorbis tone ("sound channels rate"; none with 0 channels),
    // played through an audio clip the movie names.
    int soundChannels = 0;
    int soundRate = 48000;
};

// The Ogg file of a composed movie, with its length as the "DURATION" comment.
std::vector<uint8_t> MakeComposedMovieBytes(const ComposedMovie& movie);

// A video clip of flat colours, described as a movie is
// ("video-clip <name> [seconds s] [fps n] [size w h] color r g b ..."): its
// VP8 frames in a WebM file, each colour an equal share of the frames,
// stored in the scene's resource file.
class VideoClip;
std::vector<uint8_t> MakeComposedVideoClipBytes(const ComposedMovie& clip);
// The clip's description, its bytes lying at offset in the resource file.
void FillComposedVideoClip(const ComposedMovie& description, const std::string& resourceName, uint64_t offset,
                           uint64_t size, VideoClip& clip);

// The fog of a scene's render settings ("fog <mode> [color r g b a]
// [density d] [start s] [end e]"): mode 1 linear, 2 exponential, 3
// exponential squared; the render settings' defaults where not given.
struct ComposedFog
{
    int mode = 3;
    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float density = 0.01f;
    float start = 0.0f;
    float end = 300.0f;
};

struct ComposedScene
{
    std::string path; // the scene path listed in the build settings
    std::vector<ComposedObject> objects;
    // The material of the scene's sky (its render settings), when given.
    std::string skyboxMaterial;
    // Its fog (its render settings), when given.
    std::optional<ComposedFog> fog;
    // Its baked occlusion data (OcclusionComposer.h), when given.
    ComposedOcclusion occlusion;
    // Its baked navigation floor (NavigationComposer.h), when given.
    ComposedNavigation navigation;
    // Its realtime GI surfaces (RealtimeGIComposer.h), when given.
    ComposedRealtimeGI realtimeGI;
};

// A static method of the game's script assembly that the run-on-load
// manager calls at the first scene's load: before its objects wake, or
// after the load.
struct ComposedRunOnLoadMethod
{
    std::string nameSpace;
    std::string className;
    std::string method;
    bool beforeSceneAwake = false;
};

struct DataFolderDescription
{
    // The assembly the game's scripts are compiled into.
    std::string scriptAssembly = "Assembly-CSharp.dll";
    std::string company = "Sorvi";
    std::string product = "Sorvi Game";
    // The player settings' colour space: 0 gamma, 1 linear.
    int activeColorSpace = 0;
    // The graphics settings' light flags.
    bool lightsUseLinearIntensity = false;
    bool lightsUseCCT = false;
    std::vector<ComposedScene> scenes;
    // Written into every scene file that uses them.
    std::vector<ComposedShader> shaders;
    std::vector<ComposedMaterial> materials;
    std::vector<ComposedAudioClip> audioClips;
    std::vector<ComposedMovie> movies;
    std::vector<ComposedMovie> videoClips;
    std::vector<ComposedAnimatorClip> animatorClips;
    std::vector<ComposedAnimatorController> animatorControllers;
    // Mixers, with their groups and snapshots, written into every scene file
    // whose sources output into them.
    std::vector<ComposedMixer> mixers;
    // Terrain data assets (TerrainComposer.h), written into every scene
    // file whose objects take them.
    std::vector<ComposedTerrain> terrains;
    // Asset bundles written beside the data, never packed.
    std::vector<ComposedBundle> bundles;
    // What scripts load by name (ResourcesComposer.h).
    std::vector<ComposedResource> resources;
    // Files copied into Managed/ under their own names and listed, after the
    // engine assembly, in the scripting manager.
    std::vector<std::string> assemblies;
    // What reading and composing found odd but let pass, each "line <n>:
    // <what>", for the composer to say; composing adds to it.
    mutable std::vector<std::string> warnings;
    // The game's run-on-load methods, each list in this order.
    std::vector<ComposedRunOnLoadMethod> runOnLoadMethods;
    // The player settings' cloud project and the connect settings' test mode.
    std::string cloudProjectId;
    bool connectTestMode = false;
    std::string connectTestConfigUrl;
    std::string connectTestEventUrl;
    // Empty: crash reporting stays off.
    std::string crashReportUrl;
    // Global manager classes left out (to compose broken folders).
    std::vector<std::string> omittedManagers;
    // Global manager classes stored with a broken object entry, which makes
    // the whole file unreadable.
    std::vector<std::string> brokenManagers;
    // The sorting layers in drawing order, "Default" among them (first when
    // not named).
    std::vector<std::string> sortingLayers;
    // The audio settings' switch that keeps the sound system off.
    bool disableAudio = false;
    bool omitGlobalGameManagers = false;
    bool writeAppInfo = true;
    bool packed = false; // everything but Managed/ and app.info goes into data.sorvi3d
    // The vertical-sync count of every quality level; -1 keeps the defaults.
    int vSyncCount = -1;
    // The anisotropic texture mode of every quality level (0 off, 1 per
    // texture, 2 forced on); -1 keeps the defaults.
    int anisotropicTextures = -1;
    // The time manager's largest frame step in seconds; 0 keeps the default.
    float maximumTimestep = 0.0f;
    // Shadows on every quality level (all shadows allowed): the resolution
    // (0 to 3), the projection (0 close fit, 1 stable fit), the cascade
    // count and the shadow distance; the quality defaults when absent.
    struct ShadowQuality
    {
        int resolution = 1;
        int projection = 1;
        int cascades = 1;
        float distance = 15.0f;
    };
    std::optional<ShadowQuality> shadowQuality;
    // Every quality level renders realtime reflection probes.
    bool realtimeReflectionProbes = false;
    // The graphics tiers resolve directional shadows into a screen-space mask.
    bool screenSpaceShadows = false;
    // The graphics tiers render in HDR ("hdr-rendering").
    bool hdrRendering = false;
    // The build settings' dynamic batching of small meshes.
    bool dynamicBatching = true;
    // The player settings' GPU skinning (where the device offers it).
    bool gpuSkinning = false;
    // The start-up splash screen (off unless asked for) and, when given, its
    // background colour, drawn without overlay.
    bool splashScreen = false;
    std::vector<float> splashBackground;
    // The build settings' enabled VR devices, in preference order (none:
    // the player loads no VR device).
    std::vector<std::string> enabledVRDevices;
    // The graphics APIs the build carries shaders for, in preference order:
    // a Linux build's OpenGL core (17).
    std::vector<int> graphicsApis = {17};
    // Cluster rendering and the cluster inputs (ClusterComposer.h).
    ComposedCluster cluster;
    // The network prefab file's objects and its table entries
    // (NetworkViewComposer.h).
    ComposedScene networkPrefabObjects;
    std::vector<ComposedNetworkPrefab> networkPrefabs;
};

// Reads the readable description: one statement a line, '#' starts a
// comment, words split at white space, "..." keeps spaces:
//   company <name>            product <name>
//   scene <path>              object <name> [position x y z] [rotation x y z] [script <class>]
//                                            [mesh <primitive>] [material <name>]
//                                            [clear <flags>] [background r g b a] [msaa 0|1]
//                                            [light <type>] [color r g b a] [intensity <i>]
//                                            [shadows <type> [strength <s>]] [receive-shadows 0|1]
//                                            [light-range r] [spot-angle degrees]
//                                            [scale x y z] [texture r g b a]
//                                            [skinned-box] [bones <object>...;] [root-bone <object>]
//                                            [line-points n x y z...] [line-width w] [trail-time t]
//                                            [particles duration loop rate lifetime burst-time burst-count]
//                                            [particle-world-collision] [death-sub-emitter <object>]
//                                            [legacy-emitter one-shot emission energy size radius]
//                                            [mass m] [collider-size x y z] [collider-radius r]
//                                            [collider-center x y z] [stereo-separation s]
//                                            [terrain-slope n size height] [joint-motions x y z ax ay az]
//                                            [terrain-data <terrain>]
//                                            [parent <object>] [canvas-mode 0|1|2]
//                                            [canvas-camera <object>] [plane-distance d] [group-alpha a]
//                                            [components <class>...]
//   terrain <name> ... and the other terrain statements (TerrainComposer.h)
//   realtime-gi <object> ...  (a realtime GI surface, RealtimeGIComposer.h)
//   shader <name> unlit|lit   material <name> <shader name> [color r g b a]
//   assembly <file>           omit-manager <class>    pack    no-dynamic-batching
//   break-manager <class>     (its entry reaches past the file's data: the file is unreadable)
//   vsync <count>             (every quality level's vertical-sync count)
//   cloud-project <id>        connect-test-mode (the online services also run in batch mode)
//   connect-test-urls <configuration base> <events>   crash-reporting <report base URL>
//   maximum-timestep <seconds> (the largest game time one frame advances)
//   color-space gamma|linear  light-flags [linear-intensity] [cct]
//   gpu-skinning              (the player settings allow GPU skinning)
//   audio-clip <name> [tone hz] [amplitude a] [seconds s] [channels n] [rate r]
//                             (objects: [clip <name>] [volume v] [spatial-blend b])
//   shadow-quality <resolution> <projection> <cascades> <distance>
//   screen-space-shadows      (the graphics tiers' cascaded shadow maps)
//   splash-screen [background r g b a]   (the start-up splash screen shows)
//   vr-devices <name>...      (the build's enabled VR devices, in order)
//   animation-clip <name> [loop]
//   animation-curve <clip> <path> <attribute> <time> <value>...
//                             (path "." is the animated object itself; attributes
//                             localPosition.x, localEulerAngles.y, localScale.z, ...;
//                             an axis without a curve holds the described value of
//                             the first object playing the clip, ComposedClipRest.h)
//   resources [prefab <object>] [material <name>] [clip <name>]...   (ResourcesComposer.h)
//   animator-controller <name>
//   animator-parameter <controller> <name> float|int|bool|trigger [default]
//   animator-state <controller> <state> <clip> [speed s]   (the first is the default)
//   animator-transition <controller> <from> <to> [trigger <p>] [greater <p> <v>]
//                             [less <p> <v>] [exit-time t] [duration d]
//                             (objects: [animator <controller>] [avatar [root-motion-bone <name>]]
//                             with an Animator)
// Paths in "assembly" are relative to baseFolder. False with the line's
// complaint in error.
bool ParseDataFolderDescription(const std::string& text, const std::string& baseFolder,
                                DataFolderDescription& description, std::string& error);

// Writes the data folder (created when missing); false with the reason.
bool ComposeDataFolder(const DataFolderDescription& description, const std::string& folder, std::string& error);
