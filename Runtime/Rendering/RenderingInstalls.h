#pragma once

// What the rendering area's registration installs, level by level; each
// function lives with its topic.

// kCore: the rendering classes for the core registration sequence (with the
// low-resolution blit texture and the occlusion-culling module), and the
// script-binding tables.
void ProvideRenderingClasses();
void ProvideShaderKeywordBindings();
void ProvideShaderPropertyBindings();
void ProvideShaderVariantCollectionBindings();
void ProvideTextureBindings();
void ProvideLegacyEffectsBindings();
// The scriptable render loop's culls, queries and loop values.
void ProvideScriptableRenderLoopBindings();
// The GL and Graphics calls of the clear, matrix, procedural and render-target helpers.
void ProvideGraphicsScriptBindings();
void ProvideReflectionProbeBindings();
// The LODGroup class: fields, levels, forcing and the cross-fade duration.
void ProvideLODGroupBindings();
// The BillboardAsset and BillboardRenderer classes.
void ProvideBillboardBindings();
// The Light class: fields, checked setters, lights by type and layer.
void ProvideLightBindings();
// The LineRenderer and TrailRenderer classes.
void ProvideLineBindings();
// The Renderer class and the mesh renderer's additional vertex streams.
void ProvideRendererBindings();
// The SkinnedMeshRenderer and MeshFilter classes.
void ProvideSkinnedMeshBindings();
// The ComputeBuffer class, random-write targets and the indirect procedural draw.
void ProvideComputeBufferBindings();
// The Projector, Skybox and SortingGroup classes.
void ProvideRendererFamilyBindings();
// The render, quality, graphics and lightmap settings, and the spherical-harmonics value.
void ProvideSettingsBindings();
// The immediate-mode GL calls, the Graphics blits, copies and draws, and the render buffer actions.
void ProvideImmediateGraphicsBindings();
// The Camera class, but for the command buffers it attaches.
void ProvideCameraBindings();
// The CommandBuffer class, the cameras' and lights' command-buffer events and Graphics.ExecuteCommandBuffer.
void ProvideCommandBufferBindings();
// The RenderTexture class.
void ProvideRenderTextureBindings();
// The Mesh class and the combine-instance and static-batching helpers.
void ProvideMeshBindings();
// The LightProbes, LightProbeGroup and LightProbeProxyVolume classes.
void ProvideProbeBindings();
// The OcclusionArea and OcclusionPortal classes.
void ProvideOcclusionBindings();
// The ComputeShader class.
void ProvideComputeShaderBindings();
// The SpriteRenderer class and Sprites.DataUtility.
void ProvideSpriteRendererBindings();
// The Sprite class.
void ProvideSpriteBindings();
// The CullingGroup class.
void ProvideCullingGroupBindings();

// kServices: what the rendering code fills in for the areas below it.
void InstallGfxImageServices();
void InstallVertexDeclarationSource();
void InstallDynamicGeometryHooks();
// The graphics device's module steps: the frame of dynamic geometry, the skybox's buffers.
void InstallGfxDeviceModule();
void InstallRenderingShellServices();
// What the renderers and lights read of the cameras.
void InstallCameraAccess();
// How the shaders' grab passes copy the current target into render textures.
void InstallGrabPass();
// The cameras' blits that command buffers' Blit commands draw with.
void InstallCommandBufferBlits();
// The cameras' halo and flare lists the lights keep their entries in.
void InstallLightEffects();
// The reflection probes' capture camera and cubemap filtering.
void InstallReflectionProbeCapture();
// The built-in loops a camera makes its loop state with and renders through,
// with the scriptable pipeline's hand-off (the frame's camera loop, at the top).
void InstallCameraLoops();
// What the render-node queue reads of projectors, light probes and proxy volumes.
void InstallSceneLighting();
// What the renderer set reads of the renderers and the baked occlusion data.
void InstallRendererSetServices();
// What the renderers and lights read of the graphics settings.
void InstallGraphicsSettingsAccess();
// How mesh filters hand their mesh to the mesh renderer beside them.
void InstallMeshRendererLink();
// Texture ids, sizes and images for the cursor manager.
void InstallCursorTextureServices();
// The GUI texture drawing of the software cursor.
void InstallSoftwareCursorDrawing();
// The occlusion runtime the occlusion module's backend runs over.
void InstallOcclusionRuntime();
// The camera fields the VR layer drives.
void InstallVRCameraAccess();
// The VR splash's camera, quad and first-scene load.
void InstallVRSplashScene();
// Scripts' "OnRenderImage" as their cameras' image effects.
void InstallScriptImageFilters();

// kScene: the built-in render loops' passes the camera render runs.
void InstallRenderLoopPasses();
