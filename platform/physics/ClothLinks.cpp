// Links in groups of four that share no node, solved side by side.
#include "platform/physics/ClothLinks.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>

namespace phys {

ClothLinks::ClothLinks() : count_(0), ready_(false), spare_{0, 0, 0, 0} {}

ClothLinks::~ClothLinks() = default;

// Colours the links greedily in Bullet's order: a link takes the first colour neither of its
// nodes has yet. Links of one colour share no node; each colour's links, in order, fill groups.
void ClothLinks::Read(const btSoftBody& cloth) {
    const btSoftBody::Node* first = cloth.m_nodes.size() > 0 ? &cloth.m_nodes[0] : nullptr;
    const size_t nodeCount = size_t(cloth.m_nodes.size());
    std::vector<std::vector<int>> colours;
    std::vector<std::vector<bool>> taken;  // per colour, per node
    for (int i = 0; i < cloth.m_links.size(); ++i) {
        const btSoftBody::Link& l = cloth.m_links[i];
        if (!(l.m_c0 > 0)) {
            continue;  // neither node can move
        }
        const size_t na = size_t(l.m_n[0] - first);
        const size_t nb = size_t(l.m_n[1] - first);
        size_t c = 0;
        while (c < colours.size() && (taken[c][na] || taken[c][nb])) {
            ++c;
        }
        if (c == colours.size()) {
            colours.emplace_back();
            taken.emplace_back(nodeCount, false);
        }
        colours[c].push_back(i);
        taken[c][na] = taken[c][nb] = true;
    }
    groups_.clear();
    count_ = 0;
    for (const std::vector<int>& colour : colours) {
        for (size_t start = 0; start < colour.size(); start += kLanes) {
            Group g;
            for (int lane = 0; lane < kLanes; ++lane) {
                const size_t k = start + size_t(lane);
                if (k < colour.size()) {
                    btSoftBody::Link& l = const_cast<btSoftBody::Link&>(cloth.m_links[colour[k]]);
                    g.a[lane] = l.m_n[0]->m_x.m_floats;
                    g.b[lane] = l.m_n[1]->m_x.m_floats;
                    g.ima[lane] = l.m_n[0]->m_im;
                    g.imb[lane] = l.m_n[1]->m_im;
                    g.c0[lane] = l.m_c0;
                    g.c1[lane] = l.m_c1;
                    ++count_;
                } else {
                    g.a[lane] = g.b[lane] = spare_;
                    g.ima[lane] = g.imb[lane] = 0;
                    g.c0[lane] = g.c1[lane] = 1;
                }
            }
            groups_.push_back(g);
        }
    }
    ready_ = true;
}

void ClothLinks::Solve() const {
    for (const Group& g : groups_) {
        SolveGroup(g);
    }
}

#if defined(__SSE2__)

// Bullet's link move for four links at once, each lane with the same arithmetic in the same order
// as the link alone: d = b - a, len = |d|^2, k = (c1 - len) / (c0 (c1 + len)), a -= d k ima,
// b += d k imb, skipped where c1 + len is not above epsilon.
void ClothLinks::SolveGroup(const Group& g) const {
    __m128 ax = _mm_loadu_ps(g.a[0]), ay = _mm_loadu_ps(g.a[1]), az = _mm_loadu_ps(g.a[2]),
           aw = _mm_loadu_ps(g.a[3]);
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    __m128 bx = _mm_loadu_ps(g.b[0]), by = _mm_loadu_ps(g.b[1]), bz = _mm_loadu_ps(g.b[2]),
           bw = _mm_loadu_ps(g.b[3]);
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);
    const __m128 dx = _mm_sub_ps(bx, ax);
    const __m128 dy = _mm_sub_ps(by, ay);
    const __m128 dz = _mm_sub_ps(bz, az);
    const __m128 len = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 c0 = _mm_loadu_ps(g.c0);
    const __m128 c1 = _mm_loadu_ps(g.c1);
    const __m128 sum = _mm_add_ps(c1, len);
    const __m128 moves = _mm_cmpgt_ps(sum, _mm_set1_ps(SIMD_EPSILON));
    const __m128 k = _mm_and_ps(moves, _mm_div_ps(_mm_sub_ps(c1, len), _mm_mul_ps(c0, sum)));
    const __m128 ka = _mm_mul_ps(k, _mm_loadu_ps(g.ima));
    const __m128 kb = _mm_mul_ps(k, _mm_loadu_ps(g.imb));
    ax = _mm_sub_ps(ax, _mm_mul_ps(dx, ka));
    ay = _mm_sub_ps(ay, _mm_mul_ps(dy, ka));
    az = _mm_sub_ps(az, _mm_mul_ps(dz, ka));
    bx = _mm_add_ps(bx, _mm_mul_ps(dx, kb));
    by = _mm_add_ps(by, _mm_mul_ps(dy, kb));
    bz = _mm_add_ps(bz, _mm_mul_ps(dz, kb));
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    _mm_storeu_ps(g.a[0], ax);
    _mm_storeu_ps(g.a[1], ay);
    _mm_storeu_ps(g.a[2], az);
    _mm_storeu_ps(g.a[3], aw);
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);
    _mm_storeu_ps(g.b[0], bx);
    _mm_storeu_ps(g.b[1], by);
    _mm_storeu_ps(g.b[2], bz);
    _mm_storeu_ps(g.b[3], bw);
}

#else

void ClothLinks::SolveGroup(const Group& g) const {
    for (int lane = 0; lane < kLanes; ++lane) {
        btScalar* a = g.a[lane];
        btScalar* b = g.b[lane];
        const btScalar dx = b[0] - a[0];
        const btScalar dy = b[1] - a[1];
        const btScalar dz = b[2] - a[2];
        const btScalar len = dx * dx + dy * dy + dz * dz;
        const btScalar sum = g.c1[lane] + len;
        if (!(sum > SIMD_EPSILON)) {
            continue;
        }
        const btScalar k = (g.c1[lane] - len) / (g.c0[lane] * sum);
        const btScalar ka = k * g.ima[lane];
        a[0] -= dx * ka;
        a[1] -= dy * ka;
        a[2] -= dz * ka;
        const btScalar kb = k * g.imb[lane];
        b[0] += dx * kb;
        b[1] += dy * kb;
        b[2] += dz * kb;
    }
}

#endif

}  // namespace phys
