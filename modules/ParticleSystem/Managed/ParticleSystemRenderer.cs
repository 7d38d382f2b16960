// The script side of the particle renderer: its render settings, its
// meshes, its trail material and the vertex streams it writes.
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum ParticleSystemRenderMode
    {
        Billboard = 0,
        Stretch = 1,
        HorizontalBillboard = 2,
        VerticalBillboard = 3,
        Mesh = 4,
        None = 5
    }

    public enum ParticleSystemSortMode { None = 0, Distance = 1, OldestInFront = 2, YoungestInFront = 3 }

    public enum ParticleSystemRenderSpace { View = 0, World = 1, Local = 2, Facing = 3 }

    public enum ParticleSystemVertexStream
    {
        Position = 0,
        Normal = 1,
        Tangent = 2,
        Color = 3,
        UV0 = 4,
        UV1 = 5,
        UV2 = 6,
        UV3 = 7,
        SheetBlend = 8,
        SheetFrame = 9,
        Center = 10,
        CornerIndex = 11,
        Size1 = 12,
        Size2 = 13,
        Size3 = 14,
        Rotation1 = 15,
        Rotation3 = 16,
        Spin1 = 17,
        Spin3 = 18,
        Velocity = 19,
        Speed = 20,
        Age = 21,
        InverseLifetime = 22,
        FixedRandom1 = 23,
        FixedRandom2 = 24,
        FixedRandom3 = 25,
        FixedRandom4 = 26,
        ChangingRandom1 = 27,
        ChangingRandom2 = 28,
        ChangingRandom3 = 29,
        ChangingRandom4 = 30,
        CustomA1 = 31,
        CustomA2 = 32,
        CustomA3 = 33,
        CustomA4 = 34,
        CustomB1 = 35,
        CustomB2 = 36,
        CustomB3 = 37,
        CustomB4 = 38
    }

    public sealed class ParticleSystemRenderer : Renderer
    {
        public extern ParticleSystemRenderMode renderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern ParticleSystemSortMode sortMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float lengthScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float velocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float cameraVelocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern ParticleSystemRenderSpace alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public Vector3 pivot
        {
            get { Vector3 value; INTERNAL_get_pivot(out value); return value; }
            set { INTERNAL_set_pivot(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pivot(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_pivot(ref Vector3 value);
        public extern float sortingFudge
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float minParticleSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float maxParticleSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float normalDirection
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Material trailMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public int meshCount { get { return Internal_GetMeshCount(); } }
        public extern int activeVertexStreamsCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetMeshes(Mesh[] meshes);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMeshes(Mesh[] meshes, int size);
        public void SetMeshes(Mesh[] meshes) { SetMeshes(meshes, meshes != null ? meshes.Length : 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetMeshCount();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetActiveVertexStreamsInternal(int[] streams, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetActiveVertexStreamsInternal(int[] streams);

        public void SetActiveVertexStreams(List<ParticleSystemVertexStream> streams)
        {
            int[] values = new int[streams.Count];
            for (int i = 0; i < values.Length; ++i)
                values[i] = (int)streams[i];
            SetActiveVertexStreamsInternal(values, values.Length);
        }

        public void GetActiveVertexStreams(List<ParticleSystemVertexStream> streams)
        {
            int[] values = new int[activeVertexStreamsCount];
            int n = GetActiveVertexStreamsInternal(values);
            streams.Clear();
            for (int i = 0; i < n; ++i)
                streams.Add((ParticleSystemVertexStream)values[i]);
        }
    }
}
