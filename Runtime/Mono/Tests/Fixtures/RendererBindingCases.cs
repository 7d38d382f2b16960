// Case tables of the renderer-family component bindings (see BindingCases.cs).
using System;
using System.Collections.Generic;
using SorviEngine;
using Object = SorviEngine.Object;

namespace GameCode
{
    public static class LODGroupBindingCases
    {
        static LODGroup NewGroup(out GameObject owner)
        {
            owner = new GameObject("Levels");
            return owner.AddComponent<LODGroup>();
        }
        static LOD[] Levels(params float[] heights)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], new Renderer[0]);
            return lods;
        }
        static string Logged(string result, string text)
        {
            return result == "" ? "log:" + text : result;
        }
        public static string MoreThanEightLevelsKeepTheFirstEight()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            group.SetLODs(Levels(0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f));
            LOD[] kept = group.GetLODs();
            string result = Check.All(Check.Equal(8, group.lodCount, "count"), Check.Equal(8, kept.Length, "levels"),
                                      Check.Near(0.2f, kept[7].screenRelativeTransitionHeight, "last height"));
            Object.DestroyImmediate(owner);
            return Logged(result, "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping");
        }
        public static string EqualHeightsKeepThePreviousLevels()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            group.SetLODs(Levels(0.5f, 0.25f));
            group.SetLODs(Levels(0.6f, 0.6f));
            LOD[] kept = group.GetLODs();
            string result = Check.All(Check.Equal(2, kept.Length, "levels"),
                                      Check.Near(0.25f, kept[1].screenRelativeTransitionHeight, "second height"));
            Object.DestroyImmediate(owner);
            return Logged(result, "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level.");
        }
        public static string LevelsAreClampedAndKeepTheirRenderers()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            GameObject drawn = new GameObject("Drawn");
            MeshRenderer renderer = drawn.AddComponent<MeshRenderer>();
            GameObject gone = new GameObject("Gone");
            MeshRenderer goneRenderer = gone.AddComponent<MeshRenderer>();
            Object.DestroyImmediate(gone);
            LOD level = new LOD(1.5f, new Renderer[] { renderer, null, goneRenderer });
            level.fadeTransitionWidth = -1.0f;
            group.SetLODs(new LOD[] { level, new LOD(0.2f, null) });
            LOD[] kept = group.GetLODs();
            string result = Check.All(Check.Equal(2, kept.Length, "levels"),
                                      Check.Equal(1.0f, kept[0].screenRelativeTransitionHeight, "clamped height"),
                                      Check.Equal(0.0f, kept[0].fadeTransitionWidth, "clamped width"),
                                      Check.Equal(3, kept[0].renderers.Length, "renderers"),
                                      Check.Equal(true, kept[0].renderers[0] == renderer, "renderer"),
                                      Check.Equal(true, (object)kept[0].renderers[1] == null, "null entry"),
                                      Check.Equal(true, (object)kept[0].renderers[2] == null, "destroyed entry"),
                                      Check.Equal(0, kept[1].renderers.Length, "no renderers"));
            Object.DestroyImmediate(drawn);
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string BoundsWithoutRenderersAreTheUnitAtTheOrigin()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            group.localReferencePoint = new Vector3(1, 2, 3);
            group.size = 5;
            string stored = Check.All(Check.Equal(2f, group.localReferencePoint.y, "point"), Check.Equal(5f, group.size, "size"));
            group.RecalculateBounds();
            string result = Check.All(stored, Check.Equal(0f, group.localReferencePoint.x + group.localReferencePoint.y + group.localReferencePoint.z, "origin"),
                                      Check.Equal(1f, group.size, "unit size"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string FieldsAreStored()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            group.fadeMode = LODFadeMode.CrossFade;
            group.animateCrossFading = true;
            group.enabled = false;
            string result = Check.All(Check.Equal(LODFadeMode.CrossFade, group.fadeMode, "fade mode"),
                                      Check.Equal(true, group.animateCrossFading, "animate"), Check.Equal(false, group.enabled, "enabled"));
            Object.DestroyImmediate(owner);
            return Check.All(result, Check.RaisesDestroyed(() => { int n = group.lodCount; }, "LODGroup"));
        }
        public static string ForcingTheLevelCountWarns()
        {
            GameObject owner;
            LODGroup group = NewGroup(out owner);
            group.ForceLOD(-1);
            group.ForceLOD(group.lodCount);
            Object.DestroyImmediate(owner);
            return "log:SetLODs: Attempting to force a LOD outside the number available LODs";
        }
        public static string CrossFadeDurationMustBePositive()
        {
            float old = LODGroup.crossFadeAnimationDuration;
            LODGroup.crossFadeAnimationDuration = 2.0f;
            float stored = LODGroup.crossFadeAnimationDuration;
            LODGroup.crossFadeAnimationDuration = old;
            return Check.All(Check.Equal(2.0f, stored, "duration"),
                             Check.Raises(() => LODGroup.crossFadeAnimationDuration = 0, "ArgumentException", "Duration must be positive."),
                             Check.Raises(() => LODGroup.crossFadeAnimationDuration = -1, "ArgumentException", "Duration must be positive."),
                             Check.Equal(old, LODGroup.crossFadeAnimationDuration, "kept"));
        }
    }

    public static class BillboardBindingCases
    {
        static Vector4 V4(float x, float y, float z, float w)
        {
            Vector4 v; v.x = x; v.y = y; v.z = z; v.w = w;
            return v;
        }
        static Vector2 V2(float x, float y)
        {
            Vector2 v; v.x = x; v.y = y;
            return v;
        }
        static string RaisesNull(Action action, string parameter)
        {
            try
            {
                action();
            }
            catch (ArgumentNullException e)
            {
                return Check.Equal(parameter, e.ParamName, "parameter");
            }
            return "raised nothing for " + parameter;
        }
        public static string DimensionsAndArraysAreStored()
        {
            BillboardAsset asset = new BillboardAsset();
            asset.width = 2;
            asset.height = 3;
            asset.bottom = -1;
            asset.SetImageTexCoords(new Vector4[] { V4(0, 0, 0.5f, 0.5f), V4(0.5f, 0, 0.5f, -0.5f) });
            asset.SetVertices(new Vector2[] { V2(0, 0), V2(1, 0), V2(1, 1) });
            asset.SetIndices(new ushort[] { 0, 1, 2 });
            Vector2[] vertices = asset.GetVertices();
            string result = Check.All(Check.Equal(2f, asset.width, "width"), Check.Equal(3f, asset.height, "height"),
                                      Check.Equal(-1f, asset.bottom, "bottom"), Check.Equal(2, asset.imageCount, "images"),
                                      Check.Equal(3, asset.vertexCount, "vertices"), Check.Equal(3, asset.indexCount, "indices"),
                                      Check.Equal(1f, vertices[2].y, "vertex"), Check.Equal(-0.5f, asset.GetImageTexCoords()[1].w, "rotated view"),
                                      Check.Equal((ushort)2, asset.GetIndices()[2], "index"));
            Object.DestroyImmediate(asset);
            return result;
        }
        public static string ListsAreFilledAndReadUpToTheirSize()
        {
            BillboardAsset asset = new BillboardAsset();
            List<ushort> indices = new List<ushort>(16);
            indices.Add(4); indices.Add(5); indices.Add(6);
            asset.SetIndices(indices);
            List<Vector2> vertices = new List<Vector2>();
            vertices.Add(V2(7, 8));
            asset.SetVertices(vertices);
            List<ushort> read = new List<ushort>();
            read.Add(9); read.Add(9); read.Add(9); read.Add(9); read.Add(9);
            asset.GetIndices(read);
            List<Vector2> readVertices = new List<Vector2>();
            asset.GetVertices(readVertices);
            string result = Check.All(Check.Equal(3, asset.indexCount, "indices"), Check.Equal(3, read.Count, "read count"),
                                      Check.Equal((ushort)6, read[2], "read index"), Check.Equal(1, readVertices.Count, "read vertices"),
                                      Check.Equal(8f, readVertices[0].y, "read vertex"));
            Object.DestroyImmediate(asset);
            return result;
        }
        public static string NullArraysAndListsAreRefused()
        {
            BillboardAsset asset = new BillboardAsset();
            string result = Check.All(RaisesNull(() => asset.SetImageTexCoords((Vector4[])null), "imageTexCoords"),
                                      RaisesNull(() => asset.SetVertices((Vector2[])null), "vertices"),
                                      RaisesNull(() => asset.SetIndices((ushort[])null), "indices"),
                                      RaisesNull(() => asset.SetImageTexCoords((List<Vector4>)null), "imageTexCoords"),
                                      RaisesNull(() => asset.SetVertices((List<Vector2>)null), "vertices"),
                                      RaisesNull(() => asset.SetIndices((List<ushort>)null), "indices"));
            Object.DestroyImmediate(asset);
            return result;
        }
        public static string MaterialPropertiesNeedABlock()
        {
            BillboardAsset asset = new BillboardAsset();
            asset.width = 2;
            asset.height = 4;
            asset.SetImageTexCoords(new Vector4[] { V4(0, 0, 1, 1) });
            GameObject eye = new GameObject("Eye");
            SorviEngine.Camera camera = eye.AddComponent<SorviEngine.Camera>();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            asset.MakeMaterialProperties(block, camera);
            Vector4 size = block.GetVector(Shader.PropertyToID("sorvi_BillboardSize"));
            string result = Check.All(Check.Equal(4f, size.y, "size"),
                                      Check.Raises(() => asset.MakeMaterialProperties(null, camera), "NullReferenceException", "GetRef"));
            Object.DestroyImmediate(eye);
            Object.DestroyImmediate(asset);
            return result;
        }
        public static string RendererKeepsItsAsset()
        {
            BillboardAsset asset = new BillboardAsset();
            GameObject owner = new GameObject("Tree");
            BillboardRenderer renderer = owner.AddComponent<BillboardRenderer>();
            string empty = Check.Equal(true, renderer.billboard == null, "no asset");
            renderer.billboard = asset;
            string result = Check.All(empty, Check.Equal(true, renderer.billboard == asset, "asset"));
            renderer.billboard = null;
            result = Check.All(result, Check.Equal(true, renderer.billboard == null, "cleared"));
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(asset);
            return result;
        }
    }

    public static class LightBindingCases
    {
        static Light NewLight(out GameObject owner)
        {
            owner = new GameObject("Lamp");
            return owner.AddComponent<Light>();
        }
        public static string ShadowStrengthIsClampedWithAWarning()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            light.shadowStrength = 1.5f;
            string result = Check.Equal(1f, light.shadowStrength, "clamped");
            Object.DestroyImmediate(owner);
            return result == "" ? "log:Shadow strength 1.500000 was clamped to 0..1 range." : result;
        }
        public static string EnumeratedValuesAreChecked()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            light.shadowStrength = 0.5f;
            light.shadowResolution = SorviEngine.Rendering.LightShadowResolution.FromQualitySettings;
            light.shadows = LightShadows.Soft;
            light.renderMode = LightRenderMode.ForceVertex;
            string result = Check.All(Check.Equal(0.5f, light.shadowStrength, "strength"),
                                      Check.Equal(SorviEngine.Rendering.LightShadowResolution.FromQualitySettings, light.shadowResolution, "resolution"),
                                      Check.Equal(LightShadows.Soft, light.shadows, "shadows"),
                                      Check.Equal(LightRenderMode.ForceVertex, light.renderMode, "render mode"),
                                      Check.Raises(() => light.shadowResolution = (SorviEngine.Rendering.LightShadowResolution)4, "ArgumentException", "Invalid value for shadowResolution"),
                                      Check.Raises(() => light.shadows = (LightShadows)3, "ArgumentException", "Invalid value for shadows"),
                                      Check.Raises(() => light.shadows = (LightShadows)(-1), "ArgumentException", "Invalid value for shadows"),
                                      Check.Raises(() => light.renderMode = (LightRenderMode)3, "ArgumentException", "Invalid value for renderMode"),
                                      Check.Equal(LightShadows.Soft, light.shadows, "kept"));
            Object.DestroyImmediate(owner);
            // The value checks come before the light's own null check.
            return Check.All(result, Check.Raises(() => light.shadows = (LightShadows)7, "ArgumentException", "Invalid value for shadows"),
                             Check.RaisesDestroyed(() => light.shadows = LightShadows.Hard, "Light"));
        }
        public static string SettersClampWhereTheLightDoes()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            light.spotAngle = 200;
            light.range = -5;
            light.intensity = -2;
            float nanRange = 0;
            string result = Check.All(Check.Equal(179f, light.spotAngle, "spot angle"), Check.Equal(0f, light.range, "range"),
                                      Check.Equal(0f, light.intensity, "intensity"));
            light.range = float.NaN;
            nanRange = light.range;
            result = Check.All(result, Check.Equal(0f, nanRange, "NaN range"), Check.Equal(4f, light.shadowSoftness, "softness"),
                               Check.Equal(1f, light.shadowSoftnessFade, "softness fade"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string TypeAreaMakesTheLightStatic()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            bool before = light.isStatic;
            light.type = LightType.Area;
            string result = Check.All(Check.Equal(false, before, "realtime"), Check.Equal(true, light.isStatic, "static"),
                                      Check.Equal(LightType.Area, light.type, "type"));
            light.alreadyLightmapped = true;
            result = Check.All(result, Check.Equal(true, light.isBaked, "baked"));
            light.alreadyLightmapped = false;
            result = Check.All(result, Check.Equal(false, light.alreadyLightmapped, "not baked"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string FieldsAreStoredAsGiven()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            Color c; c.r = 0.25f; c.g = 0.5f; c.b = 0.75f; c.a = 1f;
            light.color = c;
            light.colorTemperature = 3000;
            light.shadowBias = 0.2f;
            light.shadowNearPlane = 0.3f;
            light.cullingMask = 6;
            string result = Check.All(Check.Equal(0.75f, light.color.b, "colour"), Check.Equal(3000f, light.colorTemperature, "temperature"),
                                      Check.Equal(0.2f, light.shadowBias, "bias"), Check.Equal(0.3f, light.shadowNearPlane, "near plane"),
                                      Check.Equal(6, light.cullingMask, "mask"), Check.Equal(0, light.commandBufferCount, "command buffers"),
                                      Check.Equal(true, light.cookie == null, "no cookie"));
            light.RemoveAllCommandBuffers();
            light.RemoveCommandBuffers(SorviEngine.Rendering.LightEvent.AfterShadowMapPass);
            result = Check.All(result, Check.Raises(() => light.RemoveCommandBuffers((SorviEngine.Rendering.LightEvent)6), "ArgumentException",
                                                    "Light event 6 is out of range (0-5)"),
                               Check.Raises(() => light.RemoveCommandBuffers((SorviEngine.Rendering.LightEvent)(-1)), "ArgumentException",
                                            "Light event -1 is out of range (0-5)"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string LightsAreFoundByTypeAndLayerBit()
        {
            GameObject owner;
            Light light = NewLight(out owner);
            light.type = LightType.Spot;
            light.cullingMask = 2;
            int onLayerOne = Light.GetLights(LightType.Spot, 1).Length;
            int onLayer33 = Light.GetLights(LightType.Spot, 33).Length;
            int onLayerTwo = Light.GetLights(LightType.Spot, 2).Length;
            int points = Light.GetLights(LightType.Point, 1).Length;
            Object.DestroyImmediate(owner);
            return Check.All(Check.Equal(1, onLayerOne, "layer 1"), Check.Equal(1, onLayer33, "layer 33"),
                             Check.Equal(0, onLayerTwo, "layer 2"), Check.Equal(0, points, "other type"));
        }
    }

    public static class LineBindingCases
    {
        static Color Grey(float v)
        {
            Color c; c.r = v; c.g = v; c.b = v; c.a = v;
            return c;
        }
        public static string ColoursAreQuantisedToBytes()
        {
            GameObject owner = new GameObject("Line");
            LineRenderer line = owner.AddComponent<LineRenderer>();
            Gradient single = new Gradient();
            single.SetKeys(new GradientColorKey[] { new GradientColorKey(Grey(1), 0) }, new GradientAlphaKey[] { new GradientAlphaKey(1, 0) });
            line.colorGradient = single;
            line.startColor = Grey(0.5f);
            int keysBefore = line.colorGradient.colorKeys.Length;
            line.endColor = Grey(0.25f);
            Color start = line.startColor;
            Gradient gradient = line.colorGradient;
            string result = Check.All(Check.Equal(128f / 255f, start.r, "red"), Check.Equal(128f / 255f, start.a, "alpha"),
                                      Check.Equal(64f / 255f, line.endColor.g, "end"),
                                      Check.Equal(single.colorKeys.Length, keysBefore, "gradient copied"),
                                      Check.Equal(2, gradient.colorKeys.Length, "two keys"),
                                      Check.Equal(1f, gradient.colorKeys[1].time, "second key time"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string WidthsGoThroughTheMultiplier()
        {
            GameObject owner = new GameObject("Trail");
            TrailRenderer trail = owner.AddComponent<TrailRenderer>();
            Keyframe first = new Keyframe(); first.m_Value = 1;
            trail.widthCurve = new AnimationCurve(first);
            trail.widthMultiplier = 2;
            trail.startWidth = 1;
            AnimationCurve stored = trail.widthCurve;
            trail.endWidth = 3;
            AnimationCurve ended = trail.widthCurve;
            string result = Check.All(Check.Equal(0.5f, stored[0].m_Value, "key value"), Check.Equal(1f, trail.startWidth, "start width"),
                                      Check.Equal(2, ended.length, "end key added"), Check.Equal(1f, ended[1].m_Time, "end key time"),
                                      Check.Equal(3f, trail.endWidth, "end width"));
            trail.widthCurve = new AnimationCurve();
            result = Check.All(result, Check.Equal(0f, trail.startWidth, "empty curve"), Check.Equal(0f, trail.endWidth, "empty end"));
            trail.startWidth = 4;
            result = Check.All(result, Check.Equal(1, trail.widthCurve.length, "key made"), Check.Equal(2f, trail.widthCurve[0].m_Value, "made value"),
                               Check.Raises(() => trail.widthCurve = null, "NullReferenceException", "Setting a NULL widthCurve is not valid"),
                               Check.Raises(() => trail.colorGradient = null, "NullReferenceException", "Setting a NULL colorGradient is not valid"));
            trail.time = 2.5f;
            trail.minVertexDistance = 0.25f;
            trail.autodestruct = true;
            trail.numCornerVertices = 3;
            trail.textureMode = LineTextureMode.Tile;
            trail.Clear();
            result = Check.All(result, Check.Equal(2.5f, trail.time, "time"), Check.Equal(0.25f, trail.minVertexDistance, "distance"),
                               Check.Equal(true, trail.autodestruct, "autodestruct"), Check.Equal(3, trail.numCornerVertices, "corners"),
                               Check.Equal(LineTextureMode.Tile, trail.textureMode, "texture mode"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string PositionsStayWithinTheCount()
        {
            GameObject owner = new GameObject("Line");
            LineRenderer line = owner.AddComponent<LineRenderer>();
            line.numPositions = 2;
            line.SetPositions(new Vector3[] { new Vector3(1, 0, 0), new Vector3(2, 0, 0), new Vector3(3, 0, 0) });
            line.SetPosition(1, new Vector3(5, 6, 7));
            Vector3[] wide = new Vector3[4];
            int copied = line.GetPositions(wide);
            string result = Check.All(Check.Equal(2, line.numPositions, "count kept"), Check.Equal(2, copied, "copied"),
                                      Check.Equal(1f, wide[0].x, "first"), Check.Equal(6f, line.GetPosition(1).y, "set position"),
                                      Check.Equal(0f, wide[2].x, "untouched"),
                                      Check.Raises(() => line.SetPositions(null), "ArgumentException", "positions is null"),
                                      Check.Raises(() => line.GetPositions(null), "ArgumentException", "positions is null"));
            line.useWorldSpace = false;
            result = Check.All(result, Check.Equal(false, line.useWorldSpace, "local space"));
            int shortCopy = line.GetPositions(new Vector3[1]);
            Object.DestroyImmediate(owner);
            result = Check.All(result, Check.Equal(1, shortCopy, "short copy"));
            return result == "" ? "log:LineRenderer.GetPositions array is too small!" : result;
        }
        public static string NegativeCountsBecomeEmpty()
        {
            GameObject owner = new GameObject("Line");
            LineRenderer line = owner.AddComponent<LineRenderer>();
            line.numPositions = -1;
            string result = Check.Equal(0, line.numPositions, "count");
            Object.DestroyImmediate(owner);
            return result == "" ? "log:LineRenderer.SetVertexCount: Vertex count can't be set to negative value!" : result;
        }
    }

    public static class RendererBindingCases
    {
        public static string SortingOrderIsSixteenBits()
        {
            GameObject owner = new GameObject("Drawn");
            MeshRenderer renderer = owner.AddComponent<MeshRenderer>();
            renderer.sortingOrder = 40000;
            int order = renderer.sortingOrder;
            renderer.sortingLayerID = 0;
            string result = Check.All(Check.Equal(-25536, order, "order"), Check.Equal(0, renderer.sortingLayerID, "default layer"),
                                      Check.Equal(0xFFFFF, renderer.sortingGroupID, "no group"));
            renderer.sortingLayerID = 123456;
            Object.DestroyImmediate(owner);
            return result == "" ? "log:Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list)." : result;
        }
        public static string MaterialInstancesAreMadeOnce()
        {
            GameObject owner = new GameObject("Drawn");
            MeshRenderer renderer = owner.AddComponent<MeshRenderer>();
            renderer.sharedMaterial = null;
            string result = Check.All(Check.Equal(1, renderer.sharedMaterials.Length, "one empty slot"),
                                      Check.Equal(true, renderer.sharedMaterial == null, "empty slot"));
            Material first = renderer.material;
            Material second = renderer.material;
            result = Check.All(result, Check.Equal(true, (object)first != null, "instance made"), Check.Equal(true, first == second, "same instance"),
                               Check.Equal(true, first != null && first.name.EndsWith(" (Instance)"), "instance name"),
                               Check.Equal(true, renderer.sharedMaterial == first, "stored in the slot"),
                               Check.Equal(1, renderer.materials.Length, "count"));
            renderer.sharedMaterials = new Material[] { first, null, first };
            result = Check.All(result, Check.Equal(3, renderer.sharedMaterials.Length, "three slots"),
                               Check.Equal(true, renderer.sharedMaterials[1] == null, "null slot"),
                               Check.Raises(() => renderer.sharedMaterials = null, "NullReferenceException", "material array is null"),
                               Check.Raises(() => renderer.materials = null, "NullReferenceException", "material array is null"));
            Object.DestroyImmediate(owner);
            if ((object)first != null)
                Object.DestroyImmediate(first);
            return result;
        }
        public static string FlagsAndLightmapsAreStored()
        {
            GameObject owner = new GameObject("Drawn");
            MeshRenderer renderer = owner.AddComponent<MeshRenderer>();
            renderer.shadowCastingMode = SorviEngine.Rendering.ShadowCastingMode.ShadowsOnly;
            renderer.receiveShadows = false;
            renderer.lightProbeUsage = (SorviEngine.Rendering.LightProbeUsage)6;
            renderer.reflectionProbeUsage = SorviEngine.Rendering.ReflectionProbeUsage.Simple;
            renderer.motionVectorGenerationMode = MotionVectorGenerationMode.ForceNoMotion;
            renderer.lightmapIndex = 3;
            Vector4 scale; scale.x = 0.5f; scale.y = 0.25f; scale.z = 0.125f; scale.w = 1f;
            renderer.lightmapScaleOffset = scale;
            renderer.probeAnchor = owner.transform;
            string result = Check.All(Check.Equal(SorviEngine.Rendering.ShadowCastingMode.ShadowsOnly, renderer.shadowCastingMode, "shadows"),
                                      Check.Equal(false, renderer.receiveShadows, "receive"),
                                      Check.Equal((SorviEngine.Rendering.LightProbeUsage)2, renderer.lightProbeUsage, "low bits"),
                                      Check.Equal(SorviEngine.Rendering.ReflectionProbeUsage.Simple, renderer.reflectionProbeUsage, "reflection"),
                                      Check.Equal(MotionVectorGenerationMode.ForceNoMotion, renderer.motionVectorGenerationMode, "motion"),
                                      Check.Equal(3, renderer.lightmapIndex, "lightmap"), Check.Equal(-1, renderer.realtimeLightmapIndex, "none"),
                                      Check.Equal(0.125f, renderer.lightmapScaleOffset.z, "scale offset"),
                                      Check.Equal(true, renderer.probeAnchor == owner.transform, "anchor"),
                                      Check.Equal(false, renderer.isPartOfStaticBatch, "not batched"),
                                      Check.Equal(0f, renderer.bounds.m_Extents.x, "empty bounds"),
                                      Check.Equal(1f, renderer.localToWorldMatrix.m00, "identity"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string PropertyBlocksAreCopied()
        {
            GameObject owner = new GameObject("Drawn");
            MeshRenderer renderer = owner.AddComponent<MeshRenderer>();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat("_Glow", 2.5f);
            renderer.SetPropertyBlock(block);
            MaterialPropertyBlock read = new MaterialPropertyBlock();
            renderer.GetPropertyBlock(read);
            float glow = read.GetFloat(Shader.PropertyToID("_Glow"));
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(read);
            string result = Check.All(Check.Equal(2.5f, glow, "copied"), Check.Equal(true, read.isEmpty, "cleared"),
                                      Check.Raises(() => renderer.GetPropertyBlock(null), "NullReferenceException", "dest property block is null"));
            Object.DestroyImmediate(owner);
            return result;
        }
    }

    public static class CullingGroupBindingCases
    {
        static BoundingSphere[] Spheres(int count)
        {
            BoundingSphere[] spheres = new BoundingSphere[count];
            for (int i = 0; i < count; ++i)
                spheres[i] = new BoundingSphere(new Vector3(i, 0, 0), 0.5f);
            return spheres;
        }
        // Every sphere of a new array is invisible in band 0.
        static int Count(CullingGroup group)
        {
            return group.QueryIndices(false, 0, null, 0);
        }
        public static string CountsStayWithinTheArray()
        {
            CullingGroup group = new CullingGroup();
            BoundingSphere[] spheres = Spheres(10);
            group.SetBoundingSpheres(spheres);
            int whole = Count(group);
            group.SetBoundingSphereCount(11);
            int kept = Count(group);
            group.SetBoundingSphereCount(4);
            int fewer = Count(group);
            group.Dispose();
            string result = Check.All(Check.Equal(10, whole, "whole array"), Check.Equal(10, kept, "kept"), Check.Equal(4, fewer, "fewer"));
            return result == "" ? "log:Bounding sphere count must be less or equal to the bounding sphere array." : result;
        }
        public static string QueriesScanFromTheFirstIndex()
        {
            CullingGroup group = new CullingGroup();
            group.SetBoundingSpheres(Spheres(10));
            int[] result3 = new int[3];
            int found = group.QueryIndices(false, 0, result3, 5);
            int all = group.QueryIndices(true, 3, null, 0);
            int visible = group.QueryIndices(true, null, 0);
            int band = group.QueryIndices(1, null, 0);
            group.EraseSwapBack(0);
            int afterErase = Count(group);
            string result = Check.All(Check.Equal(3, found, "found"), Check.Equal(5, result3[0], "first"), Check.Equal(7, result3[2], "last"),
                                      Check.Equal(0, all, "none visible in band 3"), Check.Equal(0, visible, "none visible"),
                                      Check.Equal(0, band, "none in band 1"), Check.Equal(9, afterErase, "erased"),
                                      Check.Equal(false, group.IsVisible(8), "invisible"), Check.Equal(0, group.GetDistance(8), "band"),
                                      Check.Raises(() => group.IsVisible(-1), "IndexOutOfRangeException", "Sphere index is out of range."),
                                      Check.Raises(() => group.IsVisible(9), "IndexOutOfRangeException", "Sphere index is out of range."),
                                      Check.Raises(() => group.GetDistance(-1), "IndexOutOfRangeException", "Sphere index is out of range."),
                                      Check.Raises(() => group.QueryIndices(false, 0, result3, -1), "IndexOutOfRangeException",
                                                   "firstIndex must not be negative."));
            group.Dispose();
            return result;
        }
        public static string EnablingAndDisposing()
        {
            CullingGroup group = new CullingGroup();
            bool initially = group.enabled;
            group.enabled = false;
            group.enabled = false;
            bool disabled = group.enabled;
            group.enabled = true;
            GameObject eye = new GameObject("Eye");
            SorviEngine.Camera camera = eye.AddComponent<SorviEngine.Camera>();
            group.targetCamera = camera;
            bool targeted = group.targetCamera == camera;
            group.SetDistanceReferencePoint(eye.transform);
            group.SetDistanceReferencePoint(new Vector3(1, 2, 3));
            Object.DestroyImmediate(eye);
            group.Dispose();
            group.Dispose();
            return Check.All(Check.Equal(true, initially, "new group enabled"), Check.Equal(false, disabled, "disabled"),
                             Check.Equal(true, targeted, "camera"),
                             Check.Raises(() => { bool e = group.enabled; }, "NullReferenceException", "GetRef"),
                             Check.Raises(() => group.SetBoundingSpheres(Spheres(1)), "NullReferenceException", "GetRef"),
                             Check.Raises(() => group.IsVisible(0), "NullReferenceException", "GetRef"),
                             Check.Raises(() => group.IsVisible(-1), "IndexOutOfRangeException", "Sphere index is out of range."));
        }
        public static string DistancesMustAscend()
        {
            CullingGroup group = new CullingGroup();
            group.SetBoundingDistances(new float[] { 10, 5 });
            group.SetBoundingDistances(null);
            group.Dispose();
            return "log:CullingGroup bounding distances must be sorted in ascending order.";
        }
        public static string StateChangesReachTheHandler()
        {
            CullingGroup group = new CullingGroup();
            int calls = 0;
            CullingGroupEvent last = new CullingGroupEvent();
            group.onStateChanged = e => { ++calls; last = e; };
            IntPtr records = System.Runtime.InteropServices.Marshal.AllocHGlobal(16);
            byte[] bytes = { 3, 0, 0, 0, 0x00, 0x82, 0, 0, 4, 0, 0, 0, 0x81, 0x01, 0, 0 };
            System.Runtime.InteropServices.Marshal.Copy(bytes, 0, records, 16);
            Check.CallHidden(typeof(CullingGroup), "SendEvents", group, records, 2);
            CullingGroupEvent first = last;
            System.Runtime.InteropServices.Marshal.FreeHGlobal(records);
            group.Dispose();
            return Check.All(Check.Equal(2, calls, "calls"), Check.Equal(4, last.index, "index"),
                             Check.Equal(true, last.hasBecomeInvisible, "became invisible"), Check.Equal(1, last.currentDistance, "band"),
                             Check.Equal(1, last.previousDistance, "previous band"));
        }
    }
    // Skinned renderers and mesh filters over meshes the engine test makes.
    public static class SkinnedMeshBindingCases
    {
        public static string FieldsAndWeightsReachTheRenderer(Mesh skinned)
        {
            GameObject owner = new GameObject("Skinned");
            SkinnedMeshRenderer renderer = owner.AddComponent<SkinnedMeshRenderer>();
            Transform lower = new GameObject("Lower").transform, upper = new GameObject("Upper").transform;
            renderer.bones = new Transform[] { lower, upper };
            Transform[] bones = renderer.bones;
            renderer.rootBone = upper;
            renderer.quality = SkinQuality.Bone2;
            renderer.sharedMesh = skinned;
            renderer.skinnedMotionVectors = false;
            Bounds given = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            renderer.localBounds = given;
            Bounds read = renderer.localBounds;
            renderer.SetBlendShapeWeight(2, 0.5f);
            string result = Check.All(Check.Equal(2, bones.Length, "bones"), Check.Equal(true, bones[1] == upper, "second bone"),
                                      Check.Equal(true, renderer.rootBone == upper, "root"), Check.Equal(SkinQuality.Bone2, renderer.quality, "quality"),
                                      Check.Equal(true, renderer.sharedMesh == skinned, "mesh"),
                                      Check.Equal(false, renderer.skinnedMotionVectors, "motion vectors"),
                                      Check.Equal(2f, read.m_Center.y, "bounds centre"), Check.Equal(3f, read.m_Extents.z, "bounds extent"),
                                      Check.Equal(0f, renderer.GetBlendShapeWeight(0), "grown weight"),
                                      Check.Equal(0.5f, renderer.GetBlendShapeWeight(2), "set weight"),
                                      Check.Equal(0f, renderer.GetBlendShapeWeight(7), "past the channels"),
                                      Check.Raises(() => renderer.BakeMesh(null), "ArgumentNullException", "Value cannot be null.\nParameter name: mesh"));
            renderer.updateWhenOffscreen = true;
            renderer.bones = null;
            result = Check.All(result, Check.Equal(true, renderer.updateWhenOffscreen, "offscreen"), Check.Equal(0, renderer.bones.Length, "no bones"));
            renderer.SetBlendShapeWeight(5, 1);
            Object.DestroyImmediate(upper.gameObject);
            result = Check.All(result, Check.Equal(true, renderer.rootBone == null, "destroyed root"));
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(lower.gameObject);
            result = Check.All(result, Check.RaisesDestroyed(() => renderer.SetBlendShapeWeight(0, 1), "SkinnedMeshRenderer"));
            return result == "" ? "log:Array index (5) is out of bounds (size=3)" : result;
        }
        // The upper bone is lifted by 2 on y; the target receives the pose.
        public static string BakeMeshTakesTheCurrentPose(Mesh skinned, Mesh target)
        {
            GameObject owner = new GameObject("Skinned");
            SkinnedMeshRenderer renderer = owner.AddComponent<SkinnedMeshRenderer>();
            Transform lower = new GameObject("Lower").transform, upper = new GameObject("Upper").transform;
            upper.position = new Vector3(0, 2, 0);
            renderer.sharedMesh = skinned;
            renderer.bones = new Transform[] { lower, upper };
            renderer.BakeMesh(target);
            renderer.BakeMesh(skinned);
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(lower.gameObject);
            Object.DestroyImmediate(upper.gameObject);
            return "";
        }
        public static string FiltersShareAndInstanceTheirMesh(Mesh shared)
        {
            GameObject owner = new GameObject("Filtered");
            MeshFilter filter = owner.AddComponent<MeshFilter>();
            filter.sharedMesh = shared;
            Mesh instance = filter.mesh;
            Mesh again = filter.mesh;
            string result = Check.All(Check.Equal(true, filter.sharedMesh == instance, "the instance replaces the shared mesh"),
                                      Check.Equal(false, instance == shared, "a copy"), Check.Equal(true, again == instance, "made once"),
                                      Check.Equal(shared.name + " Instance", instance.name, "instance name"));
            filter.mesh = shared;
            result = Check.All(result, Check.Equal(true, filter.sharedMesh == shared, "set back"));
            filter.sharedMesh = null;
            result = Check.All(result, Check.Equal(true, filter.sharedMesh == null, "cleared"));
            Object.DestroyImmediate(instance);
            Object.DestroyImmediate(owner);
            return result;
        }
    }
    // Compute buffers and the Graphics draws, over the recording device and
    // the meshes, texture and material the engine test makes.
    public static class GraphicsDrawBindingCases
    {
        static Rect MakeRect(float x, float y, float width, float height)
        {
            Rect r; r.m_XMin = x; r.m_YMin = y; r.m_Width = width; r.m_Height = height;
            return r;
        }
        static Matrix4x4 At(float x)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = m.m11 = m.m22 = m.m33 = 1;
            m.m03 = x;
            return m;
        }
        public static string ComputeBuffersMoveWholeElements()
        {
            ComputeBuffer buffer = new ComputeBuffer(10, 16);
            buffer.SetData(new float[50]);
            buffer.GetData(new int[10]);
            buffer.SetData(null);
            buffer.SetCounterValue(5);
            ComputeBuffer counter = new ComputeBuffer(4, 4, ComputeBufferType.Counter);
            counter.SetCounterValue(7);
            ComputeBuffer.CopyCount(counter, buffer, 12);
            string result = Check.All(Check.Equal(10, buffer.count, "count"), Check.Equal(16, buffer.stride, "stride"));
            buffer.Release();
            ComputeBuffer.CopyCount(counter, buffer, 0);
            buffer.SetData(new float[4]);
            result = Check.All(result, Check.Equal(0, buffer.count, "released"),
                               Check.Raises(() => buffer.GetNativeBufferPtr(), "NullReferenceException", ""));
            counter.Dispose();
            return result;
        }
        public static string DrawProceduralIndirectTakesItsBuffer()
        {
            ComputeBuffer arguments = new ComputeBuffer(4, 4, ComputeBufferType.IndirectArguments);
            arguments.SetData(new int[] { 3, 1, 0, 0 });
            Graphics.DrawProceduralIndirect(MeshTopology.Lines, arguments, 8);
            Graphics.DrawProceduralIndirect(MeshTopology.Lines, null);
            arguments.Release();
            return "log:Graphics.DrawProceduralIndirect with invalid buffer";
        }
        public static string DrawProceduralIndirectNeedsSupport()
        {
            ComputeBuffer arguments = new ComputeBuffer(4, 4, ComputeBufferType.IndirectArguments);
            Graphics.DrawProceduralIndirect(MeshTopology.Triangles, arguments);
            arguments.Release();
            return "log:Can't do indirect Graphics.DrawProcedural";
        }
        public static string RandomWriteTargetsAreChecked()
        {
            ComputeBuffer counter = new ComputeBuffer(4, 4, ComputeBufferType.Counter);
            Graphics.SetRandomWriteTarget(1, counter);
            string result = Check.All(Check.Raises(() => Graphics.SetRandomWriteTarget(-1, counter), "IndexOutOfRangeException", "index must be positive"),
                                      Check.Raises(() => Graphics.SetRandomWriteTarget(8, counter, true), "IndexOutOfRangeException",
                                                   "index (8) must be less than the number of random write targets (8)"));
            Graphics.ClearRandomWriteTargets();
            counter.Release();
            return Check.All(result, Check.Raises(() => Graphics.SetRandomWriteTarget(0, counter), "NullReferenceException", ""));
        }
        public static string DrawMeshCarriesItsArguments(Mesh mesh)
        {
            Graphics.DrawMesh(mesh, At(4), null, 5, null, 2, null, false, false, null, true);
            return "";
        }
        public static string DrawMeshInstancedDrawsCountMatrices(Mesh mesh)
        {
            Graphics.DrawMeshInstanced(mesh, 0, null, new Matrix4x4[] { At(0), At(10), At(100) }, 2, null, false, true, 7);
            return Check.Raises(() => Graphics.DrawMeshInstanced(mesh, 0, null, null), "ArgumentNullException",
                                "Value cannot be null.\nParameter name: matrices");
        }
        public static string DrawTextureCarriesItsArguments(Texture texture, Material material)
        {
            Color32 white; white.r = white.g = white.b = white.a = 255;
            Graphics.DrawTexture(MakeRect(0, 0, 8, 8), texture, MakeRect(0, 0, 1, 1), 1, 2, 3, 4, white, material, 7);
            return "log:Invalid pass number (7) for Graphics.DrawTexture. Material=Probe, npasses=0";
        }
        public static string DrawTextureWithoutATexture()
        {
            Graphics.DrawTexture(MakeRect(0, 0, 8, 8), null);
            return "log:DrawGUITexture: texture is null";
        }
    }
}
