// The terrain data asset as scripts reach it: its height field's sizes,
// heights, steepness and height edits, its layers, trees and prototypes.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed class TerrainData : Object
    {
        public TerrainData() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(TerrainData data);
        public extern int heightmapWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public int heightmapResolution
        {
            get { return Internal_heightmapResolution; }
            set { Internal_heightmapResolution = Math.Min(value, 34816); }
        }
        private extern int Internal_heightmapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float thickness { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_size(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int GetAdjustedSize(int size);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetHeight(int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetInterpolatedHeight(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetSteepness(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float[,] GetHeights(int xBase, int yBase, int width, int height);

        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);

        public extern int alphamapLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int treeInstanceCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TreeInstance[] treeInstances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TreePrototype[] treePrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern SplatPrototype[] splatPrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern DetailPrototype[] detailPrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public TreeInstance GetTreeInstance(int index) { TreeInstance value; INTERNAL_CALL_GetTreeInstance(this, index, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTreeInstance(TerrainData self, int index, out TreeInstance value);
        public void SetTreeInstance(int index, TreeInstance instance) { INTERNAL_CALL_SetTreeInstance(this, index, ref instance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTreeInstance(TerrainData self, int index, ref TreeInstance instance);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern float GetAlphamapResolutionInternal();
    }
}
