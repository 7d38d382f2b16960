// Cases of the terrain bindings: each answers what it read, one line per
// check, for the test to compare.
using System;
using SorviEngine;

namespace GameCode
{
    public static class TerrainBindingCases
    {
        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static string Heights()
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 500;
            string o = "resolution " + data.heightmapResolution;
            data.heightmapResolution = 0;
            o += " " + data.heightmapResolution + "\n";
            int n = data.heightmapResolution;
            float[,] all = data.GetHeights(0, 0, n, n);
            o += "whole " + all.GetLength(0) + "x" + all.GetLength(1) + "\n";
            o += Message(() => data.GetHeights(0, 0, n + 1, n)) + "\n";
            float[,] raised = new float[2, 3];
            raised[1, 2] = 0.5f;
            data.SetHeights(4, 6, raised);
            o += "set " + data.GetHeights(6, 7, 1, 1)[0, 0] + " " + data.GetHeight(6, 7) + "\n";
            SorviEngine.Object.DestroyImmediate(data, true);
            return o;
        }

        public static string Component(Terrain terrain)
        {
            terrain.lightmapIndex = 65536;
            string o = "lightmap " + terrain.lightmapIndex;
            terrain.lightmapIndex = 3;
            o += " " + terrain.lightmapIndex;
            terrain.lightmapIndex = 65535;
            o += " " + terrain.lightmapIndex + "\n";
            terrain.treeLODBiasMultiplier = 0f;
            o += "bias " + terrain.treeLODBiasMultiplier + "\n";
            return o;
        }
    }
}
