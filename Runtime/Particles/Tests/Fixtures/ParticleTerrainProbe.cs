// The script of the particle spray over a terrain: logs where the first
// collisions of each "OnParticleCollision" meet the terrain, and ends the run
// after two seconds.
using System.Collections.Generic;
using SorviEngine;

public class ParticleTerrainProbe : MonoBehaviour
{
    List<ParticleCollisionEvent> events = new List<ParticleCollisionEvent>();
    int logged;

    void OnParticleCollision(GameObject other)
    {
        int n = GetComponent<ParticleSystem>().GetCollisionEvents(other, events);
        for (int i = 0; i < n && logged < 200; ++i, ++logged)
        {
            Vector3 p = events[i].intersection, normal = events[i].normal;
            Debug.Log("ParticleTerrainProbe: hit " + other.name + " at " + p.x + " " + p.y + " " + p.z + " normal "
                      + normal.x + " " + normal.y + " " + normal.z);
        }
    }

    void Update()
    {
        if (Time.time >= 2.0f)
            Application.Quit();
    }
}
