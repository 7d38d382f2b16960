// The script side of culling groups: spheres the engine classifies per camera
// as visible or not and by distance band, queried by scripts and reported to
// them as state changes.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct BoundingSphere
    {
        public Vector3 position;
        public float radius;

        public BoundingSphere(Vector3 pos, float rad)
        {
            position = pos;
            radius = rad;
        }
    }

    // One sphere's change of state; a state byte holds the visible bit (7)
    // and the distance band (bits 0-6).
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
        const byte kIsVisibleMask = 1 << 7;
        const byte kDistanceMask = (1 << 7) - 1;

        int m_Index;
        byte m_PrevState;
        byte m_ThisState;

        public int index { get { return m_Index; } }
        public bool isVisible { get { return (m_ThisState & kIsVisibleMask) != 0; } }
        public bool wasVisible { get { return (m_PrevState & kIsVisibleMask) != 0; } }
        public bool hasBecomeVisible { get { return isVisible && !wasVisible; } }
        public bool hasBecomeInvisible { get { return !isVisible && wasVisible; } }
        public int currentDistance { get { return m_ThisState & kDistanceMask; } }
        public int previousDistance { get { return m_PrevState & kDistanceMask; } }
    }

    internal enum CullingQueryOptions
    {
        Normal = 0,
        IgnoreVisibility = 1,
        IgnoreDistance = 2
    }

    public sealed partial class CullingGroup : IDisposable
    {
        public delegate void StateChanged(CullingGroupEvent sphere);

        internal IntPtr m_Ptr;
        StateChanged m_OnStateChanged;

        public CullingGroup() { Init(); }
        ~CullingGroup()
        {
            if (m_Ptr != IntPtr.Zero)
                FinalizerFailure();
        }

        public StateChanged onStateChanged
        {
            get { return m_OnStateChanged; }
            set { m_OnStateChanged = value; }
        }
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Camera targetCamera
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingSpheres(BoundingSphere[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingSphereCount(int count);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EraseSwapBack(int index);
        public int QueryIndices(bool visible, int[] result, int firstIndex)
        {
            return QueryIndices(visible, -1, CullingQueryOptions.IgnoreDistance, result, firstIndex);
        }
        public int QueryIndices(int distanceIndex, int[] result, int firstIndex)
        {
            return QueryIndices(false, distanceIndex, CullingQueryOptions.IgnoreVisibility, result, firstIndex);
        }
        public int QueryIndices(bool visible, int distanceIndex, int[] result, int firstIndex)
        {
            return QueryIndices(visible, distanceIndex, CullingQueryOptions.Normal, result, firstIndex);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsVisible(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetDistance(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingDistances(float[] distances);
        public void SetDistanceReferencePoint(Vector3 point) { INTERNAL_CALL_SetDistanceReferencePoint(this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetDistanceReferencePoint(Transform transform);

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void FinalizerFailure();
        [MethodImpl(MethodImplOptions.InternalCall)] extern int QueryIndices(bool visible, int distanceIndex, CullingQueryOptions options, int[] result, int firstIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDistanceReferencePoint(CullingGroup self, ref Vector3 point);

        // The engine's state changes of one evaluation: 8-byte records
        // (sphere index, previous state, current state, two bytes unused).
        internal static unsafe void SendEvents(CullingGroup group, IntPtr events, int count)
        {
            StateChanged handler = group != null ? group.m_OnStateChanged : null;
            if (handler == null || events == IntPtr.Zero)
                return;
            CullingGroupEvent* records = (CullingGroupEvent*)events.ToPointer();
            for (int i = 0; i < count; ++i)
                handler(records[i]);
        }
    }
}
