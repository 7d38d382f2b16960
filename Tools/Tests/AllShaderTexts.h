/*
 * Builds the list of shader texts by calling the makers of the two included headers one after
 * another, so a test can run one check over the whole set. The list is kept by hand: a new maker,
 * or a new GUIShaderKind, is covered only once it has an entry here. The function is inline so
 * that several sources of one program can include it.
 */
#pragma once

#include <vector>

#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/SampleShaders.h"

// Every shader the composer writes, each variant of each pass.
inline std::vector<ShaderText> AllShaders()
{
    // The texts stand as their makers return them, with no WithVulkanPrograms step; the cube copy,
    // for one, comes with OpenGL programs alone, so a check on other devices must add their
    // programs first. One maker may give several entries: MakeGUIShaderText fills indices 13 to
    // 15, one per kind.
    std::vector<ShaderText> all = {MakeUnlitColorShaderText("Unlit"),
                                   MakeReflectiveShaderText("Reflective"),
                                   MakeVertexColorShaderText("VertexColor"),
                                   MakeParticleShaderText("Particle"),
                                   MakeLayeredParticleShaderText("Layered"),
                                   MakeBillboardShaderText("Billboard"),
                                   MakeUnlitTextureShaderText("Texture"),
                                   MakeLitColorShaderText("Lit"),
                                   MakeSkyShaderText("Sky"),
                                   MakeErrorShaderText(),
                                   MakeBlitCopyShaderText(),
                                   MakeVideoDecodeShaderText(),
                                   MakeGUITextureShaderText(),
                                   MakeGUIShaderText(GUIShaderKind::kBlit),
                                   MakeGUIShaderText(GUIShaderKind::kClip),
                                   MakeGUIShaderText(GUIShaderKind::kClipText),
                                   MakeUIDefaultShaderText("UI/Default"),
                                   MakeFontShaderText(),
                                   MakeSpriteShaderText(),
                                   MakeHaloShaderText(),
                                   MakeScreenSpaceShadowsShaderText(),
                                   MakeLensFlareShaderText(),
                                   MakeClearShaderText(),
                                   MakeBillboardTreeShaderText("Tree"),
                                   MakeTreeBillboardShaderText("Pine Billboard"),
                                   MakeCombineDepthNormalsShaderText(),
                                   MakeCubeBlendShaderText(),
                                   MakeCubeBlurShaderText(),
                                   MakeCubeCopyShaderText(),
                                   MakeDeferredReflectionsShaderText(),
                                   MakeDeferredShadingShaderText(),
                                   MakeDiffuseShaderText("Diffuse"),
                                   MakeMotionVectorsShaderText(),
                                   MakePrePassLightingShaderText(),
                                   MakeStencilWriteShaderText(),
                                   MakeTerrainAddPassShaderText("TerrainAdd")};
    // Each call builds a new list, so a caller may change its texts without touching another's,
    // but should keep the result rather than call again in a loop.
    return all;
}
