// The script side of meshes: vertex channels, indices and submeshes, bounds,
// skinning, blend shapes, native buffers and combining.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        int m_MeshInstanceID;
        int m_SubMeshIndex;
        Matrix4x4 m_Transform;
        public Mesh mesh { get { return CombineInstanceHelper.GetMesh(m_MeshInstanceID); } set { m_MeshInstanceID = Object.InstanceIDOrZero(value); } }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }

    internal static partial class CombineInstanceHelper
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Mesh GetMesh(int instanceID);
    }

    internal static partial class StaticBatchingHelper
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Mesh InternalCombineVertices(Array instances, string meshName);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalCombineIndices(Array submeshInstances, Mesh combinedMesh);
    }

    public partial class Mesh
    {
        internal enum InternalShaderChannel { Vertex = 0, Normal = 1, Color = 2, TexCoord0 = 3, TexCoord1 = 4, TexCoord2 = 5, TexCoord3 = 6, Tangent = 7 }
        internal enum InternalVertexChannelType { Float = 0, Color = 2 }

        public Mesh() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(Mesh mono);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear(bool keepVertexLayout);
        public void Clear() { Clear(true); }
        public extern bool isReadable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern bool canAccess { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int subMeshCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern MeshTopology GetTopology(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern uint GetIndexStart(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern uint GetIndexCount(int submesh);
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } set { INTERNAL_set_bounds(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_bounds(ref Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBounds();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateNormals();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MarkDynamic();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void UploadMeshData(bool markNoLogerReadable);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Optimize();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool HasChannel(InternalShaderChannel channel);

        // Channels: 2-, 3- or 4-component float elements, or colours.
        T[] GetChannel<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim)
        {
            if (canAccess)
                return HasChannel(channel) ? (T[])GetAllocArrayFromChannelImpl(channel, format, dim) : new T[0];
            PrintErrorCantAccessMesh(channel);
            return new T[0];
        }
        void SetChannel(InternalShaderChannel channel, InternalVertexChannelType format, int dim, Array values, int count)
        {
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dim, values, count);
            else
                PrintErrorCantAccessMesh(channel);
        }
        void SetChannelList<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim, List<T> values)
        {
            Array items = values != null ? ExtractArrayFromList(values) : null;
            SetChannel(channel, format, dim, items, values != null ? values.Count : 0);
        }
        void GetChannelList<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim, List<T> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            if (!canAccess) { PrintErrorCantAccessMesh(channel); return; }
            values.Clear();
            if (!HasChannel(channel)) return;
            if (values.Capacity < vertexCount) values.Capacity = vertexCount;
            ResizeList(values, vertexCount);
            GetArrayFromChannelImpl(channel, format, dim, ExtractArrayFromList(values));
        }

        public Vector3[] vertices { get { return GetChannel<Vector3>(InternalShaderChannel.Vertex, InternalVertexChannelType.Float, 3); }
                                    set { SetChannel(InternalShaderChannel.Vertex, InternalVertexChannelType.Float, 3, value, Length(value)); } }
        public Vector3[] normals { get { return GetChannel<Vector3>(InternalShaderChannel.Normal, InternalVertexChannelType.Float, 3); }
                                   set { SetChannel(InternalShaderChannel.Normal, InternalVertexChannelType.Float, 3, value, Length(value)); } }
        public Vector4[] tangents { get { return GetChannel<Vector4>(InternalShaderChannel.Tangent, InternalVertexChannelType.Float, 4); }
                                    set { SetChannel(InternalShaderChannel.Tangent, InternalVertexChannelType.Float, 4, value, Length(value)); } }
        public Vector2[] uv { get { return GetChannel<Vector2>(InternalShaderChannel.TexCoord0, InternalVertexChannelType.Float, 2); }
                              set { SetChannel(InternalShaderChannel.TexCoord0, InternalVertexChannelType.Float, 2, value, Length(value)); } }
        public Vector2[] uv2 { get { return GetChannel<Vector2>(InternalShaderChannel.TexCoord1, InternalVertexChannelType.Float, 2); }
                               set { SetChannel(InternalShaderChannel.TexCoord1, InternalVertexChannelType.Float, 2, value, Length(value)); } }
        public Vector2[] uv3 { get { return GetChannel<Vector2>(InternalShaderChannel.TexCoord2, InternalVertexChannelType.Float, 2); }
                               set { SetChannel(InternalShaderChannel.TexCoord2, InternalVertexChannelType.Float, 2, value, Length(value)); } }
        public Vector2[] uv4 { get { return GetChannel<Vector2>(InternalShaderChannel.TexCoord3, InternalVertexChannelType.Float, 2); }
                               set { SetChannel(InternalShaderChannel.TexCoord3, InternalVertexChannelType.Float, 2, value, Length(value)); } }
        public Color[] colors { get { return GetChannel<Color>(InternalShaderChannel.Color, InternalVertexChannelType.Float, 4); }
                                set { SetChannel(InternalShaderChannel.Color, InternalVertexChannelType.Float, 4, value, Length(value)); } }
        public Color32[] colors32 { get { return GetChannel<Color32>(InternalShaderChannel.Color, InternalVertexChannelType.Color, 4); }
                                    set { SetChannel(InternalShaderChannel.Color, InternalVertexChannelType.Color, 4, value, Length(value)); } }
        public void SetVertices(List<Vector3> inVertices) { SetChannelList(InternalShaderChannel.Vertex, InternalVertexChannelType.Float, 3, inVertices); }
        public void GetVertices(List<Vector3> vertices) { GetChannelList(InternalShaderChannel.Vertex, InternalVertexChannelType.Float, 3, vertices); }
        public void SetNormals(List<Vector3> inNormals) { SetChannelList(InternalShaderChannel.Normal, InternalVertexChannelType.Float, 3, inNormals); }
        public void SetTangents(List<Vector4> inTangents) { SetChannelList(InternalShaderChannel.Tangent, InternalVertexChannelType.Float, 4, inTangents); }
        public void SetColors(List<Color> inColors) { SetChannelList(InternalShaderChannel.Color, InternalVertexChannelType.Float, 4, inColors); }
        public void SetColors(List<Color32> inColors) { SetChannelList(InternalShaderChannel.Color, InternalVertexChannelType.Color, 4, inColors); }
        public void SetUVs(int channel, List<Vector2> uvs) { SetChannelList((InternalShaderChannel)(3 + channel), InternalVertexChannelType.Float, 2, uvs); }
        public void SetUVs(int channel, List<Vector3> uvs) { SetChannelList((InternalShaderChannel)(3 + channel), InternalVertexChannelType.Float, 3, uvs); }
        public void SetUVs(int channel, List<Vector4> uvs) { SetChannelList((InternalShaderChannel)(3 + channel), InternalVertexChannelType.Float, 4, uvs); }
        static int Length(Array values) { return values != null ? values.Length : 0; }

        public int[] triangles
        {
            get { if (canAccess) return GetTrianglesImpl(-1); PrintErrorCantAccessMeshForIndices(); return new int[0]; }
            set { if (canAccess) SetTrianglesImpl(-1, value, Length(value), true); else PrintErrorCantAccessMeshForIndices(); }
        }
        public int[] GetTriangles(int submesh)
        {
            if (!canAccess) { PrintErrorCantAccessMeshForIndices(); return new int[0]; }
            if (submesh < 0 || submesh >= subMeshCount) { PrintErrorBadSubmeshIndexTriangles(); return new int[0]; }
            return GetTrianglesImpl(submesh);
        }
        public void SetTriangles(int[] triangles, int submesh, bool calculateBounds = true)
        {
            if (canAccess) SetTrianglesImpl(submesh, triangles, Length(triangles), calculateBounds); else PrintErrorCantAccessMeshForIndices();
        }
        public void SetTriangles(List<int> triangles, int submesh, bool calculateBounds = true)
        {
            if (canAccess) SetTrianglesImpl(submesh, ExtractArrayFromList(triangles), triangles != null ? triangles.Count : 0, calculateBounds);
            else PrintErrorCantAccessMeshForIndices();
        }
        public int[] GetIndices(int submesh)
        {
            if (!canAccess) { PrintErrorCantAccessMeshForIndices(); return new int[0]; }
            if (submesh < 0 || submesh >= subMeshCount) { PrintErrorBadSubmeshIndexIndices(); return new int[0]; }
            return GetIndicesImpl(submesh);
        }
        public void SetIndices(int[] indices, MeshTopology topology, int submesh, bool calculateBounds = true)
        {
            if (canAccess) SetIndicesImpl(submesh, topology, indices, Length(indices), calculateBounds); else PrintErrorCantAccessMeshForIndices();
        }

        public extern BoneWeight[] boneWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Matrix4x4[] bindposes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int blendShapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ClearBlendShapes();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetBlendShapeName(int shapeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetBlendShapeIndex(string blendShapeName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetBlendShapeFrameCount(int shapeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetBlendShapeFrameWeight(int shapeIndex, int frameIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetBlendShapeFrameVertices(int shapeIndex, int frameIndex, Vector3[] deltaVertices, Vector3[] deltaNormals, Vector3[] deltaTangents);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddBlendShapeFrame(string shapeName, float frameWeight, Vector3[] deltaVertices, Vector3[] deltaNormals, Vector3[] deltaTangents);
        public extern int vertexBufferCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public IntPtr GetNativeVertexBufferPtr(int bufferIndex) { IntPtr p; INTERNAL_CALL_GetNativeVertexBufferPtr(this, bufferIndex, out p); return p; }
        public IntPtr GetNativeIndexBufferPtr() { IntPtr p; INTERNAL_CALL_GetNativeIndexBufferPtr(this, out p); return p; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes = true, bool useMatrices = true);

        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim, Array values, int arraySize);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Array GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim, Array values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool SetTrianglesImpl(int submesh, Array triangles, int arraySize, bool calculateBounds);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool SetIndicesImpl(int submesh, MeshTopology topology, Array indices, int arraySize, bool calculateBounds);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int[] GetTrianglesImpl(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int[] GetIndicesImpl(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Array ExtractArrayFromList(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResizeList(object list, int size);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorCantAccessMesh(InternalShaderChannel channel);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorCantAccessMeshForIndices();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorBadSubmeshIndexTriangles();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorBadSubmeshIndexIndices();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNativeVertexBufferPtr(Mesh self, int index, out IntPtr value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNativeIndexBufferPtr(Mesh self, out IntPtr value);
    }
}
