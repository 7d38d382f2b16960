// Case tables of the renderer-family component bindings (see BindingCases.cs).
using System;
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
            return Check.All(result, Check.Raises(() => { int n = group.lodCount; }, "NullReferenceException", ""));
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
}
