// Script behaviours that receive animation events; each records its call.
using System;
using System.Collections;
using System.Globalization;
using SorviEngine;

namespace GameCode
{
    public enum Mood
    {
        Calm = 0,
        Angry = 7,
    }

    public class EventReceiver : MonoBehaviour
    {
        public void Plain() { Calls.Record("Plain"); }
        public void WithFloat(float value) { Calls.Record("WithFloat " + value.ToString(CultureInfo.InvariantCulture)); }
        public void WithInt(int value) { Calls.Record("WithInt " + value); }
        public void WithString(string value) { Calls.Record("WithString " + value); }
        public void WithEnum(Mood value) { Calls.Record("WithEnum " + (int)value); }
        public void WithEvent(AnimationEvent value)
        {
            Calls.Record(string.Join(" ", new string[] {
                "WithEvent", value.functionName, value.stringParameter, value.intParameter.ToString(),
                value.isFiredByAnimator.ToString(), value.animatorClipInfo.weight.ToString(CultureInfo.InvariantCulture),
                value.animatorStateInfo.fullPathHash.ToString() }));
        }
        public void WithTransform(Transform value) { Calls.Record("WithTransform " + (value == null ? "null" : "set")); }
        public void WithBool(bool value) { Calls.Record("WithBool"); }
        public void TwoParameters(int a, int b) { Calls.Record("TwoParameters"); }
        public IEnumerator Later()
        {
            Calls.Record("Later.1");
            yield return null;
            Calls.Record("Later.2");
        }
    }

    // What scripts read of clips and legacy Animation components.
    public static class AnimationSettingsProbe
    {
        public static string ReadClip(AnimationClip clip)
        {
            try
            {
                return clip.legacy + " " + clip.humanMotion;
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
        public static string ReadAnimator(Animator animator)
        {
            string text = string.Join(" ", new string[] {
                animator.isOptimizable.ToString(), animator.isHuman.ToString(), animator.hasRootMotion.ToString(),
                animator.humanScale.ToString(), animator.leftFeetBottomHeight.ToString(),
                animator.rightFeetBottomHeight.ToString(), (animator.avatarRoot == animator.transform).ToString(),
                animator.fireEvents.ToString(), animator.playbackTime.ToString() });
            animator.cullingMode = AnimatorCullingMode.CullCompletely;
            animator.fireEvents = false;
            animator.Rebind();
            return text + " " + animator.cullingMode + " " + animator.fireEvents;
        }
        public static string ReadAnimation(Animation animation)
        {
            return animation.cullingType + " " + animation.animatePhysics;
        }
    }

    public class OtherReceiver : MonoBehaviour
    {
        public void Plain() { Calls.Record("Other Plain"); }
    }
}
