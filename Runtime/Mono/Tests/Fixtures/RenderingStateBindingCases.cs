// Case tables of the small rendering components and value holders (see BindingCases.cs).
using System;
using System.Collections.Generic;
using SorviEngine;
using SorviEngine.Rendering;
using Object = SorviEngine.Object;

namespace GameCode
{
    public static class RenderingComponentBindingCases
    {
        static T Added<T>(out GameObject owner) where T : Component
        {
            owner = new GameObject("Owner");
            return owner.AddComponent<T>();
        }
        static Rect R(float x, float y, float w, float h)
        {
            Rect r; r.m_XMin = x; r.m_YMin = y; r.m_Width = w; r.m_Height = h;
            return r;
        }
        static string SameRect(Rect expected, Rect actual, string what)
        {
            return Check.All(Check.Equal(expected.m_XMin, actual.m_XMin, what + " x"), Check.Equal(expected.m_YMin, actual.m_YMin, what + " y"),
                             Check.Equal(expected.m_Width, actual.m_Width, what + " width"),
                             Check.Equal(expected.m_Height, actual.m_Height, what + " height"));
        }
        public static string ProjectorFrustumIsKeptConsistent()
        {
            GameObject owner;
            Projector projector = Added<Projector>(out owner);
            projector.nearClipPlane = 0;
            projector.farClipPlane = 0;
            string perspective = Check.All(Check.Near(0.01f, projector.nearClipPlane, "near"), Check.Near(0.02f, projector.farClipPlane, "far"));
            projector.orthographic = true;
            projector.nearClipPlane = 5;
            projector.farClipPlane = 5.001f;
            string ortho = Check.Near(5.01f, projector.farClipPlane, "ortho far");
            projector.farClipPlane = 4.999f;
            ortho = Check.All(ortho, Check.Near(4.99f, projector.farClipPlane, "ortho far below"));
            projector.fieldOfView = 0;
            projector.aspectRatio = -1e-12f;
            projector.orthographicSize = 3;
            string away = Check.All(Check.Equal(1e-8f, projector.fieldOfView, "fov"), Check.Equal(-1e-8f, projector.aspectRatio, "aspect"),
                                    Check.Equal(3f, projector.orthographicSize, "size"), Check.Equal(true, projector.orthographic, "ortho"));
            projector.ignoreLayers = -5;
            Material material = owner.AddComponent<MeshRenderer>().material;
            projector.material = material;
            string stored = Check.All(Check.Equal(-5, projector.ignoreLayers, "layers"), Check.Equal(true, projector.material == material, "material"));
            projector.material = null;
            stored = Check.All(stored, Check.Equal(true, projector.material == null, "no material"));
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(material);
            return Check.All(perspective, ortho, away, stored,
                             Check.RaisesDestroyed(() => { float f = projector.nearClipPlane; }, "Projector"));
        }
        public static string LensFlareAndSkyboxFieldsAreStored()
        {
            GameObject owner;
            LensFlare flare = Added<LensFlare>(out owner);
            Skybox sky = owner.AddComponent<Skybox>();
            flare.brightness = 2.5f;
            flare.fadeSpeed = 7;
            Color c; c.r = 0.25f; c.g = 0.5f; c.b = 0.75f; c.a = 1;
            flare.color = c;
            flare.flare = null;
            Material material = owner.AddComponent<MeshRenderer>().material;
            string before = Check.Equal(true, sky.material == null, "no sky");
            sky.material = material;
            string result = Check.All(before, Check.Equal(2.5f, flare.brightness, "brightness"), Check.Equal(7f, flare.fadeSpeed, "fade"),
                                      Check.Equal(0.75f, flare.color.b, "colour"), Check.Equal(true, flare.flare == null, "flare"),
                                      Check.Equal(true, sky.material == material, "sky material"));
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(material);
            return result;
        }
        public static string SortingGroupOrderTruncatesTo16Bits()
        {
            GameObject owner;
            SortingGroup group = Added<SortingGroup>(out owner);
            group.sortingOrder = 40000;
            string result = Check.All(Check.Equal(-25536, group.sortingOrder, "order"), Check.Equal(0, group.sortingLayerID, "default layer"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string SortingGroupRefusesAnUnknownLayerId()
        {
            GameObject owner;
            SortingGroup group = Added<SortingGroup>(out owner);
            group.sortingLayerID = 98765;
            string result = Check.Equal(0, group.sortingLayerID, "kept");
            Object.DestroyImmediate(owner);
            return result == "" ? "log:Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list)." : result;
        }
        public static string RectOffsetAddsAndRemovesItsEdges()
        {
            RectOffset offset = new RectOffset();
            string empty = Check.All(Check.Equal(0, offset.horizontal, "new horizontal"), Check.Equal(0, offset.vertical, "new vertical"));
            offset.left = 2; offset.right = 3; offset.top = 4; offset.bottom = 5;
            return Check.All(empty, Check.Equal(5, offset.horizontal, "horizontal"), Check.Equal(9, offset.vertical, "vertical"),
                             SameRect(R(8, 6, 105, 59), offset.Add(R(10, 10, 100, 50)), "add"),
                             SameRect(R(12, 14, 95, 41), offset.Remove(R(10, 10, 100, 50)), "remove"));
        }
        public static string GUITextureBorderIsACopy()
        {
            GameObject owner;
            GUITexture texture = Added<GUITexture>(out owner);
            RectOffset border = texture.border;
            border.left = 7;
            string copy = Check.All(Check.Equal(true, (object)border != (object)texture.border, "new each time"),
                                    Check.Equal(0, texture.border.left, "unchanged until set"));
            texture.border = border;
            texture.pixelInset = R(1, 2, 3, 4);
            Color c; c.r = 0.1f; c.g = 0.2f; c.b = 0.3f; c.a = 0.4f;
            texture.color = c;
            string result = Check.All(copy, Check.Equal(7, texture.border.left, "set"), SameRect(R(1, 2, 3, 4), texture.pixelInset, "inset"),
                                      Check.Equal(0.3f, texture.color.b, "colour"), Check.Equal(true, texture.texture == null, "texture"),
                                      Check.Raises(() => texture.border = null, "NullReferenceException", "GetRef"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string GUILayerMissesOutsideTheViewport()
        {
            GameObject owner;
            owner = new GameObject("Eye");
            owner.AddComponent<SorviEngine.Camera>();
            GUILayer layer = owner.AddComponent<GUILayer>();
            Vector3 outside; outside.x = -10; outside.y = 5; outside.z = 0;
            string result = Check.Equal(true, layer.HitTest(outside) == null, "outside");
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string GizmosReadFixedValues()
        {
            Color red; red.r = 1; red.g = 0; red.b = 0; red.a = 1;
            Gizmos.color = red;
            Vector3 p; p.x = 0; p.y = 0; p.z = 0;
            Gizmos.DrawLine(p, p);
            Gizmos.DrawWireSphere(p, 1);
            Matrix4x4 m = Gizmos.matrix;
            return Check.All(Check.Equal(1f, Gizmos.color.g, "colour stays white"), Check.Equal(1f, m.m00 * m.m11 * m.m22 * m.m33, "identity"),
                             Check.Equal(0f, m.m01 + m.m03, "identity off-diagonal"));
        }
        public static string GIRefreshTakesARenderer()
        {
            GameObject owner;
            MeshRenderer renderer = Added<MeshRenderer>(out owner);
            RendererExtensions.UpdateGIMaterialsForRenderer(renderer);
            // The test runtime's start-up made the GI manager: a null renderer is refused.
            string result = Check.Raises(() => RendererExtensions.UpdateGIMaterialsForRenderer(null), "NullReferenceException", "");
            Object.DestroyImmediate(owner);
            return result;
        }
    }
}

namespace GameCode
{
    // Run with the quality, graphics, render and lightmap managers installed.
    public static class SettingsBindingCases
    {
        static Vector3 V(float x, float y, float z)
        {
            Vector3 v; v.x = x; v.y = y; v.z = z;
            return v;
        }
        public static string QualityLevelIsClampedToTheList()
        {
            string[] names = QualitySettings.names;
            QualitySettings.SetQualityLevel(-5, false);
            int low = QualitySettings.GetQualityLevel();
            QualitySettings.DecreaseLevel(false);
            int stillLow = QualitySettings.GetQualityLevel();
            QualitySettings.IncreaseLevel(false);
            int second = QualitySettings.GetQualityLevel();
            QualitySettings.SetQualityLevel(100, true);
            return Check.All(Check.Equal(6, names.Length, "levels"), Check.Equal("Fastest", names[0], "first name"),
                             Check.Equal(0, low, "negative"), Check.Equal(0, stillLow, "below the first"),
                             Check.Equal(1, second, "increase"), Check.Equal(5, QualitySettings.GetQualityLevel(), "above the last"));
        }
        public static string QualitySettersClampTheCurrentLevel()
        {
            int[] cascades = { 3, 0, 9, 4 };
            int[] stored = { 2, 1, 4, 4 };
            string result = "";
            for (int i = 0; i < cascades.Length; ++i)
            {
                QualitySettings.shadowCascades = cascades[i];
                result = Check.All(result, Check.Equal(stored[i], QualitySettings.shadowCascades, "cascades " + cascades[i]));
            }
            QualitySettings.shadows = (ShadowQuality)7;
            QualitySettings.shadowProjection = (ShadowProjection)(-1);
            QualitySettings.shadowResolution = (ShadowResolution)9;
            QualitySettings.shadowDistance = -3;
            QualitySettings.shadowNearPlaneOffset = -1;
            QualitySettings.shadowCascade2Split = 1.5f;
            QualitySettings.shadowCascade4Split = V(-1, 0.5f, 2);
            QualitySettings.asyncUploadTimeSlice = 0;
            QualitySettings.asyncUploadBufferSize = 1000;
            QualitySettings.softParticles = true;
            QualitySettings.pixelLightCount = 7;
            QualitySettings.lodBias = 2.5f;
            QualitySettings.vSyncCount = 2;
            QualitySettings.antiAliasing = 4;
            Vector3 split = QualitySettings.shadowCascade4Split;
            return Check.All(result, Check.Equal(ShadowQuality.All, QualitySettings.shadows, "shadows"),
                             Check.Equal(ShadowProjection.CloseFit, QualitySettings.shadowProjection, "projection"),
                             Check.Equal(ShadowResolution.VeryHigh, QualitySettings.shadowResolution, "resolution"),
                             Check.Equal(0f, QualitySettings.shadowDistance, "distance"), Check.Equal(0f, QualitySettings.shadowNearPlaneOffset, "near offset"),
                             Check.Equal(1f, QualitySettings.shadowCascade2Split, "split"), Check.Equal(0f, split.x, "split x"),
                             Check.Equal(0.5f, split.y, "split y"), Check.Equal(1f, split.z, "split z"),
                             Check.Equal(1, QualitySettings.asyncUploadTimeSlice, "slice"), Check.Equal(512, QualitySettings.asyncUploadBufferSize, "buffer"),
                             Check.Equal(true, QualitySettings.softParticles, "soft"), Check.Equal(7, QualitySettings.pixelLightCount, "lights"),
                             Check.Equal(2.5f, QualitySettings.lodBias, "bias"), Check.Equal(2, QualitySettings.vSyncCount, "vsync"),
                             Check.Equal(4, QualitySettings.antiAliasing, "aa"));
        }
        public static string GraphicsSettingsStoreWhatTheyAreGiven()
        {
            GraphicsSettings.transparencySortAxis = V(0, 0, 5);
            Vector3 axis = GraphicsSettings.transparencySortAxis;
            GraphicsSettings.transparencySortMode = TransparencySortMode.CustomAxis;
            GraphicsSettings.SetShaderMode(BuiltinShaderType.DeferredShading, BuiltinShaderMode.UseCustom);
            GraphicsSettings.SetShaderMode(BuiltinShaderType.LensFlare, BuiltinShaderMode.Disabled);
            GraphicsSettings.lightsUseCCT = true;
            string result = Check.All(Check.Equal(5f, axis.z, "axis kept unnormalised"),
                                      Check.Equal(TransparencySortMode.CustomAxis, GraphicsSettings.transparencySortMode, "mode"),
                                      Check.Equal(BuiltinShaderMode.UseCustom, GraphicsSettings.GetShaderMode((BuiltinShaderType)9), "type 9 reads setting 0"),
                                      Check.Equal(BuiltinShaderMode.Disabled, GraphicsSettings.GetShaderMode(BuiltinShaderType.LensFlare), "lens flare"),
                                      Check.Equal(true, GraphicsSettings.lightsUseCCT, "cct"), Check.Equal(false, GraphicsSettings.lightsUseLinearIntensity, "linear"),
                                      Check.Equal(true, GraphicsSettings.GetCustomShader(BuiltinShaderType.DepthNormals) == null, "no custom shader"));
            GraphicsSettings.lightsUseCCT = false;
            return result;
        }
        public static string RenderSettingsRoundTrip()
        {
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.Linear;
            RenderSettings.fogStartDistance = 4;
            RenderSettings.fogEndDistance = 40;
            Color c; c.r = 0.2f; c.g = 0.4f; c.b = 0.6f; c.a = 1;
            RenderSettings.ambientSkyColor = c;
            RenderSettings.reflectionIntensity = 0.5f;
            RenderSettings.flareStrength = 2;
            RenderSettings.sun = null;
            SphericalHarmonicsL2 probe = RenderSettings.ambientProbe;
            probe[1, 0] = 0.75f;
            RenderSettings.ambientProbe = probe;
            string result = Check.All(Check.Equal(true, RenderSettings.fog, "fog"), Check.Equal(FogMode.Linear, RenderSettings.fogMode, "mode"),
                                      Check.Equal(40f, RenderSettings.fogEndDistance, "end"), Check.Equal(0.4f, RenderSettings.ambientLight.g, "ambient light is the sky colour"),
                                      Check.Equal(0.5f, RenderSettings.reflectionIntensity, "reflection"), Check.Equal(2f, RenderSettings.flareStrength, "flare"),
                                      Check.Equal(0.75f, RenderSettings.ambientProbe[1, 0], "probe"),
                                      Check.Equal(true, Check.CallHidden(typeof(RenderSettings), "GetRenderSettings") != null, "manager"));
            Check.CallHidden(typeof(RenderSettings), "Reset");
            return Check.All(result, Check.Equal(false, RenderSettings.fog, "reset"));
        }
        public static string LightmapsRefuseANullElement()
        {
            LightmapData[] none = LightmapSettings.lightmaps;
            LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData() };
            string two = Check.Equal(2, LightmapSettings.lightmaps.Length, "two");
            string refused = Check.Raises(() => LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData(), null },
                                          "NullReferenceException", "Element 2 is null");
            string kept = Check.Equal(2, LightmapSettings.lightmaps.Length, "kept");
            LightmapSettings.lightmaps = null;
            LightmapSettings.lightmapsMode = (LightmapsMode)(-1);
            int stored = (int)LightmapSettings.lightmapsMode;
            LightmapSettings.lightmapsMode = LightmapsMode.NonDirectional;
            return Check.All(Check.Equal(0, none.Length, "none"), two, refused, kept, Check.Equal(0, LightmapSettings.lightmaps.Length, "cleared"),
                             Check.Equal(-1, stored, "mode -1"), Check.Equal(true, LightmapSettings.lightProbes == null, "probes"),
                             Check.Raises(() => LightmapSettings.lightmapsMode = (LightmapsMode)2, "ArgumentException", "Invalid value for lightmaps mode"));
        }
        public static string IndirectScaleIsClamped()
        {
            DynamicGI.indirectScale = 7;
            float high = DynamicGI.indirectScale;
            DynamicGI.indirectScale = -1;
            float low = DynamicGI.indirectScale;
            DynamicGI.indirectScale = 2;
            DynamicGI.updateThreshold = 0.25f;
            string result = Check.All(Check.Equal(5f, high, "high"), Check.Equal(0f, low, "low"), Check.Equal(2f, DynamicGI.indirectScale, "kept"),
                                      Check.Equal(0.25f, DynamicGI.updateThreshold, "threshold"));
            DynamicGI.indirectScale = 1;
            DynamicGI.updateThreshold = 1;
            return result == "" ? "log:Clamping DynamicGI.indirectScale to 0-5 range, was set to 7.000000." : result;
        }
        public static string InterpolationWithoutProbesIsTheAmbientProbe()
        {
            SphericalHarmonicsL2 ambient = RenderSettings.ambientProbe;
            ambient[0, 0] = 0.5f;
            RenderSettings.ambientProbe = ambient;
            SphericalHarmonicsL2 probe;
            Vector3 p; p.x = 1; p.y = 2; p.z = 3;
            LightProbes.GetInterpolatedProbe(p, null, out probe);
            return Check.Equal(0.5f, probe[0, 0], "ambient");
        }
        public static string HarmonicsEvaluateChecksItsArrays()
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            Color c; c.r = 1; c.g = 2; c.b = 3; c.a = 1;
            sh.AddAmbientLight(c);
            Vector3[] directions = { V(0, 1, 0) };
            Color[] colours = new Color[1];
            sh.Evaluate(directions, colours);
            string added = Check.All(Check.Equal(2f, sh[1, 0], "ambient green"), Check.Equal(true, colours[0].b > colours[0].r, "evaluated"));
            sh.Clear();
            return Check.All(added, Check.Equal(0f, sh[2, 0], "cleared"),
                             Check.Raises(() => sh.Evaluate(null, null), "ArgumentNullException", "Value cannot be null.\nParameter name: directions"),
                             Check.Raises(() => sh.Evaluate(directions, null), "ArgumentNullException", "Value cannot be null.\nParameter name: results"),
                             Check.Raises(() => sh.Evaluate(directions, new Color[2]), "ArgumentException", "Length of the directions array and the results array must match."));
        }
    }
}

namespace GameCode
{
    // Immediate-mode calls; the test reads what reached the device.
    public static class GLBindingCases
    {
        static Vector3 V(float x, float y, float z)
        {
            Vector3 v; v.x = x; v.y = y; v.z = z;
            return v;
        }
        static Matrix4x4 Scale(float s)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = s; m.m11 = s; m.m22 = s; m.m33 = 1;
            return m;
        }
        public static string BeginTakesTheFiveModes()
        {
            int[] modes = { GL.TRIANGLES, GL.TRIANGLE_STRIP, GL.QUADS, GL.LINES, GL.LINE_STRIP };
            foreach (int mode in modes)
            {
                GL.Begin(mode);
                GL.Vertex3(1, 2, 3);
                GL.End();
            }
            return Check.Raises(() => GL.Begin(3), "SorviException", "Invalid mode for GL.Begin");
        }
        public static string VertexAttributesReachTheDevice()
        {
            GL.Begin(GL.QUADS);
            Color c; c.r = 1; c.g = 0.5f; c.b = 0.25f; c.a = 1;
            GL.Color(c);
            GL.TexCoord2(0.5f, 0.75f);
            GL.MultiTexCoord2(1, 0.25f, 0.5f);
            GL.MultiTexCoord(2, V(1, 2, 3));
            GL.Vertex(V(4, 5, 6));
            GL.End();
            return "";
        }
        public static string MatricesAndSwitchesReachTheDevice()
        {
            Rect r; r.m_XMin = 1; r.m_YMin = 2; r.m_Width = 30; r.m_Height = 40;
            GL.Viewport(r);
            GL.LoadProjectionMatrix(Scale(2));
            GL.MultMatrix(Scale(3));
            GL.invertCulling = true;
            GL.SetRevertBackfacing(false);
            GL.wireframe = true;
            GL.wireframe = false;
            GL.PushMatrix();
            GL.LoadIdentity();
            GL.PopMatrix();
            return "";
        }
        public static string DrawMeshNow(Mesh mesh)
        {
            Graphics.DrawMeshNow(mesh, Scale(1));
            return "";
        }
    }
}

namespace GameCode
{
    public static class GraphicsBindingCases
    {
        public static string InstancedDrawsCheckTheirCount()
        {
            Matrix4x4[] many = new Matrix4x4[2000];
            Matrix4x4[] two = new Matrix4x4[2];
            return Check.All(Check.Raises(() => Graphics.DrawMeshInstanced(null, 0, null, many, 1024), "ArgumentException",
                                          "Count (1024) must be in the range 0 to 1023."),
                             Check.Raises(() => Graphics.DrawMeshInstanced(null, 0, null, two, 3), "ArgumentException",
                                          "Count (3) must be in the range 0 to 2."),
                             Check.Equal(1023, (int)Check.CallHidden(typeof(Graphics), "Internal_GetMaxDrawMeshInstanceCount"), "most instances"));
        }
        public static string BlitsNeedAMaterialAndOffsets()
        {
            GameObject owner = new GameObject("Owner");
            Material material = owner.AddComponent<MeshRenderer>().material;
            string result = Check.All(Check.Raises(() => Graphics.Blit(null, null, null, 0), "ArgumentException", "material is null"),
                                      Check.Raises(() => Graphics.BlitMultiTap(null, null, null, new Vector2[1]), "ArgumentException", "material is null"),
                                      Check.Raises(() => Graphics.BlitMultiTap(null, null, material, null), "ArgumentException", "offsets is null"));
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(material);
            return result;
        }
        public static string ListsHandOverTheirItemsArray()
        {
            System.Collections.Generic.List<int> list = new System.Collections.Generic.List<int>(16);
            list.Add(3);
            Array items = (Array)Check.CallHidden(typeof(Graphics), "ExtractArrayFromList", (object)list);
            return Check.All(Check.Equal(16, items.Length, "backing array"), Check.Equal(3, (int)items.GetValue(0), "item"));
        }
        public static string RandomWriteTargetsCheckTheIndexFirst()
        {
            return Check.All(Check.Raises(() => Graphics.SetRandomWriteTarget(-1, (ComputeBuffer)null), "IndexOutOfRangeException", "index must be positive"),
                             Check.Raises(() => Graphics.SetRandomWriteTarget(-1, (RenderTexture)null), "IndexOutOfRangeException", "index must be positive"));
        }
    }
}

namespace GameCode
{
    public static class MaterialBindingCases
    {
        static Material Fresh(string name = "Probe")
        {
            GameObject owner = new GameObject("Owner");
            Material instance = owner.AddComponent<MeshRenderer>().material;
            Material material = new Material(instance);
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(instance);
            material.name = name;
            return material;
        }
        static float[] Floats(int count)
        {
            float[] values = new float[count];
            for (int i = 0; i < count; ++i)
                values[i] = i;
            return values;
        }
        static string Logged(string result, string text)
        {
            return result == "" ? "log:" + text : result;
        }
        public static string NewArraysAreCappedAt1023()
        {
            Material material = Fresh();
            material.SetFloatArray("_Arr", Floats(2000));
            float[] kept = material.GetFloatArray("_Arr");
            string result = Check.All(Check.Equal(1023, kept.Length, "kept"), Check.Equal(1022f, kept[1022], "last"));
            Object.DestroyImmediate(material);
            return Logged(result, "Property (_Arr) exceeds maximum allowed array size (2000). Cap to (1023).");
        }
        public static string LaterArraysKeepThePreviousSize()
        {
            Material material = Fresh();
            material.SetFloatArray("_Ten", Floats(10));
            material.SetFloatArray("_Ten", new float[20]);
            material.SetFloatArray("_Ten", new float[0]);
            float[] kept = material.GetFloatArray("_Ten");
            string result = Check.All(Check.Equal(10, kept.Length, "kept"), Check.Equal(0f, kept[9], "overwritten"));
            Object.DestroyImmediate(material);
            return Logged(result, "Property (_Ten) exceeds previous array size (20 vs 10). Cap to previous size.");
        }
        public static string UnknownArraysReadNullOrEmpty()
        {
            Material material = Fresh();
            System.Collections.Generic.List<float> list = new System.Collections.Generic.List<float>();
            list.Add(1); list.Add(2);
            material.GetFloatArray(Shader.PropertyToID("_Nowhere"), list);
            System.Collections.Generic.List<Color> colours = new System.Collections.Generic.List<Color>();
            Color c; c.r = 0.5f; c.g = 0.25f; c.b = 1; c.a = 1;
            material.SetColorArray(Shader.PropertyToID("_Tints"), new Color[] { c, c, c });
            material.GetColorArray(Shader.PropertyToID("_Tints"), colours);
            string result = Check.All(Check.Equal(true, material.GetFloatArray("_Nowhere") == null, "null"), Check.Equal(0, list.Count, "emptied"),
                                      Check.Equal(3, colours.Count, "colours"), Check.Equal(0.25f, colours[2].g, "colour"),
                                      Check.Equal(3, material.GetVectorArray(Shader.PropertyToID("_Tints")).Length, "as vectors"));
            Object.DestroyImmediate(material);
            return result;
        }
        public static string ScalarsRoundTrip()
        {
            Material material = Fresh();
            material.SetFloat("_Value", 2.7f);
            material.SetInt("_Count", 3);
            Vector4 v; v.x = 1; v.y = 2; v.z = 3; v.w = 4;
            material.SetVector("_Vec", v);
            material.renderQueue = 3001;
            string result = Check.All(Check.Equal(2, material.GetInt("_Value"), "int of 2.7"), Check.Near(2.7f, material.GetFloat("_Value"), "float"),
                                      Check.Equal(3f, material.GetFloat("_Count"), "int stored as float"), Check.Equal(4f, material.GetVector("_Vec").w, "vector"),
                                      Check.Equal(1f, material.GetMatrix("_Unknown").m33, "identity"), Check.Equal(3001, material.renderQueue, "queue"),
                                      Check.Equal(true, material.GetTexture("_MainTex") == null, "no texture"));
            Object.DestroyImmediate(material);
            return result;
        }
        public static string LerpPastTheEndGivesTheEnd()
        {
            Material start = Fresh(), end = Fresh(), blended = Fresh();
            start.SetFloat("_Mix", 1);
            end.SetFloat("_Mix", 5);
            blended.SetFloat("_Mix", 0);
            blended.Lerp(start, end, 2);
            string result = Check.All(Check.Equal(5f, blended.GetFloat("_Mix"), "end"),
                                      Check.Raises(() => blended.Lerp(null, end, 0.5f), "NullReferenceException", ""));
            Object.DestroyImmediate(start);
            Object.DestroyImmediate(end);
            Object.DestroyImmediate(blended);
            return result;
        }
        public static string KeywordsAreKept()
        {
            Material material = Fresh();
            material.EnableKeyword("_BLUE");
            material.shaderKeywords = new string[] { "_RED", null, "_GREEN" };
            string[] names = material.shaderKeywords;
            string result = Check.All(Check.Equal(false, material.IsKeywordEnabled("_BLUE"), "replaced"),
                                      Check.Equal(true, material.IsKeywordEnabled("_GREEN"), "green"),
                                      Check.Equal(true, Array.IndexOf(names, "_RED") >= 0, "listed"));
            material.DisableKeyword("_GREEN");
            result = Check.All(result, Check.Equal(false, material.IsKeywordEnabled("_GREEN"), "disabled"));
            Object.DestroyImmediate(material);
            return result;
        }
        public static string SetPassOutsideThePassesFails()
        {
            Material material = Fresh();
            int count = material.passCount;
            bool set = material.SetPass(count);
            string result = Check.Equal(false, set, "refused");
            Object.DestroyImmediate(material);
            return Logged(result, "Trying to access pass " + count + ", but material 'Probe' subshader (0) has only " + count + " valid passes.");
        }
        public static string CopyFromNullIsLogged()
        {
            Material material = Fresh();
            material.CopyPropertiesFromMaterial(null);
            Object.DestroyImmediate(material);
            return "log:Trying to copy properties from null material.";
        }
        public static string MaterialsFromTextUseTheErrorShader()
        {
#pragma warning disable 618
            Material material = new Material("Shader \"x\" {}");
#pragma warning restore 618
            Object.DestroyImmediate(material);
            return "log:Trying to create a material from string - this is no longer supported.";
        }
        public static string CopiesAndNullShadersAreChecked()
        {
            Material source = Fresh("Source");
            source.renderQueue = 2450;
            Material copy = new Material(source);
            string result = Check.All(Check.Equal("Source", copy.name, "copied name"), Check.Equal(2450, copy.renderQueue, "copied queue"),
                                      Check.Raises(() => new Material((Shader)null), "NullReferenceException", ""),
                                      Check.Raises(() => new Material((Material)null), "NullReferenceException", ""));
            Object.DestroyImmediate(source);
            Object.DestroyImmediate(copy);
            return result;
        }
        public static string GlobalShaderValuesRoundTrip()
        {
            Shader.SetGlobalInt("_GlobalCount", 7);
            Vector4 v; v.x = 1; v.y = 2; v.z = 3; v.w = 4;
            Shader.SetGlobalVector("_GlobalVec", v);
            int lod = Shader.globalMaximumLOD;
            Shader.globalMaximumLOD = 300;
            int stored = Shader.globalMaximumLOD;
            Shader.globalMaximumLOD = lod;
            return Check.All(Check.Equal(7, Shader.GetGlobalInt("_GlobalCount"), "int"), Check.Equal(3f, Shader.GetGlobalVector("_GlobalVec").z, "vector"),
                             Check.Equal(1f, Shader.GetGlobalMatrix("_GlobalUnset").m22, "identity"), Check.Equal(0f, Shader.GetGlobalColor("_GlobalUnsetColor").a, "zero"),
                             Check.Equal(300, stored, "lod"), Check.Equal(true, Shader.Find("No/Such Shader") == null, "not found"));
        }
    }
}

namespace GameCode
{
    // Cases over a material of a real shader (made by the test).
    public static class ShaderMaterialBindingCases
    {
        public static string TextureTransformsKeepTheOtherHalf(Shader shader)
        {
            Material material = new Material(shader);
            Vector2 offset; offset.x = 0.25f; offset.y = 0.5f;
            Vector2 scale; scale.x = 2; scale.y = 3;
            material.SetTextureScale("_MainTex", scale);
            material.SetTextureOffset("_MainTex", offset);
            Vector2 keptScale = material.GetTextureScale("_MainTex");
            material.SetTextureScale("_MainTex", offset);
            Vector2 keptOffset = material.GetTextureOffset("_MainTex");
            string result = Check.All(Check.Equal(3f, keptScale.y, "scale kept"), Check.Equal(0.5f, keptOffset.y, "offset kept"),
                                      Check.Equal(true, material.HasProperty("_MainTex"), "declared"),
                                      Check.Equal(false, material.HasProperty("_Undeclared"), "undeclared"),
                                      Check.Equal(true, material.shader == shader, "shader"));
            Object.DestroyImmediate(material);
            return result;
        }
        public static string TagsAndPassesComeFromTheShader(Shader shader)
        {
            Material material = new Material(shader);
            material.SetOverrideTag("RenderType", "Cutout");
            string result = Check.All(Check.Equal("Cutout", material.GetTag("RenderType", false), "override"),
                                      Check.Equal("none", material.GetTag("NoSuchTag", true, "none"), "default"),
                                      Check.Equal(1, material.passCount, "passes"), Check.Equal("FORWARD", material.GetPassName(0), "pass name"),
                                      Check.Equal(0, material.FindPass("FORWARD"), "found"), Check.Equal(-1, material.FindPass("Nope"), "missing"),
                                      Check.Equal(2005, material.renderQueue, "shader queue"), Check.Equal(2005, shader.renderQueue, "queue"),
                                      Check.Equal(true, shader.isSupported, "supported"));
            Object.DestroyImmediate(material);
            return result;
        }
        public static string CopiesKeepSavedProperties(Shader shader)
        {
            Material source = new Material(shader);
            source.SetFloat("_Glossiness", 0.75f);
            Material copy = new Material(source);
            string result = Check.Near(0.75f, copy.GetFloat("_Glossiness"), "copied");
            Object.DestroyImmediate(source);
            Object.DestroyImmediate(copy);
            return result;
        }
    }
}

namespace GameCode
{
    public static class CameraBindingCases
    {
        static SorviEngine.Camera NewCamera(out GameObject owner)
        {
            owner = new GameObject("Eye");
            return owner.AddComponent<SorviEngine.Camera>();
        }
        static Vector3 V(float x, float y, float z)
        {
            Vector3 v; v.x = x; v.y = y; v.z = z;
            return v;
        }
        public static string SortAxisIsNormalised()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            camera.transparencySortAxis = V(0, 3, 4);
            Vector3 normalised = camera.transparencySortAxis;
            camera.transparencySortAxis = V(0, 0, 0);
            Vector3 fallback = camera.transparencySortAxis;
            string result = Check.All(Check.Near(0.6f, normalised.y, "y"), Check.Near(0.8f, normalised.z, "z"), Check.Equal(0f, normalised.x, "x"),
                                      Check.Equal(1f, fallback.z, "zero axis"), Check.Equal(0f, fallback.y, "zero axis y"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string LayerCullDistancesNeedExactly32()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            float[] distances = new float[32];
            distances[31] = 250;
            camera.layerCullDistances = distances;
            string result = Check.All(Check.Equal(250f, camera.layerCullDistances[31], "copied"), Check.Equal(32, camera.layerCullDistances.Length, "length"),
                                      Check.Raises(() => camera.layerCullDistances = new float[31], "SorviException", " Array needs to contain exactly 32 floats for layerCullDistances."),
                                      Check.Raises(() => camera.layerCullDistances = new float[33], "SorviException", " Array needs to contain exactly 32 floats for layerCullDistances."),
                                      Check.Raises(() => camera.layerCullDistances = null, "NullReferenceException", "(null)"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string EyesEventsAndCornersAreChecked()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            Rect whole; whole.m_XMin = 0; whole.m_YMin = 0; whole.m_Width = 1; whole.m_Height = 1;
            Vector3[] corners = new Vector3[4];
            camera.CalculateFrustumCorners(whole, 1, SorviEngine.Camera.MonoOrStereoscopicEye.Mono, corners);
            string result = Check.All(
                Check.Raises(() => camera.GetStereoViewMatrix((SorviEngine.Camera.StereoscopicEye)5), "ArgumentException", "Stereo eye 5 is out of range (0-1)"),
                Check.Raises(() => camera.SetStereoProjectionMatrix((SorviEngine.Camera.StereoscopicEye)(-1), new Matrix4x4()), "ArgumentException", "Stereo eye -1 is out of range (0-1)"),
                Check.Raises(() => camera.RemoveCommandBuffers((CameraEvent)23), "ArgumentException", "Camera event 23 is out of range (0-22)"),
                Check.Raises(() => camera.CalculateFrustumCorners(whole, 1, (SorviEngine.Camera.MonoOrStereoscopicEye)3, corners), "ArgumentException", "Eye 3 is out of range (0-2)"),
                Check.Raises(() => camera.CalculateFrustumCorners(whole, 1, SorviEngine.Camera.MonoOrStereoscopicEye.Mono, new Vector3[3]), "ArgumentException",
                             "The corners array must hold at least 4 elements"),
                Check.Equal(true, corners[2].z > 0.99f && corners[2].z < 1.01f, "corner at the distance"),
                Check.Equal(SorviEngine.Camera.MonoOrStereoscopicEye.Mono, camera.stereoActiveEye, "mono"), Check.Equal(31, SorviEngine.Camera.PreviewCullingLayer, "preview layer"),
                Check.Equal(0, camera.commandBufferCount, "no buffers"));
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string TargetBufferCountsAreLogged()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            RenderBuffer depth = new RenderBuffer();
            camera.SetTargetBuffers(new RenderBuffer[9], depth);
            camera.SetTargetBuffers(new RenderBuffer[0], depth);
            string result = Check.Raises(() => camera.SetTargetBuffers(new RenderBuffer(), depth), "ArgumentException",
                                         "Graphics.SetRenderTarget called with bad color RenderBuffer.");
            Object.DestroyImmediate(owner);
            return result == "" ? "log:Invalid color buffer count for SetTargetBuffers" : result;
        }
        public static string NullCopySourceIsLogged()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            camera.CopyFrom(null);
            Object.DestroyImmediate(owner);
            return "log:Camera to copy from must not be null";
        }
        public static string NullCubemapIsLogged()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            bool rendered = camera.RenderToCubemap((Cubemap)null);
            Object.DestroyImmediate(owner);
            return rendered ? "rendered" : "log:Cubemap must not be null";
        }
        public static string SettingsRoundTrip()
        {
            GameObject owner;
            SorviEngine.Camera camera = NewCamera(out owner);
            camera.fieldOfView = 45;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 500;
            camera.depth = 3;
            camera.cullingMask = 0x55;
            camera.clearFlags = CameraClearFlags.SolidColor;
            Color c; c.r = 0.25f; c.g = 0.5f; c.b = 0.75f; c.a = 1;
            camera.backgroundColor = c;
            camera.orthographic = true;
            camera.orthographicSize = 7;
            camera.hdr = true;
            camera.renderingPath = RenderingPath.DeferredShading;
            camera.depthTextureMode = DepthTextureMode.Depth;
            string result = Check.All(Check.Equal(45f, camera.fieldOfView, "fov"), Check.Equal(0.5f, camera.nearClipPlane, "near"),
                                      Check.Equal(500f, camera.farClipPlane, "far"), Check.Equal(3f, camera.depth, "depth"),
                                      Check.Equal(0x55, camera.cullingMask, "mask"), Check.Equal(CameraClearFlags.SolidColor, camera.clearFlags, "clear"),
                                      Check.Equal(0.75f, camera.backgroundColor.b, "background"), Check.Equal(true, camera.orthographic, "ortho"),
                                      Check.Equal(7f, camera.orthographicSize, "size"), Check.Equal(true, camera.allowHDR, "hdr is allowHDR"),
                                      Check.Equal(RenderingPath.DeferredShading, camera.renderingPath, "path"),
                                      Check.Equal(DepthTextureMode.Depth, camera.depthTextureMode, "depth texture"),
                                      Check.Equal(true, camera.targetTexture == null, "no target"));
            Object.DestroyImmediate(owner);
            SorviEngine.Camera.SetupCurrent(null);
            return Check.All(result, Check.RaisesDestroyed(() => { float f = camera.fieldOfView; }, "Camera"));
        }
        public static string AllCamerasRefusesAShortArray(int count)
        {
            SorviEngine.Camera[] exact = new SorviEngine.Camera[count + 1];
            int filled = SorviEngine.Camera.GetAllCameras(exact);
            return Check.All(Check.Equal(count, SorviEngine.Camera.allCamerasCount, "count"), Check.Equal(count, filled, "filled"),
                             Check.Equal(count, SorviEngine.Camera.allCameras.Length, "all"), Check.Equal(true, exact[count] == null, "tail untouched"),
                             Check.Raises(() => SorviEngine.Camera.GetAllCameras(new SorviEngine.Camera[count - 1]), "ArgumentException",
                                          "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size."),
                             Check.Raises(() => SorviEngine.Camera.GetAllCameras(null), "NullReferenceException", "(null)"));
        }
    }
}

namespace GameCode
{
    public static class CommandBufferBindingCases
    {
        static string Logged(string result, string text)
        {
            return result == "" ? "log:" + text : result;
        }
        public static string NameAndSizeFollowTheCommands()
        {
            CommandBuffer buffer = new CommandBuffer();
            string fresh = Check.All(Check.Equal("Unnamed command buffer", buffer.name, "name"), Check.Equal(0, buffer.sizeInBytes, "empty"));
            buffer.name = "Outline";
            buffer.SetGlobalFloat(Shader.PropertyToID("_Width"), 2);
            int recorded = buffer.sizeInBytes;
            buffer.ReleaseTemporaryRT(Shader.PropertyToID("_Temp"));
            buffer.BeginSample("x");
            buffer.EndSample("x");
            string result = Check.All(fresh, Check.Equal("Outline", buffer.name, "renamed"), Check.Equal(true, recorded > 0, "recorded"),
                                      Check.Equal(recorded, buffer.sizeInBytes, "release records nothing"));
            buffer.Clear();
            result = Check.All(result, Check.Equal(0, buffer.sizeInBytes, "cleared"));
            buffer.Release();
            return Check.All(result, Check.Raises(() => { string n = buffer.name; }, "NullReferenceException", "GetRef"));
        }
        public static string ArraysAndListsRefuseNullAndEmpty()
        {
            CommandBuffer buffer = new CommandBuffer();
            int id = Shader.PropertyToID("_Values");
            System.Collections.Generic.List<float> values = new System.Collections.Generic.List<float>(8);
            string result = Check.All(
                Check.Raises(() => buffer.SetGlobalFloatArray(id, new float[0]), "ArgumentException", "Zero-sized array is not allowed."),
                Check.Raises(() => buffer.SetGlobalFloatArray(id, (float[])null), "ArgumentNullException", "Value cannot be null.\nParameter name: values"),
                Check.Raises(() => buffer.SetGlobalFloatArray(id, values), "ArgumentException", "Zero-sized array is not allowed."),
                Check.Raises(() => buffer.SetGlobalVectorArray(id, (System.Collections.Generic.List<Vector4>)null), "ArgumentNullException",
                             "Value cannot be null.\nParameter name: values"),
                Check.Equal(0, buffer.sizeInBytes, "nothing recorded"));
            values.Add(1); values.Add(2);
            buffer.SetGlobalFloatArray(id, values);
            result = Check.All(result, Check.Equal(true, buffer.sizeInBytes > 0, "list recorded"),
                               Check.Raises(() => buffer.DrawMesh(null, new Matrix4x4(), null), "NullReferenceException", "mesh is null"),
                               Check.Raises(() => buffer.DrawRenderer(null, null), "NullReferenceException", "renderer is null"),
                               Check.Raises(() => buffer.DrawMeshInstanced(null, 0, null, 0, new Matrix4x4[2], 3), "ArgumentException",
                                            "Count (3) must be in the range 0 to 2."),
                               Check.Raises(() => buffer.DispatchCompute(null, -1, 1, 1, 1), "NullReferenceException", "computeShader is null"));
            buffer.Release();
            return result;
        }
        public static string TooManyTargetsAreLogged()
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], BuiltinRenderTextureType.CameraTarget);
            string result = Check.Equal(0, buffer.sizeInBytes, "nothing recorded");
            buffer.Release();
            return Logged(result, "Invalid color buffer count for SetRenderTarget");
        }
        public static string CamerasAndLightsHoldTheirBuffers()
        {
            GameObject owner = new GameObject("Eye");
            SorviEngine.Camera camera = owner.AddComponent<SorviEngine.Camera>();
            Light light = owner.AddComponent<Light>();
            CommandBuffer buffer = new CommandBuffer();
            buffer.name = "Held";
            camera.AddCommandBuffer(CameraEvent.AfterEverything, buffer);
            camera.AddCommandBuffer(CameraEvent.AfterEverything, buffer);
            CommandBuffer[] first = camera.GetCommandBuffers(CameraEvent.AfterEverything);
            CommandBuffer[] second = camera.GetCommandBuffers(CameraEvent.AfterEverything);
            string held = Check.All(Check.Equal(2, camera.commandBufferCount, "count"), Check.Equal(2, first.Length, "listed"),
                                    Check.Equal(true, (object)first[0] != (object)second[0], "new wrappers"), Check.Equal("Held", second[1].name, "same buffer"));
            buffer.Release();
            string kept = Check.Equal("Held", first[0].name, "wrapper keeps the buffer");
            camera.RemoveCommandBuffer(CameraEvent.AfterEverything, first[0]);
            light.AddCommandBuffer(LightEvent.AfterShadowMap, first[1]);
            string result = Check.All(held, kept, Check.Equal(0, camera.commandBufferCount, "removed every occurrence"),
                                      Check.Equal(1, light.commandBufferCount, "light"), Check.Equal("Held", light.GetCommandBuffers(LightEvent.AfterShadowMap)[0].name, "light buffer"),
                                      Check.Raises(() => camera.AddCommandBuffer(CameraEvent.AfterEverything, buffer), "NullReferenceException", "GetRef"),
                                      Check.Raises(() => light.AddCommandBuffer((LightEvent)6, first[1]), "ArgumentException", "Light event 6 is out of range (0-5)"),
                                      Check.Raises(() => camera.GetCommandBuffers((CameraEvent)(-1)), "ArgumentException", "Camera event -1 is out of range (0-22)"),
                                      Check.Raises(() => Graphics.ExecuteCommandBuffer(null), "NullReferenceException", "GetRef"));
            foreach (CommandBuffer wrapper in first) wrapper.Release();
            foreach (CommandBuffer wrapper in second) wrapper.Release();
            Object.DestroyImmediate(owner);
            return result;
        }
        public static string KernelsAreLookedUpByName(ComputeShader shader)
        {
            uint x = 9, y = 9, z = 9;
            string sizes = Check.Raises(() => shader.GetKernelThreadGroupSizes(0, out x, out y, out z), "SorviException", "Invalid kernel index passed.");
            shader.SetFloat("_Scale", 2);
            shader.SetInts("_Counts", 1, 2);
            return Check.All(Check.Raises(() => shader.FindKernel("Nope"), "SorviException", "FindKernel failed"),
                             Check.Equal(false, shader.HasKernel("Nope"), "no kernel"), sizes, Check.Equal(0u, x + y + z, "zero sizes"),
                             Check.Raises(() => shader.SetBuffer(0, "_Data", null), "NullReferenceException", ""),
                             Check.Raises(() => shader.SetTextureFromGlobal(0, "_Tex", "_NeverSetGlobal"), "SorviException", "SetTexture failed"));
        }
        public static string DispatchChecksTheKernel(ComputeShader shader)
        {
            CommandBuffer buffer = new CommandBuffer();
            string result = Check.All(Check.Raises(() => buffer.DispatchCompute(shader, -1, 1, 1, 1), "ArgumentException", "kernelIndex is negative"),
                                      Check.Raises(() => buffer.SetComputeBufferParam(shader, 0, "_Data", null), "NullReferenceException", "GetRef"));
            buffer.DispatchCompute(shader, 0, 2, 1, 1);
            buffer.SetComputeFloatParam(shader, "_Scale", 2);
            buffer.SetComputeIntParams(shader, "_Counts", 1, 2, 3);
            result = Check.All(result, Check.Equal(true, buffer.sizeInBytes > 0, "recorded"));
            buffer.Release();
            return result;
        }
    }
}

namespace GameCode
{
    public static class Texture2DBindingCases
    {
        static Color32[] Pattern(int count)
        {
            Color32[] colours = new Color32[count];
            for (int i = 0; i < count; ++i)
            {
                colours[i].r = (byte)(i * 16); colours[i].g = (byte)(255 - i); colours[i].b = 7; colours[i].a = 255;
            }
            return colours;
        }
        static string Logged(string result, string text)
        {
            return result == "" ? "log:" + text : result;
        }
        public static string CreationRefusesOversizedTextures()
        {
            return Check.Raises(() => new Texture2D(16385, 4), "SorviException", "Failed to create texture because of invalid parameters.");
        }
        public static string Pixels32RoundTrip()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.SetPixels32(Pattern(16));
            Color32[] read = texture.GetPixels32();
            string result = Check.All(Check.Equal(16, read.Length, "count"), Check.Equal((byte)80, read[5].r, "red"), Check.Equal((byte)240, read[15].g, "green"),
                                      Check.Equal(4, texture.width, "width"), Check.Equal(1, texture.mipmapCount, "mips"),
                                      Check.Equal(TextureFormat.RGBA32, texture.format, "format"), Check.Equal(0.25f, texture.texelSize.x, "texel"),
                                      Check.Equal(true, texture.GetPixels(0, 0, 65536, 65536) == null, "overflowing block"));
            texture.wrapMode = TextureWrapMode.Clamp;
            texture.filterMode = FilterMode.Point;
            texture.mipMapBias = 0.5f;
            result = Check.All(result, Check.Equal(TextureWrapMode.Clamp, texture.wrapMode, "wrap"), Check.Equal(FilterMode.Point, texture.filterMode, "filter"),
                               Check.Equal(0.5f, texture.mipMapBias, "bias"),
#pragma warning disable 618
                               Check.Equal((int)(texture.GetNativeTexturePtr().ToInt64() & 0xFFFFFFFF), texture.GetNativeTextureID(), "low 32 bits"));
#pragma warning restore 618
            Object.DestroyImmediate(texture);
            return result;
        }
        public static string Pixels32AtTheMipCountIsLogged()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, true);
            int count = texture.mipmapCount;
            texture.SetPixels32(Pattern(16), count);
            Object.DestroyImmediate(texture);
            return "log:SetPixels32 failed: invalid miplevel, must be between 0 and " + count;
        }
        public static string ShortBlocksAreLogged()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.SetPixels32(0, 0, 2, 2, Pattern(3));
            Object.DestroyImmediate(texture);
            return "log:SetPixels32 failed: array of size 3 cannot contain 2x2 area";
        }
        public static string RawDataMustCoverTheImage()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            byte[] raw = texture.GetRawTextureData();
            byte[] longer = new byte[raw.Length + 8];
            longer[4] = 200;
            texture.LoadRawTextureData(longer);
            string result = Check.All(Check.Equal(64, raw.Length, "raw size"), Check.Equal((byte)200, texture.GetPixels32()[1].r, "loaded"),
                                      Check.Raises(() => texture.LoadRawTextureData(new byte[raw.Length - 1]), "SorviException",
                                                   "LoadRawTextureData: not enough data provided (will result in overread)."));
            texture.LoadRawTextureData(IntPtr.Zero, 0);
            Object.DestroyImmediate(texture);
            return Logged(result, "No texture data provided to LoadRawTextureData");
        }
        public static string JpegQualityIsClamped()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.SetPixels32(Pattern(16));
            byte[] best = texture.EncodeToJPG(100), over = texture.EncodeToJPG(150);
            byte[] png = texture.EncodeToPNG();
            string result = Check.All(Check.Equal(true, best != null && over != null, "encoded"), Check.Equal(best.Length, over.Length, "same length"),
                                      Check.Equal(Convert.ToBase64String(best), Convert.ToBase64String(over), "same bytes"),
                                      Check.Equal((byte)0x89, png[0], "png signature"));
            Object.DestroyImmediate(texture);
            return result;
        }
        public static string UnreadableTexturesRefusePixelAccess()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.name = "Locked";
            texture.Apply(false, true);
            string result = Check.Raises(() => texture.GetPixel(0, 0), "SorviException",
                                         "Texture 'Locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.");
            Object.DestroyImmediate(texture);
            return result;
        }
    }
}

namespace GameCode
{
    public static class RenderTextureBindingCases
    {
        static object Hidden(object target, string field)
        {
            return target.GetType().GetField(field, System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(target);
        }
        public static string DepthBitsBecomeFormats()
        {
            RenderTexture texture = new RenderTexture(16, 16, 0);
            int[] bits = { 8, 32, 16, 0, -3, 24 };
            int[] read = { 16, 24, 16, 0, 0, 24 };
            string result = "";
            for (int i = 0; i < bits.Length; ++i)
            {
                texture.depth = bits[i];
                result = Check.All(result, Check.Equal(read[i], texture.depth, "depth " + bits[i]));
            }
            Object.DestroyImmediate(texture);
            return result;
        }
        public static string SizesAndDimensionsBeforeCreation()
        {
            RenderTexture texture = new RenderTexture(256, 256, 24);
            texture.height = 0;
            bool zeroHeight = texture.isPowerOfTwo;
            texture.width = 300;
            texture.height = 256;
            bool odd = texture.isPowerOfTwo;
            texture.dimension = TextureDimension.Tex3D;
#pragma warning disable 618
            bool volume = texture.isVolume;
            texture.isCubemap = false;
#pragma warning restore 618
            string result = Check.All(Check.Equal(true, zeroHeight, "256x0"), Check.Equal(false, odd, "300x256"), Check.Equal(true, volume, "volume"),
                                      Check.Equal(TextureDimension.Tex2D, texture.dimension, "back to 2D"), Check.Equal(300, texture.width, "width"),
                                      Check.Equal(false, texture.IsCreated(), "not created"));
            RenderTexture.ReleaseTemporary(null);
            Object.DestroyImmediate(texture);
            return result;
        }
        public static string DestroyedTexturesGiveEmptyBuffers()
        {
            RenderTexture texture = new RenderTexture(8, 8, 16);
            Object.DestroyImmediate(texture);
            RenderBuffer color = texture.colorBuffer;
            RenderBuffer depth = texture.depthBuffer;
            return Check.All(Check.Equal(0, (int)Hidden(color, "m_RenderTextureInstanceID"), "colour id"),
                             Check.Equal(IntPtr.Zero, (IntPtr)Hidden(color, "m_BufferPtr"), "colour surface"),
                             Check.Equal(0, (int)Hidden(depth, "m_RenderTextureInstanceID"), "depth id"),
                             Check.RaisesDestroyed(() => { int w = texture.width; }, "RenderTexture"));
        }
    }
}

namespace GameCode
{
    public static class MeshBindingCases
    {
        static Vector3[] Points(int count)
        {
            Vector3[] points = new Vector3[count];
            for (int i = 0; i < count; ++i)
                points[i].x = i;
            return points;
        }
        static Mesh Quad(int corners = 4)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = Points(corners);
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }
        static string RaisesInside(Action action, string exceptionClass, string message)
        {
            return Check.Raises(() =>
            {
                try { action(); }
                catch (System.Reflection.TargetInvocationException e) { throw e.InnerException; }
            }, exceptionClass, message);
        }
        public static string VertexCountsUpTo65535()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = Points(65535);
            int accepted = mesh.vertexCount;
            mesh.vertices = Points(65536);
            string result = Check.All(Check.Equal(65535, accepted, "accepted"), Check.Equal(65535, mesh.vertexCount, "kept"));
            Object.DestroyImmediate(mesh);
            return result == "" ? "log:Mesh.vertices is too large. A mesh may not have more than 65000 vertices." : result;
        }
        public static string SubmeshesAreChecked()
        {
            Mesh mesh = Quad();
            mesh.subMeshCount = 3;
            string three = Check.All(Check.Equal(3, mesh.subMeshCount, "three"),
                                     Check.Raises(() => mesh.GetIndexStart(5), "IndexOutOfRangeException", "Submesh index (5) is out of bounds (0-2)"),
                                     Check.Equal(0u, mesh.GetIndexStart(0), "start"), Check.Equal(6u, mesh.GetIndexCount(0), "count"));
            mesh.SetTriangles(new int[] { 0, 1, 2 }, -1);
            string result = Check.All(three, Check.Equal(1, mesh.subMeshCount, "one left"), Check.Equal(3, mesh.GetTriangles(0).Length, "triangles"),
                                      Check.Equal(MeshTopology.Triangles, mesh.GetTopology(0), "topology"));
            mesh.subMeshCount = -1;
            result = Check.All(result, Check.Equal(1, mesh.subMeshCount, "negative refused"));
            Object.DestroyImmediate(mesh);
            return result == "" ? "log:subMeshCount can't be set to negative value" : result;
        }
        public static string ArraySizesStayWithinTheArray()
        {
            Mesh mesh = Quad();
            System.Reflection.BindingFlags hidden = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            System.Reflection.MethodInfo setTriangles = typeof(Mesh).GetMethod("SetTrianglesImpl", hidden);
            System.Reflection.MethodInfo setChannel = typeof(Mesh).GetMethod("SetArrayForChannelImpl", hidden);
            string result = Check.All(
                RaisesInside(() => setTriangles.Invoke(mesh, new object[] { 0, new int[3], 6, true }), "ArgumentException",
                             "arraySize (6) must be between 0 and the array length (3)"),
                RaisesInside(() => setTriangles.Invoke(mesh, new object[] { 0, new int[3], -1, true }), "ArgumentException",
                             "arraySize (-1) must be between 0 and the array length (3)"),
                RaisesInside(() => setChannel.Invoke(mesh, new object[] { 0, 0, 3, new Vector3[2], 4 }), "ArgumentException",
                             "arraySize (4) must be between 0 and the array length (2)"),
                Check.Equal(6, mesh.triangles.Length, "kept"));
            Object.DestroyImmediate(mesh);
            return result;
        }
        public static string NormalsMustMatchTheVertices()
        {
            Mesh mesh = Quad();
            mesh.normals = Points(4);
            string set = Check.Equal(4, mesh.normals.Length, "set");
            mesh.normals = Points(3);
            string kept = Check.Equal(3f, mesh.normals[3].x, "kept");
            mesh.normals = null;
            string result = Check.All(set, kept, Check.Equal(0, mesh.normals.Length, "removed"));
            Object.DestroyImmediate(mesh);
            return result == "" ? "log:Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." : result;
        }
        public static string BlendShapesGrowInOrder()
        {
            Mesh mesh = Quad();
            mesh.AddBlendShapeFrame("Smile", 50, Points(4), null, null);
            mesh.AddBlendShapeFrame("Smile", 100, Points(4), null, null);
            mesh.AddBlendShapeFrame("Frown", 100, Points(4), null, null);
            Vector3[] deltas = new Vector3[4];
            mesh.GetBlendShapeFrameVertices(0, 1, deltas, null, null);
            string result = Check.All(Check.Equal(2, mesh.blendShapeCount, "shapes"), Check.Equal(2, mesh.GetBlendShapeFrameCount(0), "frames"),
                                      Check.Equal(100f, mesh.GetBlendShapeFrameWeight(0, 1), "weight"), Check.Equal("Frown", mesh.GetBlendShapeName(1), "name"),
                                      Check.Equal(1, mesh.GetBlendShapeIndex("Frown"), "index"), Check.Equal(-1, mesh.GetBlendShapeIndex("None"), "absent"),
                                      Check.Equal(2f, deltas[2].x, "deltas"),
                                      Check.Raises(() => mesh.AddBlendShapeFrame("Smile", 150, Points(4), null, null), "ArgumentException", "Blend shape name already exists"),
                                      Check.Raises(() => mesh.AddBlendShapeFrame("Frown", 100, Points(4), null, null), "ArgumentException",
                                                   "Blend shape frame weight must be greather than previous frame weight"),
                                      Check.Raises(() => mesh.GetBlendShapeName(2), "ArgumentException", "Blend shape index out of range."));
            mesh.ClearBlendShapes();
            result = Check.All(result, Check.Equal(0, mesh.blendShapeCount, "cleared"));
            Object.DestroyImmediate(mesh);
            return result;
        }
        public static string ListsAndBoundsRoundTrip()
        {
            Mesh mesh = new Mesh();
            List<Vector3> points = new List<Vector3>(Points(3));
            mesh.SetVertices(points);
            List<Vector3> read = new List<Vector3>();
            mesh.GetVertices(read);
            mesh.RecalculateBounds();
            Bounds b = mesh.bounds;
            string result = Check.All(Check.Equal(3, read.Count, "read"), Check.Equal(2f, read[2].x, "value"),
                                      Check.Equal(1f, b.m_Center.x, "centre"), Check.Equal(true, mesh.isReadable, "readable"));
            Object.DestroyImmediate(mesh);
            return result;
        }
    }
}

namespace GameCode
{
    public static class ProbeBindingCases
    {
        public static string ProxyVolumeFieldsRoundTrip()
        {
            GameObject owner = new GameObject("Volume");
            LightProbeProxyVolume volume = owner.AddComponent<LightProbeProxyVolume>();
            LightProbeGroup group = owner.AddComponent<LightProbeGroup>();
            volume.gridResolutionY = 8;
            volume.probeDensity = 2;
            volume.refreshMode = LightProbeProxyVolume.RefreshMode.ViaScripting;
            Vector3 size; size.x = 4; size.y = 5; size.z = 6;
            volume.sizeCustom = size;
            volume.Update();
            string result = Check.All(Check.Equal(8, volume.gridResolutionY, "y"), Check.Equal(2, volume.gridResolutionX, "x untouched"),
                                      Check.Equal(2f, volume.probeDensity, "density"),
                                      Check.Equal(LightProbeProxyVolume.RefreshMode.ViaScripting, volume.refreshMode, "refresh"),
                                      Check.Equal(5f, volume.sizeCustom.y, "size"), Check.Equal(0, group.probePositions.Length, "no group positions"));
            OcclusionArea area = owner.AddComponent<OcclusionArea>();
            OcclusionPortal portal = owner.AddComponent<OcclusionPortal>();
            Vector3 centre; centre.x = 1; centre.y = 2; centre.z = 3;
            area.center = centre;
            area.size = size;
            portal.open = false;
            result = Check.All(result, Check.Equal(2f, area.center.y, "centre"), Check.Equal(6f, area.size.z, "area size"),
                               Check.Equal(false, portal.open, "closed"),
                               Check.Equal(false, SorviEngineInternal.GIDebugVisualisation.cycleMode, "no debug view"),
                               Check.Equal(3, SorviEngineInternal.GIDebugVisualisation.texType, "irradiance at creation"));
            group.probePositions = new Vector3[3];
            result = Check.All(result, Check.Equal(0, group.probePositions.Length, "still none"));
            Object.DestroyImmediate(owner);
            return result;
        }
    }
}

namespace GameCode
{
    public static class SpriteRendererBindingCases
    {
        public static string FieldsRoundTripWithoutASprite()
        {
            GameObject owner = new GameObject("Sprite");
            SpriteRenderer renderer = owner.AddComponent<SpriteRenderer>();
            renderer.flipX = true;
            renderer.drawMode = SpriteDrawMode.Sliced;
            Vector2 size; size.x = 3; size.y = 2;
            renderer.size = size;
            renderer.tileMode = SpriteTileMode.Adaptive;
            renderer.adaptiveModeThreshold = 0.25f;
            Color c; c.r = 0.5f; c.g = 0.25f; c.b = 1; c.a = 1;
            renderer.color = c;
            string result = Check.All(Check.Equal(true, renderer.flipX, "flip"), Check.Equal(false, renderer.flipY, "no flip"),
                                      Check.Equal(SpriteDrawMode.Sliced, renderer.drawMode, "mode"), Check.Equal(3f, renderer.size.x, "size"),
                                      Check.Equal(SpriteTileMode.Adaptive, renderer.tileMode, "tile"), Check.Equal(0.25f, renderer.adaptiveModeThreshold, "threshold"),
                                      Check.Equal(0.25f, renderer.color.g, "colour"), Check.Equal(true, renderer.sprite == null, "no sprite"),
                                      Check.Raises(() => SorviEngine.Sprites.DataUtility.GetOuterUV(null), "NullReferenceException", ""));
            Object.DestroyImmediate(owner);
            return result;
        }
    }
}

namespace GameCode
{
    public static class SpriteBindingCases
    {
        static Rect R(float x, float y, float w, float h)
        {
            Rect r; r.m_XMin = x; r.m_YMin = y; r.m_Width = w; r.m_Height = h;
            return r;
        }
        public static string CreationChecksTheRectangle()
        {
            Texture2D texture = new Texture2D(64, 64, TextureFormat.RGBA32, false);
            Vector2 pivot; pivot.x = 0.5f; pivot.y = 0.5f;
            Sprite sprite = Sprite.Create(texture, R(0, 0, 64, 64), pivot, 100, 0, SpriteMeshType.FullRect);
            string result = Check.All(Check.Equal(true, sprite != null, "made"), Check.Equal(100f, sprite.pixelsPerUnit, "ppu"),
                                      Check.Equal(32f, sprite.pivot.x, "pivot in pixels"), Check.Equal(false, sprite.packed, "not packed"),
                                      Check.Equal(true, sprite.texture == texture, "texture"), Check.Equal(64f, sprite.rect.m_Width, "rect"),
                                      Check.Raises(() => Sprite.Create(texture, R(1, 0, 64, 64), pivot), "ArgumentException",
                                                   "Could not create sprite (1.000000, 0.000000, 64.000000, 64.000000) from a 64x64 texture."),
                                      Check.Raises(() => Sprite.Create(texture, R(-1, 0, 8, 8), pivot), "ArgumentException",
                                                   "Could not create sprite (-1.000000, 0.000000, 8.000000, 8.000000) from a 64x64 texture."),
                                      Check.Raises(() => Sprite.Create(texture, R(0, 0, 8, 8), pivot, 0), "ArgumentException",
                                                   "PixelToUnits must be set to a positive non-zero value."),
                                      Check.Raises(() => { SpritePackingMode m = sprite.packingMode; }, "SorviException", "Sprite is not packed."),
                                      Check.Equal(true, Sprite.Create(null, R(0, 0, 8, 8), pivot) == null, "no texture"));
            Object.DestroyImmediate(sprite);
            Object.DestroyImmediate(texture);
            return result;
        }
    }
}
