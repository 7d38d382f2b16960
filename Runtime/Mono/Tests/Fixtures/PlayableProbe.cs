// Scripts that build and drive playable graphs; each check writes one line
// the tests compare.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Experimental.Director;

namespace GameCode
{
    public class LoggingPlayable : ScriptPlayable
    {
        public static StringBuilder log = new StringBuilder();

        public LoggingPlayable() { log.Append("constructed\n"); }
        public void OnGraphStart() { log.Append("start\n"); }
        public void OnGraphStop() { log.Append("stop\n"); }
        public void OnPlayStateChanged(FrameData data, PlayState state) { log.Append("state " + (int)state + "\n"); }
        public void PrepareFrame(FrameData data)
        {
            log.Append("prepare " + data.deltaTime + " evaluate " + data.evaluate + " weight " + data.weight + "\n");
        }
        public void ProcessFrame(FrameData data, object userData) { log.Append("process " + userData + "\n"); }
        public void OnDestroy() { log.Append("destroyed\n"); }
    }

    public class SilentPlayable : ScriptPlayable
    {
    }

    public static class PlayableProbe
    {
        static StringBuilder log = new StringBuilder();
        static PlayableGraph callbackGraph;

        static void Line(string text) { log.Append(text).Append('\n'); }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "nothing";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string Handles()
        {
            log.Length = 0;
            Line("default time " + Raised(() => { double t = new PlayableHandle().time; }));
            Line("default graph " + Raised(() => new PlayableGraph().Play()));
            PlayableGraph graph = PlayableGraph.CreateGraph();
            Line("graph valid " + graph.IsValid() + " done " + graph.IsDone());
            PlayableHandle a = graph.CreatePlayable();
            PlayableHandle b = graph.CreatePlayable();
            Line("connect " + graph.Connect(a, 0, b, -1) + " inputs " + b.inputCount + " weight " + b.GetInputWeight(0));
            Line("missing weight " + b.GetInputWeight(3) + " input -1 valid " + b.GetInput(-1).IsValid()
                 + " input 1 valid " + b.GetInput(1).IsValid() + " input 0 is a " + (b.GetInput(0).time == a.time));
            b.SetInputWeight(0, -2f);
            Line("negative weight kept " + b.GetInputWeight(0));
            Line("count " + graph.playableCount + " roots " + graph.rootPlayableCount);
            graph.DestroyPlayable(a);
            Line("destroyed valid " + a.IsValid() + " count " + graph.playableCount);
            Line("destroyed time " + Raised(() => { double t = a.time; }));
            PlayableOutput output = graph.CreateScriptOutput("out");
            output.sourcePlayable = b;
            output.weight = 0.5f;
            Line("outputs " + graph.scriptOutputCount + " weight " + output.weight + " port " + output.sourceInputPort
                 + " source " + (output.sourcePlayable.inputCount == 1));
            graph.Destroy();
            Line("after destroy valid " + graph.IsValid());
            Line("after destroy play " + Raised(() => graph.Play()));
            Line("null type " + Raised(() => { PlayableHandle h; graph.CreateScriptPlayable(null, out h); }));
            return log.ToString();
        }

        public static string AnimationPlayables()
        {
            log.Length = 0;
            PlayableGraph g = PlayableGraph.CreateGraph();
            PlayableHandle clip = g.CreateAnimationClipPlayable(null);
            Line("clip valid " + clip.IsValid() + " no clip " + (AnimationClipPlayable.GetAnimationClip(clip) == null)
                 + " speed " + AnimationClipPlayable.GetSpeed(clip) + " foot IK " + AnimationClipPlayable.GetApplyFootIK(clip)
                 + " inputs fixed " + !clip.canChangeInputs + " type " + clip.GetPlayableType().Name);
            AnimationClipPlayable.SetSpeed(clip, 2f);
            AnimationClipPlayable.SetRemoveStartOffset(clip, true);
            Line("speed " + AnimationClipPlayable.GetSpeed(clip) + " remove offset " + AnimationClipPlayable.GetRemoveStartOffset(clip));
            PlayableHandle mixer = g.CreateAnimationMixerPlayable(3, true);
            Line("mixer inputs " + mixer.inputCount + " type " + mixer.GetPlayableType().Name);
            PlayableHandle offset = g.CreateAnimationOffsetPlayable(new Vector3 { x = 1, y = 2, z = 3 },
                                                                    new Quaternion { x = 0, y = 0, z = 0, w = 1 });
            Vector3 p = AnimationOffsetPlayable.GetPosition(offset);
            Line("offset " + p.x + "," + p.y + "," + p.z + " rotation w " + AnimationOffsetPlayable.GetRotation(offset).w);
            PlayableOutput o = g.CreateAnimationOutput("anim", null);
            o.sourcePlayable = mixer;
            Line("animation outputs " + g.GetAnimationOutputCount() + " script outputs " + g.scriptOutputCount
                 + " no target " + (AnimationPlayableOutput.GetTarget(o) == null) + " source " + o.sourcePlayable.IsValid());
            g.DestroyPlayable(clip);
            Line("destroyed clip speed " + Raised(() => AnimationClipPlayable.GetSpeed(clip)));
            g.DestroyAnimationOutput(o);
            Line("after output destroy " + g.GetAnimationOutputCount() + " valid " + o.IsValid());
            g.Destroy();
            return log.ToString();
        }

        public static string StartCallbacks()
        {
            LoggingPlayable.log.Length = 0;
            callbackGraph = PlayableGraph.CreateGraph();
            PlayableHandle h;
            object instance = callbackGraph.CreateScriptPlayable(typeof(LoggingPlayable), out h);
            PlayableOutput output = callbackGraph.CreateScriptOutput("script");
            output.sourcePlayable = h;
            output.userData = "data";
            string line = "instance " + (instance is LoggingPlayable) + " same " + (h.GetObject() == instance)
                + " type " + h.GetPlayableType().Name + " destroyable " + h.canDestroy + "\n";
            callbackGraph.Play();
            callbackGraph.Stop();
            string text = LoggingPlayable.log.ToString() + line;
            LoggingPlayable.log.Length = 0;
            return text;
        }

        public static string ReadCallbacks()
        {
            string text = LoggingPlayable.log.ToString();
            LoggingPlayable.log.Length = 0;
            return text;
        }

        public static string EvaluateCallbacks()
        {
            LoggingPlayable.log.Length = 0;
            callbackGraph.Evaluate(0.5f);
            return LoggingPlayable.log.ToString();
        }

        public static string DestroyCallbacks()
        {
            LoggingPlayable.log.Length = 0;
            callbackGraph.Destroy();
            return LoggingPlayable.log.ToString();
        }
    }
}
