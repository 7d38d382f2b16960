// Scripts that make and edit animation clips; each check writes one line the
// tests compare.
using System;
using System.Text;
using SorviEngine;

namespace GameCode
{
    public static class AnimationClipProbe
    {
        static Keyframe Key(float time, float value, float slope)
        {
            Keyframe key = new Keyframe();
            key.m_Time = time;
            key.m_Value = value;
            key.m_InTangent = slope;
            key.m_OutTangent = slope;
            return key;
        }

        public static string ClipAsset(GameObject go)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            AnimationClip clip = new AnimationClip();
            // A clip without curves or events runs over (0, 1).
            line("new " + clip.length + " " + clip.frameRate + " " + clip.empty + " " + clip.legacy + " " + clip.events.Length);
            AnimationCurve rise = new AnimationCurve(Key(0.5f, 0.0f, 2.0f), Key(2.0f, 3.0f, 2.0f));
            clip.SetCurve("", typeof(Transform), "localPosition.x", rise); // refused: not legacy
            line("refused " + clip.length);
            clip.legacy = true;
            clip.SetCurve("", typeof(Transform), "localPosition.x", rise);
            line("curve " + clip.length + " " + clip.legacy);
            clip.SampleAnimation(go, 2.0f);
            line("sampled " + go.transform.localPosition.x);
            clip.frameRate = 30.0f;
            clip.frameRate = 0.0f; // refused
            clip.wrapMode = WrapMode.PingPong;
            line("rate " + clip.frameRate + " wrap " + clip.wrapMode);
            Bounds bounds = new Bounds();
            bounds.m_Center = new Vector3(1.0f, 2.0f, 3.0f);
            bounds.m_Extents = new Vector3(0.5f, 0.5f, 0.5f);
            clip.localBounds = bounds;
            line("bounds " + clip.localBounds.m_Center.y + " " + clip.localBounds.m_Extents.x);

            AnimationEvent first = new AnimationEvent();
            first.time = 0.5f;
            first.functionName = "Step";
            first.intParameter = 3;
            AnimationEvent second = new AnimationEvent();
            second.time = 1.0f;
            second.functionName = "Land";
            clip.events = new AnimationEvent[] { first, second };
            AnimationEvent[] read = clip.events;
            line("events " + read.Length + " " + read[0].functionName + " " + read[0].intParameter + " " + read[1].time +
                 " " + read[1].isFiredByLegacy + " " + read[1].isFiredByAnimator);
            line("null element " + AnimatorParameterProbe.Raised(() => clip.events = new AnimationEvent[] { first, null }) + " kept " + clip.events.Length);
            clip.events = null;
            line("none " + clip.events.Length);
            line("null type " + AnimatorParameterProbe.Raised(() => clip.SetCurve("", null, "localPosition.x", rise)));
            clip.SetCurve("", typeof(Transform), "localPosition", null);
            line("removed " + clip.length);
            clip.SetCurve("", typeof(Transform), "localPosition.x", rise);
            clip.EnsureQuaternionContinuity();
            clip.ClearCurves();
            line("cleared " + clip.length + " " + clip.empty);
            SorviEngine.Object.DestroyImmediate(clip);
            return log.ToString();
        }
    }
}
