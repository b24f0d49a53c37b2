// Eigenvalues and eigenvectors of a symmetric 3x3 matrix by cyclic Jacobi rotations.
#pragma once

// eigenvectors[row][k] is component row of the eigenvector of eigenvalues[k] (vectors as columns).
void Diagonalize3x3(const float matrix[3][3], float eigenvalues[3], float eigenvectors[3][3]);
