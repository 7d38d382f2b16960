// The script side of level-of-detail groups: the levels as LOD values and the
// group's fields; the native side validates what scripts set.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum LODFadeMode
    {
        None = 0,
        CrossFade = 1,
        SpeedTree = 2
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct LOD
    {
        public float screenRelativeTransitionHeight;
        public float fadeTransitionWidth;
        public Renderer[] renderers;

        public LOD(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.fadeTransitionWidth = 0.0f;
            this.renderers = renderers;
        }
    }

    public partial class LODGroup : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float crossFadeAnimationDuration
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public Vector3 localReferencePoint
        {
            get { Vector3 value; INTERNAL_get_localReferencePoint(out value); return value; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }
        public extern float size
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern LODFadeMode fadeMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool animateCrossFading
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int lodCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBounds();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ForceLOD(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern LOD[] GetLODs();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLODs(LOD[] lods);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localReferencePoint(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localReferencePoint(ref Vector3 value);
    }
}
