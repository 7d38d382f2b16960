// Case tables of the small rendering components and value holders (see BindingCases.cs).
using System;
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
                             Check.Raises(() => { float f = projector.nearClipPlane; }, "NullReferenceException", ""));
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
            owner.AddComponent<Camera>();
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
