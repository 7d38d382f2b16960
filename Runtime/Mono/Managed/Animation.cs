// The script side of the animation classes' stored settings.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // When a legacy Animation animates.
    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1,
    }

    public sealed partial class AnimationClip : Motion
    {
        public extern bool legacy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool humanMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // How an Animator animates while its renderers are not visible.
    public enum AnimatorCullingMode
    {
        AlwaysAnimate = 0,
        CullUpdateTransforms = 1,
        CullCompletely = 2,
    }

    public sealed partial class Animator : Behaviour
    {
        public extern bool isOptimizable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasRootMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float humanScale { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float leftFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float rightFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Transform avatarRoot { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AnimatorCullingMode cullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool fireEvents
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float playbackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void Rebind() { Rebind(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Rebind(bool writeDefaultValues);

        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public float GetFloat(string name) { return GetFloatString(name); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetAnimatorStateInfoInternal(layerIndex, false, out info);
            return info;
        }
        public AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetAnimatorStateInfoInternal(layerIndex, true, out info);
            return info;
        }
        public void Play(string stateName, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            CrossFadeInternal(StringToHash(stateName), 0.0f, layer, normalizedTime);
        }
        public void CrossFade(string stateName, float transitionDuration, int layer = -1,
                              float normalizedTime = float.NegativeInfinity)
        {
            CrossFadeInternal(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsInTransition(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetLayerWeight(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLayerWeight(int layerIndex, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Update(float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatString(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBoolString(string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool GetBoolString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntegerString(string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntegerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTriggerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ResetTriggerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetAnimatorStateInfoInternal(int layerIndex, bool next, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void CrossFadeInternal(int stateNameHash, float transitionDuration, int layer, float normalizedTime);
    }

    // What an Animator runs: a controller asset or an override of one.
    public partial class RuntimeAnimatorController : Object
    {
    }

    public sealed partial class AnimatorOverrideController : RuntimeAnimatorController
    {
    }

    // The legacy animation component.
    public sealed partial class Animation : Behaviour
    {
        public extern AnimationCullingType cullingType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool animatePhysics { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
