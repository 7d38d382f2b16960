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

        // The renderer's settings as stored (no clamping), its pivot, its
        // trail material slot and its meshes.
        public static string RendererSettings(ParticleSystemRenderer r, Mesh a, Mesh b, Material trail)
        {
            r.renderMode = ParticleSystemRenderMode.Stretch;
            r.sortMode = ParticleSystemSortMode.YoungestInFront;
            r.alignment = ParticleSystemRenderSpace.Facing;
            r.lengthScale = 3; r.velocityScale = 0.5f; r.cameraVelocityScale = 0.25f; r.sortingFudge = -2;
            r.minParticleSize = -1; r.maxParticleSize = 7; r.normalDirection = 1.5f;
            r.pivot = new Vector3(1, 2, 3);
            string o = "settings " + r.renderMode + " " + r.sortMode + " " + r.alignment + " " + r.lengthScale + " "
                     + r.velocityScale + " " + r.cameraVelocityScale + " " + r.sortingFudge + " " + r.minParticleSize
                     + " " + r.maxParticleSize + " " + r.normalDirection + " " + r.pivot.x + r.pivot.y + r.pivot.z + "\n";
            r.renderMode = (ParticleSystemRenderMode)9;
            o += "any mode " + (int)r.renderMode + "\n";
            o += "trail " + (r.trailMaterial == null ? "none" : r.trailMaterial.name);
            r.trailMaterial = trail;
            o += " " + r.trailMaterial.name + " slots " + r.sharedMaterials.Length + "\n";
            r.SetMeshes(new Mesh[] { null, a, b, null });
            Mesh[] three = new Mesh[3];
            int n = r.GetMeshes(three);
            o += "meshes " + r.meshCount + " got " + n + " " + (three[0] == null ? "null" : three[0].name) + " "
                 + three[1].name + " " + three[2].name + "\n";
            r.mesh = b;
            o += "mesh " + r.mesh.name + " count " + r.meshCount + "\n";
            r.SetMeshes(new Mesh[] { a, b, a, b, a }, 1);
            o += "cut " + r.meshCount + "\n";
            try { r.GetMeshes(null); o += "null meshes accepted\n"; }
            catch (ArgumentNullException e) { o += "null meshes " + e.ParamName + "\n"; }
            return o;
        }

        // The stream list through the script: set, count, read back, an
        // empty set, a list without Position.
        public static string RendererStreams(ParticleSystemRenderer r)
        {
            List<ParticleSystemVertexStream> streams = new List<ParticleSystemVertexStream>();
            r.GetActiveVertexStreams(streams);
            string o = "default " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream> {
                ParticleSystemVertexStream.Position, ParticleSystemVertexStream.Color,
                ParticleSystemVertexStream.Center, ParticleSystemVertexStream.Size1 });
            r.GetActiveVertexStreams(streams);
            o += "set " + r.activeVertexStreamsCount + " " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream>());
            r.GetActiveVertexStreams(streams);
            o += "empty " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream> { ParticleSystemVertexStream.Color });
            o += "no position " + r.activeVertexStreamsCount + "\n";
            return o;
        }
    }
}
