#include "Tools/ShaderWriter/SampleShaders.h"

#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/FogVariants.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"

namespace
{
// GLSL 3.30 for desktop OpenGL core contexts; the stages share one text.
constexpr int32_t kGLCoreProgramType = 6;
constexpr float kCompareLessEqual = 4.0f;
constexpr float kCompareAlways = 8.0f;
constexpr float kCullOff = 0.0f;
constexpr float kCullBack = 2.0f;
// Vertex channels a program reads: the position, and texture coordinate 0.
constexpr uint32_t kPositionChannel = 1u << 0;
constexpr uint32_t kTexCoord0Channel = 1u << 3;
constexpr uint32_t kColorChannel = 1u << 2;
// The tags of a sub-shader drawn in the transparent queue.
const std::vector<std::pair<std::string, std::string>> kTransparentTags = {
    {"Queue", "Transparent"}, {"IgnoreProjector", "True"}, {"RenderType", "Transparent"}};
// Blend factors.
constexpr float kBlendOne = 1.0f;
constexpr float kBlendSrcAlpha = 5.0f;
constexpr float kBlendOneMinusSrcAlpha = 10.0f;

// Object to clip space through the per-draw matrices (each a column array).
constexpr char kTransform[] =
    "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
    "vec4 ObjectToWorld(vec4 p) {\n"
    "    return hlslcc_mtx4x4sorvi_ObjectToWorld[0] * p.x + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[1] * p.y +\n"
    "           hlslcc_mtx4x4sorvi_ObjectToWorld[2] * p.z + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[3] * p.w;\n"
    "}\n"
    "vec4 WorldToClip(vec4 p) {\n"
    "    return hlslcc_mtx4x4sorvi_MatrixVP[0] * p.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * p.y +\n"
    "           hlslcc_mtx4x4sorvi_MatrixVP[2] * p.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * p.w;\n"
    "}\n";

// A GLSL 3.30 program of the two stages.
std::string Program(const std::string& vertex, const std::string& fragment)
{
    GLSLProgramText text;
    text.common = "#version 330\n";
    text.vertex = vertex;
    text.fragment = fragment;
    return WriteGLSLProgramText(text);
}

// A vertex stage that only places the object's vertices.
std::string PositionOnlyVertex()
{
    return std::string("in vec4 in_POSITION0;\n") + kTransform +
           "void main() { gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0))); }\n";
}

// A vertex stage that places the vertices and passes on their colour and first texture coordinate.
std::string ColorTexturedVertex()
{
    return std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
                       "out vec2 uv;\nout vec4 color;\n") +
           kTransform +
           "void main() {\n"
           "    uv = in_TEXCOORD0.xy;\n"
           "    color = in_COLOR0;\n"
           "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
           "}\n";
}

std::string UnlitProgram()
{
    return Program(PositionOnlyVertex(), "uniform vec4 _Color;\n"
                                         "out vec4 fragColor;\n"
                                         "void main() { fragColor = _Color; }\n");
}

// The shadow attenuation of the lit passes; shadowed variants take it from
// the light's shadow map ("SHADOWS_DEPTH": compared at the world position
// through "sorvi_WorldToShadow0", divided by w for a spot light's
// perspective), from a point light's cube of distances ("SHADOWS_CUBE":
// the distance to the light over its range, "_LightPositionRange", read
// along the direction from the light, with 3% of slack) or from the
// screen-space shadow mask ("SHADOWS_SCREEN": read at the pixel), lightened
// by the shadow strength ("_LightShadowData".x is 1 - strength).
std::string ShadowAttenuationCode(const std::string& mode)
{
    if (mode == "SHADOWS_DEPTH")
        return "uniform vec4 hlslcc_mtx4x4sorvi_WorldToShadow0[4];\n"
               "uniform sampler2DShadow hlslcc_zcmp_ShadowMapTexture;\n"
               "float ShadowAttenuation() {\n"
               "    vec4 p = vec4(worldPosition, 1.0);\n"
               "    vec4 c = hlslcc_mtx4x4sorvi_WorldToShadow0[0] * p.x + hlslcc_mtx4x4sorvi_WorldToShadow0[1] * "
               "p.y +\n"
               "             hlslcc_mtx4x4sorvi_WorldToShadow0[2] * p.z + hlslcc_mtx4x4sorvi_WorldToShadow0[3];\n"
               "    float lit = texture(hlslcc_zcmp_ShadowMapTexture, c.xyz / c.w);\n"
               "    return _LightShadowData.x + lit * (1.0 - _LightShadowData.x);\n"
               "}\n";
    if (mode == "SHADOWS_CUBE")
        return "uniform samplerCube _ShadowMapTexture;\n"
               "uniform vec4 _LightPositionRange;\n"
               "float ShadowAttenuation() {\n"
               "    vec3 v = worldPosition - _LightPositionRange.xyz;\n"
               "    float mine = length(v) * _LightPositionRange.w * 0.97;\n"
               "    return texture(_ShadowMapTexture, v).r < mine ? _LightShadowData.x : 1.0;\n"
               "}\n";
    if (mode == "SHADOWS_SCREEN")
        return std::string("uniform sampler2D _ShadowMapTexture;\n"
                           "uniform vec4 _ScreenParams;\n"
                           "uniform vec4 _ProjectionParams;\n") +
               kDeviceConventionsGLSL +
               "float ShadowAttenuation() {\n"
               "    return texture(_ShadowMapTexture, SorviScreenUV(_ScreenParams, _ProjectionParams)).r;\n"
               "}\n";
    return "float ShadowAttenuation() { return 1.0; }\n";
}

// The lit vertex stage: world position and normal for the fragment stage.
std::string LitVertex()
{
    return std::string("in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 worldNormal;\n"
                       "out vec3 worldPosition;\n") +
           kTransform +
           "void main() {\n"
           "    worldNormal = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
           "    vec4 world = ObjectToWorld(vec4(in_POSITION0.xyz, 1.0));\n"
           "    worldPosition = world.xyz;\n"
           "    gl_Position = WorldToClip(world);\n"
           "}\n";
}

// The lit vertex stage with the realtime lightmap's coordinates: the third
// UV set placed by "sorvi_DynamicLightmapST" (scale xy, offset zw).
std::string DynamicLightmapVertex()
{
    return std::string(
               "in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD2;\nout vec3 worldNormal;\n"
               "out vec3 worldPosition;\nout vec2 dynamicLightmapUV;\nuniform vec4 sorvi_DynamicLightmapST;\n") +
           kTransform +
           "void main() {\n"
           "    worldNormal = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
           "    vec4 world = ObjectToWorld(vec4(in_POSITION0.xyz, 1.0));\n"
           "    worldPosition = world.xyz;\n"
           "    dynamicLightmapUV = in_TEXCOORD2.xy * sorvi_DynamicLightmapST.xy + sorvi_DynamicLightmapST.zw;\n"
           "    gl_Position = WorldToClip(world);\n"
           "}\n";
}

// The lit program of the base pass: ambient plus the main light; with the
// realtime lightmap ("DYNAMICLIGHTMAP_ON") the colour also takes the
// irradiance read from "sorvi_DynamicLightmap".
std::string LitProgram(const char* shadows = nullptr, bool dynamicLightmap = false)
{
    const std::string indirect = dynamicLightmap ? " + texture(sorvi_DynamicLightmap, dynamicLightmapUV).rgb" : "";
    return Program(
        dynamicLightmap ? DynamicLightmapVertex() : LitVertex(),
        std::string("uniform vec4 _Color;\n"
                    "uniform vec4 _WorldSpaceLightPos0;\n"
                    "uniform vec4 _LightColor0;\n"
                    "uniform vec4 glstate_lightmodel_ambient;\n"
                    "uniform vec4 _LightShadowData;\n"
                    "in vec3 worldNormal;\n"
                    "in vec3 worldPosition;\n") +
            (dynamicLightmap ? "uniform sampler2D sorvi_DynamicLightmap;\nin vec2 dynamicLightmapUV;\n" : "") +
            "out vec4 fragColor;\n" + ShadowAttenuationCode(shadows != nullptr ? shadows : "") +
            "void main() {\n"
            "    float diffuse = max(0.0, dot(normalize(worldNormal), "
            "normalize(_WorldSpaceLightPos0.xyz)));\n"
            "    fragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + "
            "_LightColor0.rgb * diffuse * ShadowAttenuation()" +
            indirect +
            "), _Color.a);\n"
            "}\n");
}

// The program of the additional-light pass, added onto the base pass: the
// light's colour times N.L towards it (a direction for a directional light,
// else towards its position). Point and spot lights fade over their range as
// the deferred light pass fades them: Falloff(t) of the light-space point
// ("sorvi_WorldToLight", the world over the range), t its squared length; a
// spot light ("SPOT") lights only inside its cone, where that point lies in
// front within half the projected radius, times the alpha of its cookie
// ("_LightTexture0") at the projected point.
std::string AddLightProgram(bool spot, const char* shadows)
{
    const std::string cone = spot ? "uniform sampler2D _LightTexture0;\n"
                                    "float Cone(vec4 c) {\n"
                                    "    vec2 at = c.xy / c.w;\n"
                                    "    float cookie = texture(_LightTexture0, at + 0.5).a;\n"
                                    "    return c.z > 0.0 && length(at) < 0.5 ? cookie : 0.0;\n"
                                    "}\n"
                                  : "float Cone(vec4 c) { return 1.0; }\n";
    const std::string attenuation = std::string(kLightFalloffGLSL) + cone +
                                    "uniform vec4 hlslcc_mtx4x4sorvi_WorldToLight[4];\n"
                                    "float Attenuation() {\n"
                                    "    if (_WorldSpaceLightPos0.w == 0.0) return 1.0;\n"
                                    "    vec4 p = vec4(worldPosition, 1.0);\n"
                                    "    vec4 c = hlslcc_mtx4x4sorvi_WorldToLight[0] * p.x + "
                                    "hlslcc_mtx4x4sorvi_WorldToLight[1] * p.y +\n"
                                    "             hlslcc_mtx4x4sorvi_WorldToLight[2] * p.z + "
                                    "hlslcc_mtx4x4sorvi_WorldToLight[3];\n"
                                    "    return Falloff(dot(c.xyz, c.xyz)) * Cone(c);\n"
                                    "}\n";
    return Program(LitVertex(), "uniform vec4 _Color;\n"
                                "uniform vec4 _WorldSpaceLightPos0;\n"
                                "uniform vec4 _LightColor0;\n"
                                "uniform vec4 _LightShadowData;\n"
                                "in vec3 worldNormal;\n"
                                "in vec3 worldPosition;\n"
                                "out vec4 fragColor;\n" +
                                    ShadowAttenuationCode(shadows != nullptr ? shadows : "") + attenuation +
                                    "void main() {\n"
                                    "    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * "
                                    "_WorldSpaceLightPos0.w;\n"
                                    "    float diffuse = max(0.0, dot(normalize(worldNormal), normalize(toLight)));\n"
                                    "    fragColor = vec4(_Color.rgb * _LightColor0.rgb * (diffuse * Attenuation() * "
                                    "ShadowAttenuation()), 0.0);\n"
                                    "}\n");
}

// The shadow caster: depth only, the vertex pushed away from the light by
// "sorvi_LightShadowBias" (x over w added to the clip depth, so a spot
// light's perspective depth moves less far off; x is negative where depth
// is reversed, so the clamp keeps its sign; z along the normal, scaled
// by the sine of the angle to the light). For a point light's cube
// ("SHADOWS_CUBE") it writes the distance to the light, lengthened by the
// bias, over the light's range instead. The direction to the light takes
// no branch on the light's kind (w is 0 for a directional light, 1 else):
// for a stage that branches on uniform values alone, lavapipe (under the
// Vulkan and Direct3D devices) compiles a program of its own with the
// values folded in whenever a draw's uniforms change, and never frees
// it: some 100 kB a caster a frame. Geometry without normals (ribbons) is
// pushed away along the depth alone: the loop gives it no normal offset, and
// the normal it lacks (read as zero on OpenGL, as other values elsewhere) is
// normalised with a floor under its length, so that a zero normal stays zero
// and moves nothing instead of making the position NaN, which would leave
// the caster out of the shadow map.
std::string ShadowCasterProgram(bool cube = false, bool normals = true)
{
    const std::string fragment = cube ? "uniform vec4 _LightPositionRange;\n"
                                        "uniform vec4 sorvi_LightShadowBias;\n"
                                        "in vec3 worldPosition;\n"
                                        "out vec4 fragColor;\n"
                                        "void main() {\n"
                                        "    float d = (length(worldPosition - _LightPositionRange.xyz) +\n"
                                        "               sorvi_LightShadowBias.x) * _LightPositionRange.w;\n"
                                        "    fragColor = vec4(d);\n"
                                        "}\n"
                                      : "out vec4 fragColor;\n"
                                        "void main() { fragColor = vec4(0.0); }\n";
    const std::string normalOffset =
        normals ? "    vec3 w = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
                  "    vec3 n = w * inversesqrt(max(dot(w, w), 1e-30));\n"
                  "    vec3 l = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);\n"
                  "    float c = clamp(dot(n, l), -1.0, 1.0);\n"
                  "    world.xyz -= n * (sorvi_LightShadowBias.z * sqrt(1.0 - c * c));\n"
                : "";
    return Program(std::string("in vec4 in_POSITION0;\n") + (normals ? "in vec3 in_NORMAL0;\n" : "") +
                       (cube ? "out vec3 worldPosition;\n" : "") + kTransform +
                       "uniform vec4 sorvi_LightShadowBias;\n"
                       "uniform vec4 _WorldSpaceLightPos0;\n"
                       "void main() {\n"
                       "    vec4 world = ObjectToWorld(vec4(in_POSITION0.xyz, 1.0));\n" +
                       (cube ? "    worldPosition = world.xyz;\n"
                               "    gl_Position = WorldToClip(world);\n"
                               "}\n"
                             : normalOffset + "    vec4 clip = WorldToClip(world);\n"
                                              "    clip.z += clamp(sorvi_LightShadowBias.x / clip.w, -1.0, 1.0);\n"
                                              "    gl_Position = clip;\n"
                                              "}\n"),
                   fragment);
}

std::string SkyProgram()
{
    auto vec3 = [](const float* c)
    { return "vec3(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")"; };
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec3 direction;\n") + kTransform +
                       "void main() {\n"
                       "    direction = in_TEXCOORD0.xyz;\n"
                       "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                       "}\n",
                   "in vec3 direction;\n"
                   "out vec4 fragColor;\n"
                   "void main() {\n"
                   "    float t = normalize(direction).y * 0.5 + 0.5;\n"
                   "    fragColor = vec4(mix(" +
                       vec3(kSkyGroundColor) + ", " + vec3(kSkyZenithColor) +
                       ", t), 1.0);\n"
                       "}\n");
}

// The realtime GI meta pass: the mesh laid out in its lightmap space (the
// first UV set by "sorvi_LightmapST" when the vertex control's x is set, else
// the third by "sorvi_DynamicLightmapST") and coloured with the albedo
// ("_Color" raised to 1/boost, at most "sorvi_MaxOutputValue") or the
// emission ("_EmissionColor" as RGBM of range 8), as the fragment control asks.
// A textured albedo is "_MainTex" (scaled and offset by "_MainTex_ST") at the
// first UV set times "_Color".
std::string MetaProgram(bool textured = false)
{
    const std::string albedo =
        textured ? "texture(_MainTex, mainUV * _MainTex_ST.xy + _MainTex_ST.zw).rgb * _Color.rgb" : "_Color.rgb";
    return Program(
        std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\nin vec4 in_TEXCOORD2;\n"
                    "uniform vec4 sorvi_MetaVertexControl;\nuniform vec4 sorvi_LightmapST;\n"
                    "uniform vec4 sorvi_DynamicLightmapST;\nout vec2 mainUV;\n") +
            kTransform +
            "void main() {\n"
            "    mainUV = in_TEXCOORD0.xy;\n"
            "    vec2 uv = sorvi_MetaVertexControl.x > 0.0\n"
            "        ? in_TEXCOORD1.xy * sorvi_LightmapST.xy + sorvi_LightmapST.zw\n"
            "        : in_TEXCOORD2.xy * sorvi_DynamicLightmapST.xy + sorvi_DynamicLightmapST.zw;\n"
            "    gl_Position = WorldToClip(vec4(uv, 0.0, 1.0));\n"
            "}\n",
        std::string(textured ? "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_ST;\n" : "") +
            "uniform vec4 _Color;\nuniform vec4 _EmissionColor;\nuniform vec4 sorvi_MetaFragmentControl;\n"
            "uniform float sorvi_OneOverOutputBoost;\nuniform float sorvi_MaxOutputValue;\n"
            "in vec2 mainUV;\nout vec4 fragColor;\n"
            "void main() {\n"
            "    fragColor = vec4(0.0);\n"
            "    if (sorvi_MetaFragmentControl.x > 0.0) {\n"
            "        vec3 albedo = pow(max(" +
            albedo +
            ", vec3(0.0)), vec3(clamp(sorvi_OneOverOutputBoost, 0.0, 1.0)));\n"
            "        fragColor = vec4(clamp(albedo, vec3(0.0), vec3(sorvi_MaxOutputValue)), 1.0);\n"
            "    }\n"
            "    if (sorvi_MetaFragmentControl.y > 0.0) {\n"
            "        vec3 e = max(_EmissionColor.rgb, vec3(0.0)) / 8.0;\n"
            "        float m = ceil(clamp(max(max(e.r, e.g), max(e.b, 1e-6)), 1.0 / 255.0, 1.0) * 255.0) / 255.0;\n"
            "        fragColor = vec4(e / m, m);\n"
            "    }\n"
            "}\n");
}

// The error shader's program: every fragment magenta.
std::string ErrorProgram()
{
    return Program(PositionOnlyVertex(), "out vec4 fragColor;\n"
                                         "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
}

// The copy: the blit's quad lies in world space (its projection is set, its
// world matrix is left as it was), its texture coordinate scaled and offset
// by the source's "_MainTex_ST".
std::string BlitCopyProgram()
{
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kTransform +
                       "uniform vec4 _MainTex_ST;\n"
                       "void main() {\n"
                       "    uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                       "    gl_Position = WorldToClip(vec4(in_POSITION0.xyz, 1.0));\n"
                       "}\n",
                   "uniform sampler2D _MainTex;\n"
                   "in vec2 uv;\n"
                   "out vec4 fragColor;\n"
                   "void main() { fragColor = texture(_MainTex, uv); }\n");
}

// Sprites (screen rectangles, halos, flares): the quad's vertices through the
// device matrices (the drawing code sets the world and view matrices), their
// colour times the texture at their coordinate; scale is 2 for the GUI
// textures, whose neutral colour is grey.
std::string SpriteProgram(const char* texture, bool scaleAndOffset, float colorScale)
{
    const std::string name = texture;
    const std::string uv =
        scaleAndOffset ? "in_TEXCOORD0.xy * " + name + "_ST.xy + " + name + "_ST.zw" : "in_TEXCOORD0.xy";
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
                               "out vec2 uv;\nout vec4 color;\n") +
                       kTransform + (scaleAndOffset ? "uniform vec4 " + name + "_ST;\n" : std::string()) +
                       "void main() {\n"
                       "    uv = " +
                       uv +
                       ";\n"
                       "    color = in_COLOR0;\n"
                       "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                       "}\n",
                   "uniform sampler2D " + name +
                       ";\n"
                       "in vec2 uv;\nin vec4 color;\n"
                       "out vec4 fragColor;\n"
                       "void main() { fragColor = texture(" +
                       name + ", uv) * color * " + std::to_string(colorScale) + "; }\n");
}

// Sprite renderers: the mesh mirrored in its own space by "_Flip", the
// texture times the renderer's colour.
std::string SpriteRendererProgram()
{
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kTransform +
                       "uniform vec4 _Flip;\n"
                       "void main() {\n"
                       "    uv = in_TEXCOORD0.xy;\n"
                       "    vec4 local = vec4(in_POSITION0.xy * _Flip.xy, in_POSITION0.z, 1.0);\n"
                       "    gl_Position = WorldToClip(ObjectToWorld(local));\n"
                       "}\n",
                   "uniform sampler2D _MainTex;\n"
                   "uniform vec4 _RendererColor;\n"
                   "in vec2 uv;\n"
                   "out vec4 fragColor;\n"
                   "void main() { fragColor = texture(_MainTex, uv) * _RendererColor; }\n");
}

// One pass: its state, and the program for the vertex and fragment stages.
ShaderPassText OnePass(const std::string& program, float zTest, bool zWrite, float culling, uint32_t channels)
{
    ShaderPassText pass;
    pass.state.zTest = SerializedShaderFloatValue(zTest);
    pass.state.zWrite = SerializedShaderFloatValue(zWrite ? 1.0f : 0.0f);
    pass.state.culling = SerializedShaderFloatValue(culling);
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        ShaderVariantText variant;
        variant.programs[kShaderPlatformGLCore] = ShaderProgramText{kGLCoreProgramType, program};
        if (stage == kShaderStageVertex)
            variant.sourceMask = channels;
        pass.stages[stage].push_back(variant);
    }
    return pass;
}

// The shadowed variants of both stages of a lit pass: from the light's depth
// map and from the screen-space mask, each program made by `program`.
template <class MakeProgram> void AddShadowVariants(ShaderPassText& pass, MakeProgram program)
{
    for (const char* keyword : {"SHADOWS_DEPTH", "SHADOWS_SCREEN"})
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            ShaderVariantText variant = pass.stages[stage].front();
            variant.keywords = {keyword};
            variant.programs[kShaderPlatformGLCore] = ShaderProgramText{kGLCoreProgramType, program(keyword)};
            pass.stages[stage].push_back(variant);
        }
}

// The depth-only pass every opaque shader casts its shadow with, and its
// point-light variant.
ShaderPassText ShadowCasterPass(float culling = kCullBack, bool normals = true)
{
    ShaderPassText caster = OnePass(ShadowCasterProgram(false, normals), kCompareLessEqual, true, culling, 0);
    caster.state.m_Name = "SHADOWCASTER";
    caster.state.m_Tags.Add("LightMode", "ShadowCaster");
    caster.stages[kShaderStageVertex].front().channels = {{0, 0}};
    if (normals)
        caster.stages[kShaderStageVertex].front().channels.push_back({1, 1});
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        ShaderVariantText variant = caster.stages[stage].front();
        variant.keywords = {"SHADOWS_CUBE"};
        variant.programs[kShaderPlatformGLCore] =
            ShaderProgramText{kGLCoreProgramType, ShadowCasterProgram(true, normals)};
        caster.stages[stage].push_back(variant);
    }
    return caster;
}

// Gives a shader its caster where an editor's shader has it: in a subshader
// of its own after the shader's, as its fallback would append it, so a blit
// through every pass draws only what the material shows, while shadows and
// depth textures still find the caster as the shader's first.
void AddShadowCaster(ShaderText& text, float culling = kCullBack, bool normals = true)
{
    ShaderSubShaderText caster;
    caster.passes.push_back(ShadowCasterPass(culling, normals));
    text.subShaders.push_back(std::move(caster));
}

// Realtime GI's albedo and emission input (no culling: charts face any way).
ShaderPassText MetaPass(bool textured)
{
    ShaderPassText meta = OnePass(MetaProgram(textured), kCompareAlways, false, kCullOff, 0);
    meta.state.m_Name = "META";
    meta.state.m_Tags.Add("LightMode", "Meta");
    meta.stages[kShaderStageVertex].front().channels = {{0, 0}, {3, 3}, {4, 4}, {5, 5}};
    return meta;
}

// A sprite shader: one pass, depth always passing and not written, no culling,
// blended with the given factors.
ShaderText SpriteShaderOf(const char* name, const char* texture, const std::string& program, float source,
                          float destination)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty(texture, kSerializedPropTexture, 0, 0, 0, 0, "white")};
    ShaderSubShaderText subShader;
    ShaderPassText pass =
        OnePass(program, kCompareAlways, false, kCullOff, kPositionChannel | kColorChannel | kTexCoord0Channel);
    pass.state.rtBlend[0].srcBlend = SerializedShaderFloatValue(source);
    pass.state.rtBlend[0].destBlend = SerializedShaderFloatValue(destination);
    pass.state.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(source);
    pass.state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(destination);
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText SpriteShader(const char* name, const char* texture, bool scaleAndOffset, float colorScale, float source,
                        float destination)
{
    return SpriteShaderOf(name, texture, SpriteProgram(texture, scaleAndOffset, colorScale), source, destination);
}

ShaderText ColorShader(const char* name, const std::string& program, bool normals, const char* lightMode)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1)};
    ShaderSubShaderText subShader;
    subShader.tags = {{"RenderType", "Opaque"}};
    ShaderPassText pass = OnePass(program, kCompareLessEqual, true, kCullBack, 0);
    if (lightMode != nullptr)
        pass.state.m_Tags.Add("LightMode", lightMode);
    ShaderVariantText& vertex = pass.stages[kShaderStageVertex].front();
    vertex.channels = {{0, 0}};
    if (normals)
        vertex.channels.push_back({1, 1});
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}

// The GUI's programs: "_MainTex" times the vertex colour; with the clip, the
// alpha also times the clip texture ("_GUIClipTexture") at the eye position
// (GUI text is placed by the view matrix) through sorvi_GUIClipTextureMatrix;
// text takes only the texture's alpha
// (glyph coverage) and is tinted by "_Color".
std::string GUIProgram(bool clip, bool text)
{
    const std::string clipIn = clip ? "in vec2 clipUV;\nuniform sampler2D _GUIClipTexture;\n" : "";
    const std::string coverage = clip ? " * texture(_GUIClipTexture, clipUV).a" : "";
    const std::string colour =
        text ? "vec4(color.rgb * _Color.rgb, color.a * _Color.a * texture(_MainTex, uv).a" + coverage + ")"
             : "texture(_MainTex, uv) * color * vec4(1.0, 1.0, 1.0, 1.0" + coverage + ")";
    return Program(
        std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
                    "out vec2 uv;\nout vec4 color;\n") +
            kTransform +
            (clip ? "out vec2 clipUV;\nuniform vec4 hlslcc_mtx4x4sorvi_MatrixV[4];\n"
                    "uniform vec4 hlslcc_mtx4x4sorvi_GUIClipTextureMatrix[4];\n"
                  : "") +
            "void main() {\n"
            "    uv = in_TEXCOORD0.xy;\n"
            "    color = in_COLOR0;\n"
            "    vec4 world = ObjectToWorld(vec4(in_POSITION0.xyz, 1.0));\n" +
            (clip ? "    vec4 eye = hlslcc_mtx4x4sorvi_MatrixV[0] * world.x + hlslcc_mtx4x4sorvi_MatrixV[1] * "
                    "world.y +\n"
                    "               hlslcc_mtx4x4sorvi_MatrixV[2] * world.z + hlslcc_mtx4x4sorvi_MatrixV[3] * "
                    "world.w;\n"
                    "    clipUV = (hlslcc_mtx4x4sorvi_GUIClipTextureMatrix[0] * eye.x +\n"
                    "              hlslcc_mtx4x4sorvi_GUIClipTextureMatrix[1] * eye.y +\n"
                    "              hlslcc_mtx4x4sorvi_GUIClipTextureMatrix[2] * eye.z +\n"
                    "              hlslcc_mtx4x4sorvi_GUIClipTextureMatrix[3] * eye.w).xy;\n"
                  : "") +
            "    gl_Position = WorldToClip(world);\n"
            "}\n",
        "uniform sampler2D _MainTex;\n" + std::string(text ? "uniform vec4 _Color;\n" : "") + clipIn +
            "in vec2 uv;\nin vec4 color;\n"
            "out vec4 fragColor;\n"
            "void main() { fragColor = " +
            colour + "; }\n");
}
} // namespace

ShaderText MakeUnlitColorShaderText(const char* name)
{
    ShaderText text = ColorShader(name, UnlitProgram(), false, nullptr);
    AddFogVariants(text.subShaders[0].passes[0]);
    AddShadowCaster(text);
    return text;
}

ShaderText MakeReflectiveShaderText(const char* name)
{
    const auto program = [](const char* shadows)
    {
        return Program(LitVertex(), std::string("uniform samplerCube sorvi_SpecCube0;\n"
                                                "uniform vec4 _WorldSpaceCameraPos;\n"
                                                "uniform vec4 sorvi_OrthoParams;\n"
                                                "uniform vec4 hlslcc_mtx4x4sorvi_MatrixV[4];\n"
                                                "uniform vec4 _LightShadowData;\n"
                                                "in vec3 worldNormal;\n"
                                                "in vec3 worldPosition;\n"
                                                "out vec4 fragColor;\n") +
                                        ShadowAttenuationCode(shadows != nullptr ? shadows : "") +
                                        "void main() {\n"
                                        "    vec3 forward = -vec3(hlslcc_mtx4x4sorvi_MatrixV[0].z, "
                                        "hlslcc_mtx4x4sorvi_MatrixV[1].z, hlslcc_mtx4x4sorvi_MatrixV[2].z);\n"
                                        "    vec3 view = sorvi_OrthoParams.w > 0.5 ? normalize(forward)\n"
                                        "        : normalize(worldPosition - _WorldSpaceCameraPos.xyz);\n"
                                        "    vec3 r = reflect(view, normalize(worldNormal));\n"
                                        "    fragColor = vec4(textureLod(sorvi_SpecCube0, r, 0.0).rgb * "
                                        "ShadowAttenuation(), 1.0);\n"
                                        "}\n");
    };
    ShaderText text = ColorShader(name, program(nullptr), true, "ForwardBase");
    AddShadowVariants(text.subShaders[0].passes[0], program);
    AddShadowCaster(text);
    return text;
}

namespace
{
ShaderText VertexColorShader(const char* name)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1)};
    ShaderSubShaderText subShader;
    subShader.tags = {{"RenderType", "Opaque"}};
    const std::string program =
        Program(std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 color;\n") + kTransform +
                    "void main() {\n"
                    "    color = in_COLOR0;\n"
                    "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                    "}\n",
                "uniform vec4 _Color;\n"
                "in vec4 color;\n"
                "out vec4 fragColor;\n"
                "void main() { fragColor = _Color * color; }\n");
    subShader.passes.push_back(OnePass(program, kCompareLessEqual, true, kCullOff, kPositionChannel | kColorChannel));
    text.subShaders.push_back(subShader);
    return text;
}
} // namespace

ShaderText MakeVertexColorShaderText(const char* name)
{
    ShaderText text = VertexColorShader(name);
    AddShadowCaster(text, kCullOff, false);
    return text;
}

// Particles cast no shadow.
ShaderText MakeParticleShaderText(const char* name)
{
    ShaderText text = VertexColorShader(name);
    AddFogVariants(text.subShaders[0].passes[0]);
    return text;
}

ShaderText MakeLayeredParticleShaderText(const char* name)
{
    ShaderText text = MakeParticleShaderText(name);
    text.subShaders[0].tags = {{"RenderType", "Transparent"}, {"Queue", "Transparent"}};
    text.subShaders[0].passes[0].state.zWrite = SerializedShaderFloatValue(0.0f);
    return text;
}

ShaderText MakeBillboardShaderText(const char* name)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1)};
    ShaderSubShaderText subShader;
    subShader.tags = {{"RenderType", "Opaque"}};
    const std::string program = Program(
        std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
                    "uniform vec4 sorvi_BillboardTangent;\nuniform vec4 sorvi_BillboardSize;\n") +
            kTransform +
            "void main() {\n"
            "    vec3 across = sorvi_BillboardTangent.xyz *\n"
            "                  ((in_TEXCOORD0.x - 0.5) * sorvi_BillboardSize.x * in_TEXCOORD1.x);\n"
            "    float up = (in_TEXCOORD0.y * sorvi_BillboardSize.y + sorvi_BillboardSize.z) * in_TEXCOORD1.y;\n"
            "    gl_Position = WorldToClip(vec4(in_POSITION0.xyz + across + vec3(0.0, up, 0.0), 1.0));\n"
            "}\n",
        "uniform vec4 _Color;\n"
        "out vec4 fragColor;\n"
        "void main() { fragColor = _Color; }\n");
    subShader.passes.push_back(
        OnePass(program, kCompareLessEqual, true, kCullOff, kPositionChannel | kTexCoord0Channel | (1u << 4)));
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeLitColorShaderText(const char* name)
{
    ShaderText text = ColorShader(name, LitProgram(), true, "ForwardBase");
    ShaderPassText& base = text.subShaders[0].passes[0];
    AddShadowVariants(base, [](const char* shadows) { return LitProgram(shadows); });
    // The realtime-lightmapped variant: the third UV set comes in as well.
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        ShaderVariantText variant = base.stages[stage].front();
        variant.keywords = {"DYNAMICLIGHTMAP_ON"};
        variant.programs[kShaderPlatformGLCore] = ShaderProgramText{kGLCoreProgramType, LitProgram(nullptr, true)};
        if (stage == kShaderStageVertex)
            variant.channels.push_back({5, 5});
        base.stages[stage].push_back(variant);
    }
    AddFogVariants(base);
    // The additional lights, added onto the base pass: a variant per light
    // kind (spot or not) and shadow (none, the light's depth map, or a point
    // light's cube).
    ShaderPassText add = OnePass(AddLightProgram(false, nullptr), kCompareLessEqual, false, kCullBack, 0);
    add.state.m_Tags.Add("LightMode", "ForwardAdd");
    add.state.rtBlend[0].srcBlend = add.state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOne);
    add.state.rtBlend[0].srcBlendAlpha = add.state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(kBlendOne);
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        std::vector<ShaderVariantText>& variants = add.stages[stage];
        if (stage == kShaderStageVertex)
            variants.front().channels = {{0, 0}, {1, 1}};
        const ShaderVariantText plain = variants.front();
        for (const auto& [spot, shadows] : {std::pair<bool, const char*>{true, nullptr},
                                            {false, "SHADOWS_DEPTH"},
                                            {true, "SHADOWS_DEPTH"},
                                            {false, "SHADOWS_CUBE"}})
        {
            ShaderVariantText variant = plain;
            variant.keywords.clear();
            if (spot)
                variant.keywords.push_back("SPOT");
            if (shadows != nullptr)
                variant.keywords.push_back(shadows);
            variant.programs[kShaderPlatformGLCore] =
                ShaderProgramText{kGLCoreProgramType, AddLightProgram(spot, shadows)};
            variants.push_back(variant);
        }
    }
    AddFogVariants(add, true);
    text.subShaders[0].passes.push_back(add);
    AddShadowCaster(text);
    AddDeferredLitPasses(text);
    text.subShaders[0].passes.push_back(MetaPass(false));
    return text;
}

std::string TreeBillboardShaderName(const std::string& treeShader)
{
    return treeShader + " Billboard";
}

ShaderText MakeTreeShaderText(const char* name)
{
    ShaderText text = MakeLitColorShaderText(name);
    text.dependencies = {{"BillboardShader", TreeBillboardShaderName(name)}};
    return text;
}

ShaderText MakeTreeBillboardShaderText(const char* name)
{
    // The mesh bent by the tree's matrix, lit by the ambient colour and the
    // four lights the tree renderer publishes (zero where there are fewer);
    // the alpha scaled so that the material's cutoff lands on one half.
    std::string light;
    for (const char* i : {"0", "1", "2", "3"})
        light += std::string("    light += _TerrainTreeLightColors[") + i + "].rgb * max(0.0, dot(n, " +
                 "_TerrainTreeLightDirections[" + i + "].xyz));\n";
    const std::string program = Program(
        std::string("in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 worldNormal;\n"
                    "uniform vec4 hlslcc_mtx4x4_TerrainEngineBendTree[4];\n") +
            kTransform +
            "void main() {\n"
            "    vec4 p = vec4(in_POSITION0.xyz, 1.0);\n"
            "    vec4 bent = hlslcc_mtx4x4_TerrainEngineBendTree[0] * p.x + hlslcc_mtx4x4_TerrainEngineBendTree[1] * "
            "p.y +\n"
            "                hlslcc_mtx4x4_TerrainEngineBendTree[2] * p.z + hlslcc_mtx4x4_TerrainEngineBendTree[3];\n"
            "    worldNormal = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
            "    gl_Position = WorldToClip(ObjectToWorld(vec4(bent.xyz, 1.0)));\n"
            "}\n",
        "uniform vec4 _Color;\n"
        "uniform float _HalfOverCutoff;\n"
        "uniform vec4 glstate_lightmodel_ambient;\n"
        "uniform vec4 _TerrainTreeLightDirections[4];\n"
        "uniform vec4 _TerrainTreeLightColors[4];\n"
        "in vec3 worldNormal;\n"
        "out vec4 fragColor;\n"
        "void main() {\n"
        "    vec3 n = normalize(worldNormal);\n"
        "    vec3 light = glstate_lightmodel_ambient.rgb;\n" +
            light +
            "    fragColor = vec4(_Color.rgb * light, _Color.a * _HalfOverCutoff);\n"
            "}\n");
    ShaderText text = ColorShader(name, program, true, nullptr);
    text.properties.push_back(MakeShaderProperty("_HalfOverCutoff", kSerializedPropFloat, 1));
    return text;
}

ShaderText MakeSkyShaderText(const char* name)
{
    ShaderText text;
    text.name = name;
    ShaderSubShaderText subShader;
    subShader.tags = {{"Queue", "Background"}, {"RenderType", "Background"}};
    subShader.passes.push_back(
        OnePass(SkyProgram(), kCompareLessEqual, false, kCullOff, kPositionChannel | kTexCoord0Channel));
    text.subShaders.push_back(subShader);
    return text;
}

// A six-sided sky whose pass k draws cube face k in one flat colour, red
// (k + 1) / 6 with full green, so a picture tells which pass drew it.
ShaderText MakeSixSidedSkyShaderText(const char* name)
{
    ShaderText text;
    text.name = name;
    ShaderSubShaderText subShader;
    subShader.tags = {{"Queue", "Background"}, {"RenderType", "Background"}};
    for (int k = 0; k < 6; ++k)
        subShader.passes.push_back(
            OnePass(Program(std::string("in vec4 in_POSITION0;\n") + kTransform +
                                "void main() {\n"
                                "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                                "}\n",
                            "out vec4 fragColor;\n"
                            "void main() {\n"
                            "    fragColor = vec4(" +
                                std::to_string(float(k + 1) / 6.0f) +
                                ", 1.0, 0.0, 1.0);\n"
                                "}\n"),
                    kCompareLessEqual, false, kCullOff, kPositionChannel | kTexCoord0Channel));
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeErrorShaderText()
{
    ShaderText text;
    text.name = "Hidden/InternalErrorShader";
    ShaderSubShaderText subShader;
    subShader.passes.push_back(OnePass(ErrorProgram(), kCompareLessEqual, true, kCullBack, kPositionChannel));
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeBlitCopyShaderText()
{
    ShaderText text;
    text.name = "Hidden/BlitCopy";
    text.properties = {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    ShaderSubShaderText subShader;
    subShader.passes.push_back(
        OnePass(BlitCopyProgram(), kCompareAlways, false, kCullOff, kPositionChannel | kTexCoord0Channel));
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeGUITextureShaderText()
{
    return SpriteShader("Hidden/Internal-GUITexture", "_MainTex", true, 2.0f, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
}

// Text: the vertex colour, its alpha times the glyph coverage (one-channel
// atlases sample as alpha).
ShaderText MakeFontShaderText()
{
    ShaderText text;
    text.name = "GUI/Text Shader";
    text.properties = {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    ShaderSubShaderText subShader;
    subShader.tags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    const std::string program = Program(
        ColorTexturedVertex(), "uniform sampler2D _MainTex;\n"
                               "in vec2 uv;\nin vec4 color;\n"
                               "out vec4 fragColor;\n"
                               "void main() { fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a); }\n");
    ShaderPassText pass =
        OnePass(program, kCompareLessEqual, false, kCullOff, kPositionChannel | kColorChannel | kTexCoord0Channel);
    pass.state.rtBlend[0].srcBlend = SerializedShaderFloatValue(kBlendSrcAlpha);
    pass.state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
    pass.state.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(kBlendSrcAlpha);
    pass.state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeSpriteShaderText()
{
    ShaderText text;
    text.name = "Hidden/Internal-Sprite";
    text.properties = {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    // Sprites draw after the opaque objects, in the transparent order (sorting
    // layer and order, then distance), hidden by nearer opaque ones.
    ShaderSubShaderText subShader;
    subShader.tags = kTransparentTags;
    ShaderPassText pass =
        OnePass(SpriteRendererProgram(), kCompareLessEqual, false, kCullOff, kPositionChannel | kTexCoord0Channel);
    pass.state.rtBlend[0].srcBlend = SerializedShaderFloatValue(kBlendSrcAlpha);
    pass.state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
    pass.state.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(kBlendSrcAlpha);
    pass.state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeHaloShaderText()
{
    return SpriteShader("Hidden/Internal-Halo", "_HaloFalloff", false, 1.0f, kBlendOne, kBlendOne);
}

namespace
{
std::string ScreenSpaceShadowsProgram(bool soft)
{
    std::string matrices;
    for (int i = 0; i < 4; ++i)
        matrices += "uniform vec4 hlslcc_mtx4x4sorvi_WorldToShadow" + std::to_string(i) + "[4];\n";
    std::string coords = "    vec4 c0 = Shadow(hlslcc_mtx4x4sorvi_WorldToShadow0, world);\n"
                         "    vec4 c1 = Shadow(hlslcc_mtx4x4sorvi_WorldToShadow1, world);\n"
                         "    vec4 c2 = Shadow(hlslcc_mtx4x4sorvi_WorldToShadow2, world);\n"
                         "    vec4 c3 = Shadow(hlslcc_mtx4x4sorvi_WorldToShadow3, world);\n";
    const std::string sample =
        soft ? "    float lit = 0.25 * (texture(hlslcc_zcmp_ShadowMapTexture, c.xyz + _ShadowOffsets0.xyz) +\n"
               "                        texture(hlslcc_zcmp_ShadowMapTexture, c.xyz + _ShadowOffsets1.xyz) +\n"
               "                        texture(hlslcc_zcmp_ShadowMapTexture, c.xyz + _ShadowOffsets2.xyz) +\n"
               "                        texture(hlslcc_zcmp_ShadowMapTexture, c.xyz + _ShadowOffsets3.xyz));\n"
             : "    float lit = texture(hlslcc_zcmp_ShadowMapTexture, c.xyz);\n";
    return Program(
        std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
                    "out vec2 uv;\nout vec3 ray;\n") +
            kTransform +
            "void main() {\n"
            "    uv = in_TEXCOORD0.xy;\n"
            "    ray = in_TEXCOORD1.xyz;\n"
            "    gl_Position = WorldToClip(vec4(in_POSITION0.xyz, 1.0));\n"
            "}\n",
        "uniform sampler2D _CameraDepthTexture;\n"
        "uniform sampler2DShadow hlslcc_zcmp_ShadowMapTexture;\n"
        "uniform vec4 hlslcc_mtx4x4sorvi_CameraToWorld[4];\n" +
            matrices +
            "uniform vec4 _ProjectionParams;\n"
            "uniform vec4 _ZBufferParams;\n"
            "uniform vec4 sorvi_OrthoParams;\n"
            "uniform vec4 _LightSplitsNear;\n"
            "uniform vec4 _LightSplitsFar;\n"
            "uniform vec4 _LightShadowData;\n"
            "uniform vec4 _ShadowOffsets0;\nuniform vec4 _ShadowOffsets1;\n"
            "uniform vec4 _ShadowOffsets2;\nuniform vec4 _ShadowOffsets3;\n"
            "in vec2 uv;\nin vec3 ray;\n"
            "out vec4 fragColor;\n"
            "vec4 Shadow(vec4 m[4], vec4 p) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }\n" +
            kDeviceConventionsGLSL +
            "void main() {\n"
            // A device with reversed depth has _ZBufferParams.x above 0.
            "    bool reversed = _ZBufferParams.x > 0.0;\n"
            "    float z01 = SorviClipDepth(texture(_CameraDepthTexture, uv).r);\n"
            "    float n = _ProjectionParams.y, f = _ProjectionParams.z;\n"
            "    bool ortho = sorvi_OrthoParams.w > 0.5;\n"
            "    float eye = ortho ? (reversed ? mix(f, n, z01) : mix(n, f, z01))\n"
            "                      : 1.0 / (_ZBufferParams.z * z01 + _ZBufferParams.w);\n"
            "    vec3 view = ortho ? vec3(ray.xy, eye) : ray * (eye / f);\n"
            "    vec4 world = hlslcc_mtx4x4sorvi_CameraToWorld[0] * view.x + hlslcc_mtx4x4sorvi_CameraToWorld[1] "
            "* view.y +\n"
            "                 hlslcc_mtx4x4sorvi_CameraToWorld[2] * view.z + "
            "hlslcc_mtx4x4sorvi_CameraToWorld[3];\n"
            "    vec4 z = vec4(view.z);\n"
            "    vec4 w = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));\n" +
            coords + "    vec4 c = c0 * w.x + c1 * w.y + c2 * w.z + c3 * w.w;\n" + sample +
            "    float shadow = _LightShadowData.x + lit * (1.0 - _LightShadowData.x);\n"
            "    float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);\n"
            "    shadow = dot(w, vec4(1.0)) > 0.0 ? mix(shadow, 1.0, fade) : 1.0;\n"
            "    fragColor = vec4(shadow);\n"
            "}\n");
}
} // namespace

ShaderText MakeScreenSpaceShadowsShaderText()
{
    ShaderText text;
    text.name = "Hidden/Internal-ScreenSpaceShadows";
    ShaderSubShaderText subShader;
    const uint32_t channels = kPositionChannel | kTexCoord0Channel | (1u << 4);
    subShader.passes.push_back(OnePass(ScreenSpaceShadowsProgram(false), kCompareAlways, false, kCullOff, channels));
    ShaderPassText soft = OnePass(ScreenSpaceShadowsProgram(true), kCompareAlways, false, kCullOff, channels);
    soft.state.m_Tags.Add("ShadowmapFilter", "PCF_5x5");
    subShader.passes.push_back(soft);
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeLensFlareShaderText()
{
    return SpriteShader("Hidden/Internal-Flare", "_FlareTexture", false, 1.0f, kBlendOne, kBlendOne);
}

ShaderText MakeClearShaderText()
{
    ShaderText text;
    text.name = "Hidden/Internal-Clear";
    ShaderSubShaderText subShader;
    const std::string program =
        Program(std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 color;\n") + kTransform +
                    "void main() {\n"
                    "    color = in_COLOR0;\n"
                    "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                    "}\n",
                "in vec4 color;\nout vec4 fragColor;\nvoid main() { fragColor = color; }\n");
    for (int flags = 0; flags < 8; ++flags)
    {
        ShaderPassText pass =
            OnePass(program, kCompareAlways, (flags & 2) != 0, kCullOff, kPositionChannel | kColorChannel);
        pass.state.rtBlend[0].colMask = SerializedShaderFloatValue((flags & 1) != 0 ? 15.0f : 0.0f);
        subShader.passes.push_back(pass);
    }
    text.subShaders.push_back(subShader);
    return text;
}

ShaderText MakeCustomRenderTextureShaderText(const char* name, const char* fragmentBody)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1, ""),
                       MakeShaderProperty("_SelfTexture2D", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    const std::string vertex = "uniform vec4 CustomRenderTextureCenters[16];\n"
                               "uniform vec4 CustomRenderTextureSizesAndRotations[16];\n"
                               "uniform float CustomRenderTextureUpdateSpace;\n"
                               "uniform vec4 _CustomRenderTextureInfo;\n"
                               "out vec2 localTexcoord;\n"
                               "out vec3 globalTexcoord;\n"
                               "void main() {\n"
                               "    int zone = gl_VertexID / 6;\n"
                               "    int corner = gl_VertexID % 6;\n"
                               "    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1),\n"
                               "                                    vec2(0, 0), vec2(1, 1), vec2(0, 1));\n"
                               "    vec2 local = corners[corner];\n"
                               "    vec4 centre = CustomRenderTextureCenters[zone];\n"
                               "    vec4 sizeAndRotation = CustomRenderTextureSizesAndRotations[zone];\n"
                               "    vec2 scale = CustomRenderTextureUpdateSpace > 0.5 ? _CustomRenderTextureInfo.xy "
                               ": vec2(1.0);\n"
                               "    float angle = radians(sizeAndRotation.w);\n"
                               "    vec2 offset = (local - 0.5) * sizeAndRotation.xy / scale;\n"
                               "    offset = vec2(offset.x * cos(angle) - offset.y * sin(angle),\n"
                               "                  offset.x * sin(angle) + offset.y * cos(angle));\n"
                               "    vec2 position = centre.xy / scale + offset;\n"
                               "    localTexcoord = local;\n"
                               "    globalTexcoord = vec3(position, centre.z);\n"
                               "    gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
                               "}\n";
    const std::string fragment = std::string("uniform vec4 _Color;\n"
                                             "uniform sampler2D _SelfTexture2D;\n"
                                             "in vec2 localTexcoord;\n"
                                             "in vec3 globalTexcoord;\n"
                                             "out vec4 fragColor;\n"
                                             "void main() {\n") +
                                 fragmentBody + "\n}\n";
    ShaderSubShaderText subShader;
    subShader.passes.push_back(OnePass(Program(vertex, fragment), kCompareAlways, false, kCullOff, 0));
    text.subShaders.push_back(subShader);
    return text;
}

namespace
{
// The lit vertex stage with the first texture coordinate (and, for detail
// objects, the vertex colour; for billboards the stand-up by the tangent).
std::string TexturedLitVertex(bool colour, bool billboard)
{
    std::string inputs = "in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n";
    if (colour)
        inputs += "in vec4 in_COLOR0;\n";
    if (billboard)
        inputs += "in vec4 in_TANGENT0;\nuniform vec4 _CameraRight;\nuniform vec4 _CameraUp;\n";
    const std::string local = billboard ? "vec4(in_POSITION0.xyz + _CameraRight.xyz * in_TANGENT0.x + "
                                          "_CameraUp.xyz * in_TANGENT0.y, 1.0)"
                                        : "vec4(in_POSITION0.xyz, 1.0)";
    return inputs + "out vec3 worldNormal;\nout vec3 worldPosition;\nout vec2 uv;\nout vec4 color;\n" + kTransform +
           "void main() {\n"
           "    worldNormal = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
           "    vec4 world = ObjectToWorld(" +
           local +
           ");\n"
           "    worldPosition = world.xyz;\n"
           "    uv = in_TEXCOORD0.xy;\n"
           "    color = " +
           (colour ? "in_COLOR0" : "vec4(1.0)") +
           ";\n"
           "    gl_Position = WorldToClip(world);\n"
           "}\n";
}

// The fragment stage's lighting of an albedo: ambient plus the main light,
// times its shadow in the shadowed variants.
std::string LightAlbedo(const char* shadows = nullptr)
{
    return std::string("uniform vec4 _WorldSpaceLightPos0;\n"
                       "uniform vec4 _LightColor0;\n"
                       "uniform vec4 glstate_lightmodel_ambient;\n"
                       "uniform vec4 _LightShadowData;\n"
                       "in vec3 worldNormal;\n"
                       "in vec3 worldPosition;\n"
                       "in vec2 uv;\n"
                       "in vec4 color;\n"
                       "out vec4 fragColor;\n") +
           ShadowAttenuationCode(shadows != nullptr ? shadows : "") +
           "vec3 Lit(vec3 albedo) {\n"
           "    float diffuse = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));\n"
           "    return albedo * (glstate_lightmodel_ambient.rgb + _LightColor0.rgb * diffuse * ShadowAttenuation());\n"
           "}\n";
}

// The splat passes: the layers blended by the alpha map's weights. Every
// point of the terrain lies within 0 to 1 of its texture coordinate, so the
// coordinate is held there: where the terrain is seen edge on, its
// triangles are slivers, and a pixel centre (multisampled) or a helper pixel
// of a 2 x 2 block lies far outside the sliver, and so does the coordinate
// extended there; anisotropic filtering at such coordinates keeps a
// software rasterizer's thread filtering for seconds a draw, or longer.
std::string SplatProgram(const char* shadows = nullptr)
{
    std::string fragment = "uniform sampler2D _Control;\n" + LightAlbedo(shadows);
    std::string blend = "    vec2 terrain = clamp(uv, 0.0, 1.0);\n"
                        "    vec4 weights = texture(_Control, terrain);\n    vec3 albedo = vec3(0.0);\n";
    for (int k = 0; k < 4; ++k)
    {
        const std::string splat = "_Splat" + std::to_string(k);
        fragment += "uniform sampler2D " + splat + ";\nuniform vec4 " + splat + "_ST;\n";
        blend += "    albedo += weights[" + std::to_string(k) + "] * texture(" + splat + ", terrain * " + splat +
                 "_ST.xy + " + splat + "_ST.zw).rgb;\n";
    }
    return Program(TexturedLitVertex(false, false),
                   fragment + "void main() {\n" + blend + "    fragColor = vec4(Lit(albedo), 1.0);\n}\n");
}

// The splat passes' properties: the weights, four layers and their normal maps.
std::vector<SerializedProperty> SplatProperties()
{
    std::vector<SerializedProperty> properties = {
        MakeShaderProperty("_Control", kSerializedPropTexture, 0, 0, 0, 0, "black")};
    for (const char* stem : {"_Splat", "_Normal"})
        for (int k = 0; k < 4; ++k)
            properties.push_back(MakeShaderProperty((stem + std::to_string(k)).c_str(), kSerializedPropTexture, 0, 0, 0,
                                                    0, stem == std::string("_Splat") ? "white" : "bump"));
    properties.push_back(MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white"));
    properties.push_back(MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1));
    return properties;
}

// One lit pass reading the position, the normal and the first texture coordinate.
ShaderPassText TexturedLitPass(const std::string& program, bool colour, bool billboard, float culling)
{
    const uint32_t channels =
        kPositionChannel | (1u << 1) | kTexCoord0Channel | (colour ? kColorChannel : 0u) | (billboard ? (1u << 7) : 0u);
    ShaderPassText pass = OnePass(program, kCompareLessEqual, true, culling, channels);
    pass.state.m_Tags.Add("LightMode", "ForwardBase");
    pass.stages[kShaderStageVertex].front().channels = {{0, 0}, {1, 1}};
    return pass;
}

ShaderText OneSubShader(const char* name, std::vector<SerializedProperty> properties, ShaderPassText pass)
{
    ShaderText text;
    text.name = name;
    text.properties = std::move(properties);
    ShaderSubShaderText subShader;
    subShader.tags = {{"RenderType", "Opaque"}};
    subShader.passes.push_back(std::move(pass));
    text.subShaders.push_back(std::move(subShader));
    return text;
}
} // namespace

ShaderText MakeTerrainSplatShaderText(const char* name, const char* addPass, const char* baseMap)
{
    ShaderText text = OneSubShader(name, SplatProperties(), TexturedLitPass(SplatProgram(), false, false, kCullBack));
    AddShadowVariants(text.subShaders[0].passes[0], &SplatProgram);
    AddFogVariants(text.subShaders[0].passes[0]);
    AddShadowCaster(text);
    text.dependencies = {{"AddPassShader", addPass}, {"BaseMapShader", baseMap}};
    return text;
}

ShaderText MakeTerrainAddPassShaderText(const char* name)
{
    ShaderPassText pass = TexturedLitPass(SplatProgram(), false, false, kCullBack);
    AddShadowVariants(pass, &SplatProgram);
    pass.state.zWrite = SerializedShaderFloatValue(0.0f);
    pass.state.rtBlend[0].srcBlend = pass.state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOne);
    pass.state.rtBlend[0].srcBlendAlpha = pass.state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(kBlendOne);
    AddFogVariants(pass, true);
    return OneSubShader(name, SplatProperties(), pass);
}

ShaderText MakeDiffuseShaderText(const char* name)
{
    const auto program = [](const char* shadows)
    {
        return Program(
            TexturedLitVertex(false, false),
            "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_ST;\nuniform vec4 _Color;\n" + LightAlbedo(shadows) +
                "void main() {\n"
                "    vec3 albedo = texture(_MainTex, uv * _MainTex_ST.xy + _MainTex_ST.zw).rgb * _Color.rgb;\n"
                "    fragColor = vec4(Lit(albedo), _Color.a);\n"
                "}\n");
    };
    ShaderText text = OneSubShader(name,
                                   {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1),
                                    MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                                   TexturedLitPass(program(nullptr), false, false, kCullBack));
    AddShadowVariants(text.subShaders[0].passes[0], program);
    AddFogVariants(text.subShaders[0].passes[0]);
    AddShadowCaster(text);
    // The terrain's base map gives realtime GI its albedo through this.
    text.subShaders[0].passes.push_back(MetaPass(true));
    return text;
}

ShaderText MakeUnlitTextureShaderText(const char* name)
{
    const std::string program =
        Program(TexturedLitVertex(false, false),
                "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_ST;\nuniform vec4 _Color;\n"
                "in vec3 worldNormal;\nin vec3 worldPosition;\nin vec2 uv;\nin vec4 color;\nout vec4 fragColor;\n"
                "void main() { fragColor = texture(_MainTex, uv * _MainTex_ST.xy + _MainTex_ST.zw) * _Color; }\n");
    ShaderPassText pass =
        OnePass(program, kCompareLessEqual, true, kCullBack, kPositionChannel | (1u << 1) | kTexCoord0Channel);
    pass.stages[kShaderStageVertex].front().channels = {{0, 0}, {1, 1}};
    ShaderText text = OneSubShader(name,
                                   {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1),
                                    MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                                   pass);
    AddShadowCaster(text);
    return text;
}

ShaderText MakeImageEffectShaderText(const char* name)
{
    const std::string program =
        Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kTransform +
                    "uniform vec4 _MainTex_ST;\n"
                    "void main() {\n"
                    "    uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                    "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                    "}\n",
                "uniform sampler2D _MainTex;\n"
                "uniform vec4 _Color;\n"
                "in vec2 uv;\n"
                "out vec4 fragColor;\n"
                "void main() { fragColor = texture(_MainTex, uv) * _Color; }\n");
    return OneSubShader(name,
                        {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1),
                         MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                        OnePass(program, kCompareAlways, false, kCullOff, kPositionChannel | kTexCoord0Channel));
}

ShaderText MakeDetailShaderText(const char* name, bool billboard)
{
    const std::string program =
        Program(TexturedLitVertex(true, billboard),
                std::string("uniform sampler2D _MainTex;\nuniform float _Cutoff;\n") + LightAlbedo() +
                    "void main() {\n"
                    "    vec4 albedo = texture(_MainTex, uv) * color;\n"
                    "    if (albedo.a < _Cutoff) discard;\n"
                    "    fragColor = vec4(Lit(albedo.rgb), 1.0);\n"
                    "}\n");
    ShaderPassText pass = TexturedLitPass(program, true, billboard, kCullOff);
    AddFogVariants(pass);
    return OneSubShader(name,
                        {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white"),
                         MakeShaderProperty("_Cutoff", kSerializedPropFloat, 0.5f)},
                        pass);
}

ShaderText MakeUIDefaultShaderText(const char* name)
{
    const std::string program =
        Program(ColorTexturedVertex(), "uniform sampler2D _MainTex;\nuniform vec4 _Color;\n"
                                       "uniform vec4 _TextureSampleAdd;\n"
                                       "in vec2 uv;\nin vec4 color;\n"
                                       "out vec4 fragColor;\n"
                                       "void main() {\n"
                                       "    fragColor = color * (texture(_MainTex, uv) + _TextureSampleAdd) * _Color;\n"
                                       "}\n");
    ShaderText shader = SpriteShaderOf(name, "_MainTex", program, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    shader.properties.push_back(MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1));
    // Camera and world-space canvases draw with the scene's transparent
    // objects, after its opaque ones, tested against their depth.
    shader.subShaders[0].tags = kTransparentTags;
    shader.subShaders[0].passes[0].state.zTest.name.Init("sorvi_GUIZTestMode");
    return shader;
}

ShaderText MakeGUIShaderText(GUIShaderKind kind)
{
    static const char* const kNames[3] = {"Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
                                          "Hidden/Internal-GUITextureClipText"};
    const bool text = kind == GUIShaderKind::kClipText;
    ShaderText shader = SpriteShaderOf(kNames[int(kind)], "_MainTex", GUIProgram(kind != GUIShaderKind::kBlit, text),
                                       kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    if (text)
        shader.properties.push_back(MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1));
    return shader;
}

ShaderText MakeBillboardTreeShaderText(const char* name)
{
    // Each corner: the tree's position, moved along the billboard camera's
    // right by the second coordinates' x and up by their y; the atlas column
    // from the first coordinates, the cell's bottom or top from their sign.
    const std::string program =
        Program(std::string("in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
                            "uniform vec4 _TreeBillboardCameraRight;\n"
                            "out vec2 uv;\nout vec4 color;\n") +
                    kTransform +
                    "void main() {\n"
                    "    vec3 world = in_POSITION0.xyz + _TreeBillboardCameraRight.xyz * in_TEXCOORD1.x +\n"
                    "                 vec3(0.0, in_TEXCOORD1.y, 0.0);\n"
                    "    uv = vec2(in_TEXCOORD0.x, in_TEXCOORD0.y > 0.0 ? 1.0 : 0.0);\n"
                    "    color = in_COLOR0;\n"
                    "    gl_Position = WorldToClip(vec4(world, 1.0));\n"
                    "}\n",
                "uniform sampler2D _MainTex;\n"
                "in vec2 uv;\nin vec4 color;\n"
                "out vec4 fragColor;\n"
                "void main() {\n"
                "    vec4 texel = texture(_MainTex, uv);\n"
                "    if (texel.a < 0.3) discard;\n"
                "    fragColor = vec4(texel.rgb * color.rgb, 1.0);\n"
                "}\n");
    ShaderPassText pass = OnePass(program, kCompareLessEqual, true, kCullOff,
                                  kPositionChannel | kColorChannel | kTexCoord0Channel | (1u << 4));
    AddFogVariants(pass);
    return OneSubShader(name, {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")}, pass);
}

namespace
{
// The video decode passes: the blit quad's vertices, the luma picture's
// coordinate flipped vertically when "_FlipParam" is above 0.5, and the
// CPU converter's integer coefficients on 0..255 values. The chroma
// picture's width comes from its texel size, which every program model has.
const char kVideoDecodeCommon[] =
    "uniform sampler2D _MainTex;\n"
    "uniform sampler2D _SecondTex;\n"
    "uniform sampler2D _ThirdTex;\n"
    "uniform float _FlipParam;\n"
    "uniform float _AlphaParam;\n"
    "uniform vec4 _SecondTex_TexelSize;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "vec2 Source() { return vec2(uv.x, _FlipParam > 0.5 ? 1.0 - uv.y : uv.y); }\n"
    "float Byte(float v) { return floor(v * 255.0 + 0.5); }\n"
    "vec3 YCbCrToRGB(float y, float cb, float cr) {\n"
    "    float ys = 74.0 * Byte(y) - 1184.0;\n"
    "    float b = Byte(cb), r = Byte(cr);\n"
    "    vec3 rgb = vec3(ys + 102.0 * r - 13056.0, ys - 52.0 * r - 25.0 * b + 9856.0, ys + 127.0 * b - 16256.0);\n"
    "    return clamp(floor(rgb / 64.0), 0.0, 255.0) / 255.0;\n"
    "}\n"
    "vec2 SemiPlanarChroma(vec2 p) {\n"
    "    float w = _SecondTex_TexelSize.z;\n"
    "    float x = floor(p.x * w * 0.5) * 2.0;\n"
    "    return vec2(texture(_SecondTex, vec2((x + 0.5) / w, p.y)).a, texture(_SecondTex, vec2((x + 1.5) / w, "
    "p.y)).a);\n"
    "}\n";

struct VideoDecodePass
{
    const char* name;
    const char* body;
    bool blended;
};

// The colour of the left half and the alpha of the right half of a luma
// picture twice as wide, in full range ("Full") or studio range.
const VideoDecodePass kVideoDecodePasses[] = {
    {"CondFlip_YCbCr_TO_RGB1",
     "vec2 p = Source();\n"
     "fragColor = vec4(YCbCrToRGB(texture(_MainTex, p).a, texture(_SecondTex, p).a, texture(_ThirdTex, p).a), 1.0);\n",
     false},
    {"CondFlip_YCbCrA_TO_RGBAFull",
     "vec2 p = Source();\nvec2 c = vec2(p.x * 0.5, p.y);\n"
     "fragColor = vec4(YCbCrToRGB(texture(_MainTex, c).a, texture(_SecondTex, p).a, texture(_ThirdTex, p).a),\n"
     "                 texture(_MainTex, vec2(0.5 + p.x * 0.5, p.y)).a);\n",
     false},
    {"CondFlip_YCbCrA_TO_RGBA",
     "vec2 p = Source();\nvec2 c = vec2(p.x * 0.5, p.y);\n"
     "float a = clamp((Byte(texture(_MainTex, vec2(0.5 + p.x * 0.5, p.y)).a) - 16.0) / 219.0, 0.0, 1.0);\n"
     "fragColor = vec4(YCbCrToRGB(texture(_MainTex, c).a, texture(_SecondTex, p).a, texture(_ThirdTex, p).a), a);\n",
     false},
    {"Composite_RGBA_TO_RGBA", "vec4 c = texture(_MainTex, uv);\nfragColor = vec4(c.rgb, c.a * _AlphaParam);\n", true},
    {"Flip_RGBA_To_RGBA", "fragColor = texture(_MainTex, vec2(uv.x, 1.0 - uv.y));\n", false},
    {"Flip_RGBASplit_To_RGBA",
     "vec2 p = vec2(uv.x * 0.5, 1.0 - uv.y);\n"
     "fragColor = vec4(texture(_MainTex, p).rgb, texture(_MainTex, vec2(0.5 + p.x, p.y)).r);\n",
     false},
    {"Flip_SemiPlanarYCbCr_To_RGB1",
     "vec2 p = vec2(uv.x, 1.0 - uv.y);\nvec2 c = SemiPlanarChroma(p);\n"
     "fragColor = vec4(YCbCrToRGB(texture(_MainTex, p).a, c.x, c.y), 1.0);\n",
     false},
    {"Flip_SemiPlanarYCbCrA_To_RGBA",
     "vec2 p = vec2(uv.x, 1.0 - uv.y);\nvec2 c = SemiPlanarChroma(p);\n"
     "fragColor = vec4(YCbCrToRGB(texture(_MainTex, vec2(p.x * 0.5, p.y)).a, c.x, c.y),\n"
     "                 texture(_MainTex, vec2(0.5 + p.x * 0.5, p.y)).a);\n",
     false},
};
} // namespace

ShaderText MakeVideoDecodeShaderText()
{
    ShaderText text;
    text.name = "Hidden/VideoDecode";
    for (const char* texture : {"_MainTex", "_SecondTex", "_ThirdTex"})
        text.properties.push_back(MakeShaderProperty(texture, kSerializedPropTexture, 0, 0, 0, 0, "white"));
    ShaderSubShaderText subShader;
    for (const VideoDecodePass& decode : kVideoDecodePasses)
    {
        const std::string program =
            Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kTransform +
                        "void main() {\n"
                        "    uv = in_TEXCOORD0.xy;\n"
                        "    gl_Position = WorldToClip(vec4(in_POSITION0.xyz, 1.0));\n"
                        "}\n",
                    std::string(kVideoDecodeCommon) + "void main() {\n" + decode.body + "}\n");
        ShaderPassText pass = OnePass(program, kCompareAlways, false, kCullOff, kPositionChannel | kTexCoord0Channel);
        pass.state.m_Name = decode.name;
        if (decode.blended)
        {
            pass.state.rtBlend[0].srcBlend = SerializedShaderFloatValue(kBlendSrcAlpha);
            pass.state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
        }
        subShader.passes.push_back(pass);
    }
    text.subShaders.push_back(subShader);
    return text;
}

namespace
{
// The debug view's texture pass: "_MainTex" at the quad's coordinate, RGBM
// decoded by the range in "_Decode_HDR".x when that is positive, made linear
// when "_ConvertToLinearSpace" is set.
std::string GIDebugTextureProgram()
{
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kTransform +
                       "void main() {\n"
                       "    uv = in_TEXCOORD0.xy;\n"
                       "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                       "}\n",
                   "uniform sampler2D _MainTex;\nuniform vec4 _Decode_HDR;\nuniform float _ConvertToLinearSpace;\n"
                   "in vec2 uv;\nout vec4 fragColor;\n"
                   "void main() {\n"
                   "    vec4 c = texture(_MainTex, uv);\n"
                   "    vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;\n"
                   "    if (_ConvertToLinearSpace > 0.0)\n"
                   "        rgb = pow(max(rgb, vec3(0.0)), vec3(2.2));\n"
                   "    fragColor = vec4(rgb, 1.0);\n"
                   "}\n");
}

// The debug view's UV layout: the mesh laid out in its static (second set,
// "_StaticUV1" set) or realtime (third set) lightmap space, in "_Color".
std::string GIDebugUVLayoutProgram()
{
    return Program(std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD1;\nin vec4 in_TEXCOORD2;\n"
                               "uniform float _StaticUV1;\nuniform vec4 sorvi_LightmapST;\n"
                               "uniform vec4 sorvi_DynamicLightmapST;\n") +
                       kTransform +
                       "void main() {\n"
                       "    vec2 uv = _StaticUV1 > 0.0\n"
                       "        ? in_TEXCOORD1.xy * sorvi_LightmapST.xy + sorvi_LightmapST.zw\n"
                       "        : in_TEXCOORD2.xy * sorvi_DynamicLightmapST.xy + sorvi_DynamicLightmapST.zw;\n"
                       "    gl_Position = WorldToClip(ObjectToWorld(vec4(uv, 0.0, 1.0)));\n"
                       "}\n",
                   "uniform vec4 _Color;\nout vec4 fragColor;\nvoid main() { fragColor = _Color; }\n");
}
} // namespace

ShaderText MakeGIDebugShaderText(bool uvLayout)
{
    ShaderText text;
    text.name = uvLayout ? "Hidden/GIDebug/UV1sAsPositions" : "Hidden/GIDebug/TextureUV";
    if (uvLayout)
        text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1)};
    else
        text.properties = {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    ShaderSubShaderText subShader;
    ShaderPassText pass = OnePass(uvLayout ? GIDebugUVLayoutProgram() : GIDebugTextureProgram(), kCompareAlways, false,
                                  kCullOff, uvLayout ? 0u : kPositionChannel | kTexCoord0Channel);
    if (uvLayout)
        pass.stages[kShaderStageVertex].front().channels = {{0, 0}, {4, 4}, {5, 5}};
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}
