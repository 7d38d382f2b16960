#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

// The physics benchmarks' peer: Bullet driven directly, with a static floor
// (its top at y = 0) and count boxes of the half size dropped from where
// position(i) puts them, with the kit's sleep thresholds (0.1), Bullet's
// sleep time set to the kit's 0.4 s while it exists, and the kit's angular
// damping of 0.05 for the step dt. The bodies leave the world with it.
class BulletBoxDrop
{
public:
    BulletBoxDrop(int solverIterations, float half, int count, float dt,
                  const std::function<btVector3(int i)>& position)
        : m_SavedDeactivation(gDeactivationTime), m_BoxShape(btVector3(half, half, half))
    {
        gDeactivationTime = 0.4f;
        m_World.setGravity(btVector3(0, -9.81f, 0));
        m_World.getSolverInfo().m_numIterations = solverIterations;
        m_Floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        m_World.addRigidBody(&m_Floor);
        btVector3 inertia;
        m_BoxShape.calculateLocalInertia(1, inertia);
        const float angularDamping = 1 - std::pow(1 / (1 + dt * 0.05f), 1 / dt);
        for (int i = 0; i < count; ++i)
        {
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &m_BoxShape, inertia));
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position(i)));
            body->setSleepingThresholds(0.1f, 0.1f);
            body->setDamping(0, angularDamping);
            m_World.addRigidBody(body.get());
            m_Boxes.push_back(std::move(body));
        }
    }
    ~BulletBoxDrop()
    {
        for (auto& body : m_Boxes)
            m_World.removeRigidBody(body.get());
        m_World.removeRigidBody(&m_Floor);
        gDeactivationTime = m_SavedDeactivation;
    }
    BulletBoxDrop(const BulletBoxDrop&) = delete;
    BulletBoxDrop& operator=(const BulletBoxDrop&) = delete;

    btDiscreteDynamicsWorld& World() { return m_World; }
    const std::vector<std::unique_ptr<btRigidBody>>& Boxes() const { return m_Boxes; }

private:
    btScalar m_SavedDeactivation;
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher{&m_Configuration};
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World{&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration};
    btBoxShape m_FloorShape{btVector3(100, 0.5f, 100)};
    btRigidBody m_Floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &m_FloorShape)};
    btBoxShape m_BoxShape;
    std::vector<std::unique_ptr<btRigidBody>> m_Boxes;
};
