// Cyclic Jacobi method for symmetric 3x3 matrices: each sweep rotates away the off-diagonal
// elements in turn, accumulating the rotations into the eigenvector matrix.
#include "engine/physics/Diagonalize3x3.h"

#include <cmath>

namespace {

// Bounds the work when the off-diagonal elements never reach exactly 0; the last approximation is
// then the result.
const int kMaxSweeps = 50;
const int kThresholdSweeps = 3;   // sweeps that skip small elements
const int kFirstFlushSweep = 5;   // from here on, negligible elements are set to 0 unrotated
const float kSmallFactor = 0.2f;  // threshold = 0.2 x off-diagonal sum / n^2
const float kNegligible = 100.0f;

// Turns a pair of elements by the rotation: since s * tau = 1 - c, the results equal c * g - s * h
// and s * g + c * h. Both old values are read first because each result needs both.
void Rotate(float (&m)[3][3], int i, int j, int k, int l, float s, float tau) {
    float g = m[i][j];
    float h = m[k][l];
    m[i][j] = g - s * (h + g * tau);
    m[k][l] = h + s * (g - h * tau);
}

}  // namespace

// Reads only the diagonal and the elements above it. The eigenvalues come out unsorted, and column
// k of eigenvectors belongs to eigenvalues[k].
void Diagonalize3x3(const float matrix[3][3], float eigenvalues[3], float eigenvectors[3][3]) {
    float a[3][3];
    float v[3][3];
    float b[3], z[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[i][j] = matrix[i][j];
            v[i][j] = i == j ? 1.0f : 0.0f;
        }
        b[i] = eigenvalues[i] = a[i][i];
        z[i] = 0.0f;
    }
    float* d = eigenvalues;
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        float sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sum == 0.0f) {
            break;
        }
        // An off-diagonal sum of 0.9 gives 0.2 * 0.9 / 9 = 0.02, so the early sweeps spend
        // rotations only on larger elements.
        float threshold = sweep <= kThresholdSweeps ? kSmallFactor * sum / 9.0f : 0.0f;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                float g = kNegligible * std::fabs(a[p][q]);
                if (sweep >= kFirstFlushSweep && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0f;
                    continue;
                }
                // A zero element stops here even at threshold 0, which keeps the division by
                // a[p][q] below from meeting a zero.
                if (std::fabs(a[p][q]) <= threshold) {
                    continue;
                }
                float h = d[q] - d[p];
                float t;
                // When the element is tiny beside the difference h, the plain quotient is accurate
                // enough and avoids squaring a huge theta.
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    float theta = 0.5f * h / a[p][q];
                    // Takes the smaller of the two possible tangents, so the angle stays within 45
                    // degrees. For diagonal values 2 and 2 with element 1, theta is 0 and t is 1,
                    // which moves the diagonal to 1 and 3.
                    t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                    if (theta < 0.0f) {
                        t = -t;
                    }
                }
                float c = 1.0f / std::sqrt(1.0f + t * t);
                float s = t * c;
                float tau = s / (1.0f + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                a[p][q] = 0.0f;
                // The three loops split the remaining index so that every access stays above the
                // diagonal.
                for (int j = 0; j < p; ++j) {
                    Rotate(a, j, p, j, q, s, tau);
                }
                for (int j = p + 1; j < q; ++j) {
                    Rotate(a, p, j, j, q, s, tau);
                }
                for (int j = q + 1; j < 3; ++j) {
                    Rotate(a, p, j, q, j, s, tau);
                }
                for (int j = 0; j < 3; ++j) {
                    Rotate(v, j, p, j, q, s, tau);
                }
            }
        }
        // The sweep's changes are summed in z and added to b once, which keeps rounding errors
        // from building up in d.
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            eigenvectors[i][j] = v[i][j];
        }
    }
}
