// Scripts that create and fill the engine's other texture kinds and ask for
// shader property ids; each check writes one line the tests compare.
using System;
using System.Runtime.InteropServices;
using System.Text;
using SorviEngine;

namespace GameCode
{
    public static class TextureProbe
    {
        static StringBuilder log = new StringBuilder();

        static void Line(string text) { log.Append(text).Append('\n'); }

        static string Created(Func<object> make)
        {
            try
            {
                return make() != null ? "created" : "null";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static string Bytes(Color32 c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

        public static string Cubemaps()
        {
            log.Length = 0;
            Cubemap cube = new Cubemap(64, TextureFormat.RGBA32, true);
            Line("cube mips " + cube.mipmapCount + " format " + (int)cube.format);
            Color red = new Color { r = 1, g = 0, b = 0, a = 1 };
            cube.SetPixel(CubemapFace.PositiveY, 1, 2, red);
            Color read = cube.GetPixel(CubemapFace.PositiveY, 1, 2);
            Color other = cube.GetPixel(CubemapFace.NegativeY, 1, 2);
            Line("pixel " + read.r + "," + read.g + "," + read.b + "," + read.a + " other face " + other.r);
            Color[] level = new Color[32 * 32];
            for (int i = 0; i < level.Length; ++i)
                level[i] = new Color { r = 0, g = 1, b = 0, a = 1 };
            cube.SetPixels(level, CubemapFace.NegativeZ, 1);
            Color[] back = cube.GetPixels(CubemapFace.NegativeZ, 1);
            Line("level 1 of -Z " + back.Length + " green " + back[1023].g);
            cube.Apply();
            cube.SmoothEdges();
            Line("smoothed, +Y " + cube.GetPixel(CubemapFace.PositiveY, 1, 2).r);
            Line("npot without mips " + Created(() => new Cubemap(48, TextureFormat.RGBA32, false)));
            Line("npot with mips " + Created(() => new Cubemap(48, TextureFormat.RGBA32, true)));
            Line("too large " + Created(() => new Cubemap(32768, TextureFormat.RGBA32, false)));
            return log.ToString();
        }

        public static string Volumes()
        {
            log.Length = 0;
            Texture3D volume = new Texture3D(4, 2, 2, TextureFormat.RGBA32, false);
            Color32[] fresh = volume.GetPixels32();
            Line("volume depth " + volume.depth + " texels " + fresh.Length + " first " + Bytes(fresh[0]));
            Color32[] colours = new Color32[16];
            for (int i = 0; i < colours.Length; ++i)
                colours[i] = new Color32 { r = (byte)i, g = 2, b = 3, a = 4 };
            volume.SetPixels32(colours);
            Line("last " + Bytes(volume.GetPixels32(0)[15]));
            volume.SetPixels32(new Color32[15]);
            Line("after short set " + Bytes(volume.GetPixels32()[15]));
            Color[] floats = volume.GetPixels(0);
            floats[0] = new Color { r = 1, g = 1, b = 1, a = 0 };
            volume.SetPixels(floats);
            Line("first as floats " + Bytes(volume.GetPixels32()[0]) + " of " + floats.Length);
            volume.Apply(false, true);
            Line("too wide " + Created(() => new Texture3D(2049, 1, 1, TextureFormat.RGBA32, false)));
            Line("compressed " + Created(() => new Texture3D(4, 4, 4, TextureFormat.DXT1, false)));
            return log.ToString();
        }

        public static string Unsupported()
        {
            log.Length = 0;
            Line("array " + Created(() => new Texture2DArray(4, 4, 2, TextureFormat.RGBA32, false)));
            Line("cube array " + Created(() => new CubemapArray(4, 1, TextureFormat.RGBA32, false)));
            Line("sparse " + Created(() => new SparseTexture(256, 256, TextureFormat.RGBA32, 1)));
            return log.ToString();
        }

        // On a device with array textures.
        public static string Arrays()
        {
            log.Length = 0;
            Texture2DArray array = new Texture2DArray(4, 4, 3, TextureFormat.RGBA32, true);
            Color32[] slice = array.GetPixels32(2, 0);
            Line("array depth " + array.depth + " texels " + slice.Length + " first " + Bytes(slice[0]));
            Color32[] colours = new Color32[4];
            for (int i = 0; i < colours.Length; ++i)
                colours[i] = new Color32 { r = 9, g = (byte)i, b = 7, a = 255 };
            array.SetPixels32(colours, 1, 1);
            Line("slice 1 level 1 " + Bytes(array.GetPixels32(1, 1)[3]) + " slice 2 level 1 " + Bytes(array.GetPixels32(2, 1)[3]));
            Line("slice 3 " + (array.GetPixels32(3, 0) == null ? "refused" : "read"));
            Color[] top = array.GetPixels(0);
            top[5] = new Color { r = 0, g = 0, b = 0, a = 0 };
            array.SetPixels(top, 0);
            Line("slice 0 texel 5 " + Bytes(array.GetPixels32(0)[5]) + " of " + top.Length);
            array.Apply(false);

            CubemapArray cubes = new CubemapArray(4, 2, TextureFormat.RGBA32, false, true);
            Color[] face = cubes.GetPixels(CubemapFace.NegativeX, 1);
            Line("cube array count " + cubes.cubemapCount + " face texels " + face.Length + " alpha " + face[0].a);
            Color[] blue = new Color[16];
            for (int i = 0; i < blue.Length; ++i)
                blue[i] = new Color { r = 0, g = 0, b = 1, a = 1 };
            cubes.SetPixels(blue, CubemapFace.PositiveZ, 1);
            Line("+Z red of cube 1 " + cubes.GetPixels32(CubemapFace.PositiveZ, 1)[15].r + " of cube 0 " +
                 cubes.GetPixels32(CubemapFace.PositiveZ, 0)[15].r);
            cubes.SetPixels32(new Color32[17], CubemapFace.PositiveZ, 1);
            cubes.Apply(false, true);
            return log.ToString();
        }

        // The id of a copy of the name rebuilt from its UTF-8 text.
        static int Reference(string name)
        {
            return Shader.PropertyToID(Encoding.UTF8.GetString(Encoding.UTF8.GetBytes(name)));
        }

        // Each name as "same" when the script string gives the id its UTF-8
        // text gives, with the id.
        public static string PropertyNames()
        {
            log.Length = 0;
            Line("null " + Shader.PropertyToID(null));
            string[] names = { "", "_MainTex", new string('a', 255), new string('b', 256), "_Couleur\u00e9" };
            foreach (string name in names)
            {
                int id = Shader.PropertyToID(name);
                Line("length " + name.Length + (id == Reference(name) && id >= 0 ? " same" : " differs " + id));
            }
            Line("distinct " + (Shader.PropertyToID("_MainTex") != Shader.PropertyToID("_Couleur\u00e9")));
            return log.ToString();
        }
        static string Zone(CustomRenderTextureUpdateZone z)
        {
            return z.updateZoneCenter.x + "," + z.updateZoneCenter.y + "," + z.updateZoneCenter.z + " size " + z.updateZoneSize.x + ","
                   + z.updateZoneSize.y + " rotation " + z.rotation + " pass " + z.passIndex + " swap " + z.needSwap;
        }

        // The settings and zones of a custom render texture the engine made
        // (256 x 256, no material), as a script changes and reads them.
        public static string CustomTexture(CustomRenderTexture texture)
        {
            log.Length = 0;
            Color tint = new Color();
            tint.r = 0.25f; tint.g = 0.5f; tint.b = 0.75f; tint.a = 1f;
            texture.initializationColor = tint;
            Color back = texture.initializationColor;
            Line("init colour " + back.r + "," + back.g + "," + back.b + "," + back.a);
            texture.updateMode = CustomRenderTextureUpdateMode.Realtime;
            texture.initializationMode = CustomRenderTextureUpdateMode.OnLoad;
            texture.cubemapFaceMask = 5;
            texture.doubleBuffered = true;
            texture.wrapUpdateZones = true;
            texture.shaderPass = 3;
            Line("modes " + texture.updateMode + " " + texture.initializationMode + " mask " + texture.cubemapFaceMask + " double "
                 + texture.doubleBuffered + " wrap " + texture.wrapUpdateZones + " pass " + texture.shaderPass);
            Line("material " + (texture.material == null) + " init material " + (texture.initializationMaterial == null)
                 + " init texture " + (texture.initializationTexture == null));

            CustomRenderTextureUpdateZone a = new CustomRenderTextureUpdateZone();
            a.updateZoneCenter.x = 0.5f; a.updateZoneCenter.y = 0.25f; a.updateZoneCenter.z = 0f;
            a.updateZoneSize.x = 0.5f; a.updateZoneSize.y = 0.5f; a.updateZoneSize.z = 1f;
            a.rotation = 45f; a.passIndex = -1;
            CustomRenderTextureUpdateZone b = a;
            b.updateZoneCenter.x = 0.75f; b.passIndex = 1; b.needSwap = true;
            texture.SetUpdateZones(new CustomRenderTextureUpdateZone[] { a, b });
            var zones = new System.Collections.Generic.List<CustomRenderTextureUpdateZone>();
            texture.GetUpdateZones(zones);
            Line("zones " + zones.Count);
            foreach (CustomRenderTextureUpdateZone z in zones)
                Line("zone " + Zone(z));
            texture.updateZoneSpace = CustomRenderTextureUpdateZoneSpace.Pixel;
            texture.GetUpdateZones(zones);
            Line("space " + texture.updateZoneSpace + " first " + Zone(zones[0]));
            texture.ClearUpdateZones();
            texture.GetUpdateZones(zones);
            Line("cleared " + zones.Count);
            try
            {
                texture.SetUpdateZones(null);
            }
            catch (Exception e)
            {
                Line("null zones " + e.GetType().Name);
            }
            texture.updateMode = CustomRenderTextureUpdateMode.OnDemand;
            texture.initializationMode = CustomRenderTextureUpdateMode.OnDemand;
            texture.Update(2);
            texture.Initialize();
            return log.ToString();
        }
        // A reflection probe the engine made, without a game object, as a
        // script sets and reads it.
        public static string ReflectionProbeSettings(ReflectionProbe probe)
        {
            log.Length = 0;
            probe.mode = SorviEngine.Rendering.ReflectionProbeMode.Realtime;
            probe.refreshMode = SorviEngine.Rendering.ReflectionProbeRefreshMode.ViaScripting;
            probe.importance = -3;
            Vector3 size = new Vector3();
            size.x = -4; size.y = 6; size.z = 8;
            probe.size = size;
            Vector3 centre = new Vector3();
            centre.x = 1; centre.y = 2; centre.z = 3;
            probe.center = centre;
            probe.resolution = 64;
            probe.intensity = 0.5f;
            Bounds box = probe.bounds;
            Line("probe " + probe.mode + " " + probe.refreshMode + " importance " + probe.importance + " resolution " + probe.resolution
                 + " intensity " + probe.intensity);
            Line("bounds " + box.m_Center.x + "," + box.m_Center.y + "," + box.m_Center.z + " extents " + box.m_Extents.x + ","
                 + box.m_Extents.y + "," + box.m_Extents.z);
            Line("render " + probe.RenderProbe() + " finished " + probe.IsFinishedRendering(0));
            Line("limits " + ReflectionProbe.minBakedCubemapResolution + " " + ReflectionProbe.maxBakedCubemapResolution
                 + " texture " + (probe.texture == null));
            return log.ToString();
        }
        // The engine's cubemap blend as scripts reach it: without a target or
        // an input it draws nothing and answers false.
        public static string CubemapBlend()
        {
            log.Length = 0;
            Cubemap a = new Cubemap(4, TextureFormat.RGBA32, false);
            Cubemap b = new Cubemap(4, TextureFormat.RGBA32, false);
            Line("blend no target " + ReflectionProbe.BlendCubemap(a, b, 0.5f, null) + " no input "
                 + ReflectionProbe.BlendCubemap(null, b, 0.5f, null));
            return log.ToString();
        }
        // A renderer without a game object has no probes: the list is
        // emptied; no list at all raises.
        public static string ClosestReflectionProbes(Renderer renderer)
        {
            log.Length = 0;
            var list = new System.Collections.Generic.List<SorviEngine.Rendering.ReflectionProbeBlendInfo>();
            list.Add(new SorviEngine.Rendering.ReflectionProbeBlendInfo());
            renderer.GetClosestReflectionProbes(list);
            Line("closest " + list.Count);
            try
            {
                renderer.GetClosestReflectionProbes(null);
            }
            catch (System.ArgumentNullException)
            {
                Line("closest without a list raises");
            }
            return log.ToString();
        }
    }
}
