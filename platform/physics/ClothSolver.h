// The soft-body solver of a scene's cloths: Bullet's own, with the steps cloth here does not use
// left out. A cloth's nodes meet shapes through ClothContact, which needs no node tree, and its
// write-back makes the normals the drawing reads, so the tree updates and normals Bullet makes
// at every step are not made.
#pragma once

#include <BulletSoftBody/btDefaultSoftBodySolver.h>

namespace phys {

class ClothSolver : public btDefaultSoftBodySolver {
public:
    ClothSolver() = default;
    ~ClothSolver() override;

    void predictMotion(btScalar solverdt) override;
    // A cloth with its own contact records is solved over them; any other soft body as Bullet
    // solves it.
    void solveConstraints(btScalar solverdt) override;
    void updateSoftBodies() override;

    // One cloth's free motion over the step: gravity, forces and the new positions, with bounds
    // around its nodes for the broadphase.
    static void Predict(btSoftBody& cloth, btScalar dt);
};

}  // namespace phys
