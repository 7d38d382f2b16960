// Scripts that drive a legacy Animation and its states; each check writes one
// line the tests compare.
using System;
using System.Reflection;
using System.Text;
using SorviEngine;

namespace GameCode
{
    public static class LegacyAnimationProbe
    {
        static string Raised(Action action)
        {
            try
            {
                action();
                return "nothing";
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + ": " + e.InnerException.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // Adds two events at one time and samples the clip on the game object.
        public static string ClipCalls(AnimationClip clip, GameObject go)
        {
            AnimationEvent first = new AnimationEvent();
            first.time = 0.5f;
            first.functionName = "First";
            first.intParameter = 7;
            AnimationEvent second = new AnimationEvent();
            second.time = 0.5f;
            second.functionName = "Second";
            clip.AddEvent(first);
            clip.AddEvent(second);
            clip.SampleAnimation(go, 1.0f);
            return "x " + go.transform.localPosition.x + " null go " + Raised(() => clip.SampleAnimation(null, 0.0f)) +
                   " null event " + Raised(() => clip.AddEvent(null));
        }

        // The component has a default legacy clip "Walk" over [0, 2] and a clip
        // "Run"; plain is a clip not marked legacy.
        public static string Run(Animation a, AnimationClip plain)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            MethodInfo atIndex = typeof(Animation).GetMethod("GetStateAtIndex", BindingFlags.NonPublic | BindingFlags.Instance);

            AnimationState walk = a["Walk"];
            line("same " + ReferenceEquals(walk, a["Walk"]) + " missing " + (a["nope"] == null) + " clips " + a.GetClipCount());
            line("default " + (a.clip == walk.clip) + " " + walk.name + " length " + walk.length);
            walk.wrapMode = WrapMode.Loop;
            walk.time = 2.5f;
            line("time " + walk.time + " normalized " + walk.normalizedTime + " wrap " + walk.wrapMode);
            walk.normalizedTime = 0.25f;
            walk.speed = 2.0f;
            line("time " + walk.time + " speed " + walk.speed + " normalizedSpeed " + walk.normalizedSpeed);
            walk.normalizedSpeed = 0.25f;
            walk.layer = 3;
            walk.weight = 0.5f;
            walk.blendMode = AnimationBlendMode.Additive;
            walk.name = "Stroll";
            line("speed " + walk.speed + " layer " + walk.layer + " weight " + walk.weight + " " + walk.blendMode + " " + walk.name + " " + (a["Stroll"] == walk));
            walk.name = "Walk";
            walk.enabled = true;
            line("enabled " + walk.enabled + " playing " + a.isPlaying);
            walk.enabled = false;

            line("play nope " + a.Play("nope"));
            AnimationState queued = a.PlayQueued("Walk", QueueMode.PlayNow, PlayMode.StopSameLayer);
            line("queued " + (queued != null ? queued.name : "null") + " playing " + a.IsPlaying("Walk") + " unknown " + (a.PlayQueued("nope") == null));
            a.Stop();
            line("stopped " + a.isPlaying + " " + a.IsPlaying("Walk"));

            a.animateOnlyIfVisible = true;
            line("culling " + a.cullingType + " " + a.animateOnlyIfVisible);
            a.cullingType = AnimationCullingType.AlwaysAnimate;
            a.animatePhysics = true;
            a.playAutomatically = false;
            a.wrapMode = WrapMode.PingPong;
            line("settings " + a.animateOnlyIfVisible + " " + a.animatePhysics + " " + a.playAutomatically + " " + a.wrapMode);
            a.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 5, 6));
            line("bounds " + a.localBounds.m_Center + " " + a.localBounds.m_Extents);

            line("mix null " + Raised(() => walk.AddMixingTransform(null)));
            line("remove unknown " + Raised(() => walk.RemoveMixingTransform(a.transform)));
            line("add null " + Raised(() => a.AddClip(null, "x")));
            line("out of bounds " + Raised(() => atIndex.Invoke(a, new object[] { 99 })));
            line("negative " + Raised(() => atIndex.Invoke(a, new object[] { -1 })));

            a.AddClip(walk.clip, "Tail", 0, 10);
            a.AddClip(plain, "Plain");
            line("added " + (a["Tail"] != null) + " plain " + (a["Plain"] == null));
            AnimationState run = a["Run"];
            a.RemoveClip("Run");
            line("removed " + (a["Run"] == null) + " stale " + Raised(() => { float t = run.time; }));
            a.RemoveClip(walk.clip);
            line("default play " + a.Play() + " stale " + Raised(() => walk.enabled = true));
            line("null clip " + Raised(() => a.RemoveClip((AnimationClip)null)));
            return log.ToString();
        }
    }
}
