// Cases of the particle event and trigger bindings: each answers what it
// read, one line per check, for the test to compare.
using System;
using System.Collections.Generic;
using SorviEngine;

namespace GameCode
{
    public static class ParticleBindingCases
    {
        static string Raises(Action action)
        {
            try { action(); return "no exception"; }
            catch (NullReferenceException) { return "null reference"; }
        }

        public static string CollisionEvents(ParticleSystem ps, GameObject ground, GameObject other)
        {
            string o = "size " + ps.GetSafeCollisionEventSize() + "\n";
            List<ParticleCollisionEvent> list = new List<ParticleCollisionEvent>();
            int n = ps.GetCollisionEvents(ground, list);
            o += "list " + n + " " + list.Count + "\n";
            for (int i = 0; i < n; ++i)
                o += "event " + list[i].intersection.y + " " + list[i].normal.y + " " + list[i].velocity.y + " "
                   + (list[i].colliderComponent != null ? list[i].colliderComponent.gameObject.name : "none") + "\n";
            ParticleCollisionEvent[] two = new ParticleCollisionEvent[2];
            o += "array " + ps.GetCollisionEvents(other, two) + " " + ps.GetCollisionEvents(ground, two) + " " + two[1].intersection.y + "\n";
            o += "null object " + Raises(() => ps.GetCollisionEvents((GameObject)null, list)) + " " + list.Count + "\n";
            o += "null array object " + Raises(() => ps.GetCollisionEvents((GameObject)null, two)) + "\n";
            return o;
        }

        public static string TriggerParticles(ParticleSystem ps)
        {
            string o = "sizes " + ps.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Inside) + " "
                     + ps.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Outside) + " "
                     + ps.GetSafeTriggerParticlesSize((ParticleSystemTriggerEventType)4) + "\n";
            List<ParticleSystem.Particle> inside = new List<ParticleSystem.Particle>();
            int n = ps.GetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside);
            o += "inside " + n + " " + inside.Count + "\n";
            for (int i = 0; i < n; ++i)
            {
                o += "particle " + inside[i].position.x + "\n";
                ParticleSystem.Particle p = inside[i];
                p.velocity = new Vector3(0f, 7f, 0f);
                inside[i] = p;
            }
            ps.SetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside);
            ps.SetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside, 1, 5);
            return o;
        }

        public static string ScriptAccess(ParticleSystem ps)
        {
            ParticleSystem.EmitParams emit = new ParticleSystem.EmitParams();
            emit.position = new Vector3 { x = 1, y = 2, z = 3 };
            emit.velocity = new Vector3 { x = 0, y = 0, z = 0 };
            emit.startLifetime = 2;
            ps.Emit(emit, 3);
            ParticleSystem.Particle[] records = new ParticleSystem.Particle[5];
            int n = ps.GetParticles(records);
            string o = "emitted " + ps.particleCount + " read " + n + " y " + records[0].position.y + " life "
                     + records[0].remainingLifetime + "\n";
            records[1].remainingLifetime = -1;
            ps.SetParticles(records, 2);
            o += "set " + ps.particleCount + "\n";
            ps.Emit(records[0]);
            o += "single " + ps.particleCount + "\n";
            List<Vector4> data = new List<Vector4> { new Vector4 { z = 7 }, new Vector4 { z = 8 } };
            ps.SetCustomParticleData(data, ParticleSystemCustomData.Custom2);
            List<Vector4> back = new List<Vector4>();
            o += "custom " + ps.GetCustomParticleData(back, ParticleSystemCustomData.Custom2) + " " + back.Count + " "
               + back[1].z + "\n";
            ps.Simulate(1, true, true, true);
            o += "simulated " + ps.isPlaying + "\n";
            return o;
        }

        // The legacy animator's colour keys: five read back as set, another
        // length raises and changes nothing; the emitter's particles in degrees.
        public static string LegacyBindings(ParticleAnimator animator, ParticleEmitter emitter)
        {
            string o = "";
            try { animator.colorAnimation = new Color[4]; o += "no exception\n"; }
            catch (SorviException e) { o += "SorviException '" + e.Message + "'\n"; }
            Color[] keys = animator.colorAnimation;
            o += "keys " + keys.Length + " " + keys[0].a.ToString("0.000") + "\n";
            keys[0] = new Color(1, 0, 0, 1);
            animator.colorAnimation = keys;
            o += "first " + animator.colorAnimation[0].g + "\n";
            emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 0, 0), 0.5f, 2.0f, new Color(1, 1, 1, 1), 90.0f, 0.0f);
            Particle[] particles = emitter.particles;
            o += "particles " + emitter.particleCount + " " + particles[0].position.y + " " + particles[0].rotation;
            return o;
        }

        public static string MissingSystem()
        {
            ParticleSystem none = null;
            return Raises(() => none.GetSafeCollisionEventSize()) + " "
                 + Raises(() => none.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Inside));
        }
    }
}
