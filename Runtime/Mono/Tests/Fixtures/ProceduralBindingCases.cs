// Case tables of the procedural material bindings. The native side hands the
// cases a material "M" that is not readable, with the inputs "shade" (a
// ranged float) and "pattern" (an enum of two entries), and its one RAW
// output texture; the last case freezes the material.
using System;
using SorviEngine;

namespace GameCode
{
    public static class ProceduralBindingCases
    {
        public static string InputsAreReadAndWrittenByName(ProceduralMaterial material)
        {
            material.SetProceduralFloat("shade", 0.25f);
            material.SetProceduralFloat("missing", 3);
            return Check.All(Check.Equal(true, material.HasProceduralProperty("shade"), "has"),
                             Check.Equal(false, material.HasProceduralProperty("missing"), "has missing"),
                             Check.Near(0.25f, material.GetProceduralFloat("shade"), "shade"),
                             Check.Equal(0f, material.GetProceduralFloat("missing"), "missing"),
                             Check.Equal(false, material.GetProceduralBoolean("shade"), "boolean"),
                             Check.Equal(1, material.GetProceduralEnum("pattern"), "enum entry"),
                             Check.Equal(true, material.GetProceduralTexture("shade") == null, "texture"),
                             Check.Equal(true, ProceduralMaterial.isSupported, "supported"));
        }
        public static string DescriptionsGiveTenFieldsPerInputInOrder(ProceduralMaterial material)
        {
            ProceduralPropertyDescription[] all = material.GetProceduralPropertyDescriptions();
            if (all.Length != 2)
                return "descriptions " + all.Length;
            ProceduralPropertyDescription shade = all[0], pattern = all[1];
            return Check.All(Check.Equal("shade Shade Look", shade.name + " " + shade.label + " " + shade.group, "texts"),
                             Check.Equal(ProceduralPropertyType.Float, shade.type, "type"),
                             Check.Equal(true, shade.hasRange, "range"),
                             Check.Equal("0 1 0.25", shade.minimum + " " + shade.maximum + " " + shade.step, "limits"),
                             Check.Equal(0, shade.enumOptions.Length, "no options"),
                             Check.Equal("amount", string.Join(" ", shade.componentLabels), "components"),
                             Check.Equal("pattern", pattern.name, "second"),
                             Check.Equal(false, pattern.hasRange, "second range"),
                             Check.Equal("stripes dots", string.Join(" ", pattern.enumOptions), "options"));
        }
        public static string LoadingAndReadableFlags(ProceduralMaterial material)
        {
            material.isLoadTimeGenerated = true;
            string result = Check.All(Check.Equal(ProceduralLoadingBehavior.Generate, material.loadingBehavior, "behaviour"),
                                      Check.Equal(true, material.isLoadTimeGenerated, "load time"),
                                      Check.Equal(false, material.isReadable, "readable"),
                                      Check.Equal(false, material.isProcessing, "processing"),
                                      Check.Equal(1, material.GetGeneratedTextures().Length, "textures"),
                                      Check.Equal(true, material.GetGeneratedTexture("M_diffuse") != null, "by name"),
                                      Check.Equal(true, material.GetGeneratedTexture("M_normal") == null, "other name"));
            material.isLoadTimeGenerated = false;
            return result;
        }
        public static string ATextureKnowsItsMaterialAndKind(ProceduralMaterial material)
        {
            ProceduralTexture texture = material.GetGeneratedTexture("M_diffuse");
            return Check.All(Check.Equal(true, texture.GetProceduralMaterial() == material, "material"),
                             Check.Equal(ProceduralOutputType.Diffuse, texture.GetProceduralOutputType(), "output"),
                             Check.Equal(true, texture.hasAlpha, "alpha"),
                             Check.Equal(false, texture.HasBeenGenerated(), "generated"));
        }
        public static string PixelsOfANonReadableOutputAreRefused(ProceduralMaterial material)
        {
            Color32[] pixels = material.GetGeneratedTexture("M_diffuse").GetPixels32(0, 0, 1, 1);
            if (pixels == null || pixels.Length < 1)
                return "no pixel array";
            return "log:The isReadable property of Substance M should be set to true in order to use GetPixels32 on " +
                   "its texture outputs.";
        }
        public static string ZFrozenMaterialsRefuseChangesAndKeepTheirValues(ProceduralMaterial material)
        {
            material.FreezeAndReleaseSourceData();
            material.FreezeAndReleaseSourceData();
            string frozen = "ProceduralMaterial M has been frozen with FreezeAndReleaseSourceData() and {0}() cannot be used anymore.";
            return Check.All(Check.Equal(true, material.isFrozen, "frozen"),
                             Check.Raises(() => material.SetProceduralFloat("shade", 1), "InvalidOperationException",
                                          string.Format(frozen, "SetProceduralFloat")),
                             Check.Raises(() => material.SetProceduralBoolean("anything", true), "InvalidOperationException",
                                          string.Format(frozen, "SetProceduralBoolean")),
                             Check.Raises(() => material.RebuildTexturesImmediately(), "InvalidOperationException",
                                          string.Format(frozen, "RebuildTexturesImmediately")),
                             Check.Raises(() => material.isReadable = true, "InvalidOperationException",
                                          string.Format(frozen, "isReadable")),
                             Check.Near(0.25f, material.GetProceduralFloat("shade"), "kept"));
        }
    }
}
