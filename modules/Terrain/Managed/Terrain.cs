// The terrain component, the tree component and the records that cross
// between scripts and the terrain data: placed trees and the tree, splat and
// detail prototypes.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        public float rotation;
        public Color32 color;
        public Color32 lightmapColor;
        public int prototypeIndex;
        internal int temporaryDistance;
    }

    public sealed class TreePrototype
    {
        public GameObject prefab;
        public float bendFactor;
    }

    public sealed class SplatPrototype
    {
        public Texture2D texture;
        public Texture2D normalMap;
        public Vector2 tileSize = new Vector2 { x = 15, y = 15 };
        public Vector2 tileOffset;
        public Vector4 specularMetallic;
        public float smoothness;
    }

    public sealed class DetailPrototype
    {
        public GameObject prototype;
        public Texture2D prototypeTexture;
        public Color healthyColor = new Color { r = 0.2627f, g = 0.9765f, b = 0.1647f, a = 1 };
        public Color dryColor = new Color { r = 0.8039f, g = 0.7373f, b = 0.1020f, a = 1 };
        public float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2;
        public float noiseSpread = 0.1f;
        public float bendFactor = 0.1f;
        public int renderMode = 2;
        public int usePrototypeMesh;
    }

    public sealed class Terrain : Behaviour
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern TerrainData GetTerrainDataInternal();
        public extern float treeDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeBillboardDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeCrossFadeLength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int treeMaximumFullLODCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float detailObjectDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float detailObjectDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float heightmapPixelError { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int heightmapMaximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float basemapDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int lightmapIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int realtimeLightmapIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool castShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool drawHeightmap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool drawTreesAndFoliage { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeLODBiasMultiplier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_SampleHeight(this, ref worldPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_SampleHeight(Terrain self, ref Vector3 worldPosition);
        public void AddTreeInstance(TreeInstance instance) { INTERNAL_CALL_AddTreeInstance(this, ref instance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddTreeInstance(Terrain self, ref TreeInstance instance);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ApplyDelayedHeightmapModification();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Flush();
        public Vector3 GetPosition() { Vector3 value; INTERNAL_CALL_GetPosition(this, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPosition(Terrain self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetSplatMaterialPropertyBlock(MaterialPropertyBlock properties);
        public void GetSplatMaterialPropertyBlock(MaterialPropertyBlock dest) { Internal_GetSplatMaterialPropertyBlock(dest); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetSplatMaterialPropertyBlock(MaterialPropertyBlock dest);

        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject CreateTerrainGameObject(TerrainData assignTerrain);
    }

    public sealed class Tree : Component
    {
        public extern bool hasSpeedTreeWind { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
