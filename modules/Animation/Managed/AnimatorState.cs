// The Animator's status, recorder, avatar and clip information as scripts
// see them.
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum AnimatorRecorderMode { Offline = 0, Playback = 1, Record = 2 }

    public enum AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 }

    public sealed partial class Animator
    {
        public extern bool isRootPositionOrRotationControlledByCurves { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AnimatorUpdateMode updateMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StartPlayback();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StopPlayback();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StartRecording(int frameCount);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StopRecording();
        public extern bool hasTransformHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int layerCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float speed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool logWarnings { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float recorderStartTime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float recorderStopTime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern AnimatorRecorderMode recorderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Avatar avatar { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsControlled(Transform transform);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetCurrentAnimatorClipInfoCount(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetNextAnimatorClipInfoCount(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimatorClipInfo[] GetCurrentAnimatorClipInfo(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimatorClipInfo[] GetNextAnimatorClipInfo(int layerIndex);
        public void GetCurrentAnimatorClipInfo(int layerIndex, List<AnimatorClipInfo> clips) { GetAnimatorClipInfoInternal(layerIndex, true, clips); }
        public void GetNextAnimatorClipInfo(int layerIndex, List<AnimatorClipInfo> clips) { GetAnimatorClipInfoInternal(layerIndex, false, clips); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetAnimatorClipInfoInternal(int layerIndex, bool isCurrent, object clips);
    }
}
