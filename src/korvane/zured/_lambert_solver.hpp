// Lambert's problem in universal variables: the conic arcs that carry a body
// from r1 to r2 in a given time of flight under a central gravity mu.
//
// With psi the universal variable (psi = chi^2 / a) and the Stumpff
// functions c2, c3:
//   A      = +-sqrt(r1 r2 (1 + cos dnu))       + for a transfer below 180 deg
//   y(psi) = r1 + r2 + A (psi c3 - 1) / sqrt(c2)
//   chi    = sqrt(y / c2)
//   sqrt(mu) t(psi) = chi^3 c3 + A sqrt(y)
//   f = 1 - y/r1,  g = A sqrt(y/mu),  gdot = 1 - y/r2
//   v1 = (r2 - f r1) / g,  v2 = (gdot r2 - r1) / g
// The zero-revolution arc has psi below 4 pi^2, where t(psi) rises
// monotonically; an N-revolution arc has psi in ((2 N pi)^2, (2 (N+1) pi)^2),
// where t(psi) rises without bound at both ends around one minimum, so each
// time of flight at or above that minimum has two arcs.  Each root is found
// by Newton's method on t(psi), kept inside a bracket by bisection.
//
// Plain C++, no Python: the two solver modules share it.
#pragma once
#include <array>
#include <cmath>
#include <vector>

namespace lambert {

using Vec = std::array<double, 3>;

struct Solution {
    Vec v1;  // velocity at r1
    Vec v2;  // velocity at r2
};

enum class Error { none, time_of_flight, mu, max_revs, zero_position, plane_undefined, no_convergence };

inline const char *message(Error e) {
    switch (e) {
    case Error::time_of_flight: return "time of flight must be above 0";
    case Error::mu: return "gravitational parameter must be above 0";
    case Error::max_revs: return "max_revs must not be negative";
    case Error::zero_position: return "position vectors must not be zero";
    case Error::plane_undefined:
        return "positions 0 or 180 degrees apart leave the transfer plane undefined";
    case Error::no_convergence: return "Lambert solver did not converge";
    default: return "";
    }
}

// The relative time-of-flight error every returned solution stays below.
constexpr double kTolerance = 1e-10;

namespace detail {

constexpr double kPi = 3.14159265358979323846;

inline double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec &a) { return std::sqrt(dot(a, a)); }
inline Vec cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// c2 = (1 - cos sqrt(psi)) / psi, c3 = (sqrt(psi) - sin sqrt(psi)) / sqrt(psi)^3,
// continued to negative psi with cosh and sinh; series near 0, where both
// closed forms cancel.
inline void stumpff(double psi, double &c2, double &c3) {
    if (std::fabs(psi) < 1.0) {
        double term2 = 0.5, term3 = 1.0 / 6.0;
        c2 = term2;
        c3 = term3;
        for (int k = 1; k < 14; ++k) {
            term2 *= -psi / ((2.0 * k + 1.0) * (2.0 * k + 2.0));
            term3 *= -psi / ((2.0 * k + 2.0) * (2.0 * k + 3.0));
            c2 += term2;
            c3 += term3;
        }
    } else if (psi > 0) {
        const double s = std::sqrt(psi), h = std::sin(0.5 * s);
        c2 = 2.0 * h * h / psi;  // no cancellation near psi = (2 N pi)^2
        c3 = (s - std::sin(s)) / (psi * s);
    } else {
        const double s = std::sqrt(-psi), h = std::sinh(0.5 * s);
        c2 = 2.0 * h * h / -psi;
        c3 = (std::sinh(s) - s) / (-psi * s);
    }
}

struct Problem {
    double r1n, r2n, A, mu, sqrt_mu, tof;

    // y(psi), t(psi) and, where wanted, dt/dpsi.  False where y < 0 (no arc)
    // or the numbers give out.
    bool eval(double psi, double &y, double &t, double *dt = nullptr) const {
        double c2, c3;
        stumpff(psi, c2, c3);
        y = r1n + r2n + A * (psi * c3 - 1.0) / std::sqrt(c2);
        if (!(y >= 0.0) || !(c2 > 0.0)) return false;
        const double chi = std::sqrt(y / c2);
        t = (chi * chi * chi * c3 + A * std::sqrt(y)) / sqrt_mu;
        if (!std::isfinite(t)) return false;
        if (dt) {
            double d;
            if (std::fabs(psi) > 1e-4) {
                d = std::pow(y / c2, 1.5) * ((c2 - 1.5 * c3 / c2) / (2.0 * psi) + 0.75 * c3 * c3 / c2) +
                    A / 8.0 * (3.0 * c3 / c2 * std::sqrt(y) + A * std::sqrt(c2 / y));
            } else {
                d = std::sqrt(2.0) / 40.0 * std::pow(y, 1.5) + A / 8.0 * (std::sqrt(y) + A * std::sqrt(0.5 / y));
            }
            *dt = d / sqrt_mu;
        }
        return true;
    }

    // t(psi) - tof, where no arc (y < 0) counts as a time of 0.
    double residual(double psi) const {
        double y, t;
        return eval(psi, y, t) ? t - tof : -tof;
    }

    // The root of t(psi) = tof between lo and hi, whose residuals differ in
    // sign.  False when it cannot meet the tolerance.
    bool root(double lo, double hi, double &psi_out) const {
        double glo = residual(lo), ghi = residual(hi);
        if (std::fabs(glo) <= 1e-13 * tof) { psi_out = lo; return true; }
        if (std::fabs(ghi) <= 1e-13 * tof) { psi_out = hi; return true; }
        double psi = 0.5 * (lo + hi), best = psi, best_g = HUGE_VAL;
        for (int it = 0; it < 300; ++it) {
            double y, t, dt = 0.0;  // set only where there is an arc
            const bool arc = eval(psi, y, t, &dt);
            const double g = arc ? t - tof : -tof;
            if (std::fabs(g) < best_g) { best_g = std::fabs(g); best = psi; }
            if (best_g <= 1e-13 * tof) break;
            if ((g < 0) == (glo < 0)) { lo = psi; glo = g; } else { hi = psi; ghi = g; }
            double next = arc && dt != 0.0 ? psi - g / dt : lo;
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (next == psi || next <= lo || next >= hi) break;  // the bracket is down to rounding
            psi = next;
        }
        psi_out = best;
        return best_g < kTolerance * tof;
    }

    // The time-minimising psi of the N-revolution interval (a, b): where dt/dpsi changes sign.
    double minimum(double a, double b) const {
        double lo = a, hi = b;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            if (mid <= lo || mid >= hi) break;
            double y, t, dt;
            if (eval(mid, y, t, &dt) && dt < 0) lo = mid; else hi = mid;
        }
        return 0.5 * (lo + hi);
    }

    // The point between `inner` and the interval end `end` (where t grows
    // without bound) closest to `inner` on a halving scale whose time
    // exceeds tof.
    bool toward_end(double inner, double end, double &out) const {
        for (int k = 1; k < 2000; ++k) {
            const double p = end + (inner - end) * std::ldexp(1.0, -k);
            if (p == end) break;
            if (residual(p) > 0) { out = p; return true; }
        }
        return false;
    }

    bool velocities(const Vec &r1, const Vec &r2, double psi, Solution &s) const {
        double y, t;
        if (!eval(psi, y, t)) return false;
        const double f = 1.0 - y / r1n, g = A * std::sqrt(y / mu), gdot = 1.0 - y / r2n;
        if (g == 0.0) return false;
        for (int i = 0; i < 3; ++i) {
            s.v1[i] = (r2[i] - f * r1[i]) / g;
            s.v2[i] = (gdot * r2[i] - r1[i]) / g;
        }
        return true;
    }
};

} // namespace detail

// Every solution with at most `max_revs` revolutions: the zero-revolution
// one first, then for N = 1, 2, ... the two N-revolution ones (smaller psi
// first) while the time of flight reaches that N's minimum.  `prograde`:
// the transfer angle is below 180 degrees when the z component of r1 x r2 is
// positive or zero, above it otherwise; retrograde the reverse.
inline Error solve(const Vec &r1, const Vec &r2, double tof, double mu, bool prograde, long max_revs,
                   std::vector<Solution> &out) {
    using namespace detail;
    if (!(tof > 0)) return Error::time_of_flight;
    if (!(mu > 0)) return Error::mu;
    if (max_revs < 0) return Error::max_revs;
    const double r1n = norm(r1), r2n = norm(r2);
    if (!(r1n > 0) || !(r2n > 0)) return Error::zero_position;
    const Vec c = cross(r1, r2);
    if (!(norm(c) > 1e-12 * r1n * r2n)) return Error::plane_undefined;
    double cos_dnu = dot(r1, r2) / (r1n * r2n);
    cos_dnu = cos_dnu > 1.0 ? 1.0 : cos_dnu < -1.0 ? -1.0 : cos_dnu;
    const bool short_way = prograde ? c[2] >= 0 : c[2] < 0;
    Problem p{r1n, r2n, (short_way ? 1.0 : -1.0) * std::sqrt(r1n * r2n * (1.0 + cos_dnu)), mu, std::sqrt(mu), tof};

    out.clear();
    Solution s;
    double psi;

    // Zero revolutions: t rises from (at most) 0 toward infinity at 4 pi^2.
    const double top = 4.0 * kPi * kPi;
    double lo, hi;
    if (p.residual(0.0) < 0) {
        lo = 0.0;
        if (!p.toward_end(0.0, top, hi)) return Error::no_convergence;
    } else {
        hi = 0.0;
        lo = -1.0;
        while (p.residual(lo) >= 0) {
            lo *= 2.0;
            if (lo < -4e5) return Error::no_convergence;  // beyond, sinh overflows
        }
    }
    if (!p.root(lo, hi, psi) || !p.velocities(r1, r2, psi, s)) return Error::no_convergence;
    out.push_back(s);

    for (long n = 1; n <= max_revs; ++n) {
        const double a = 4.0 * kPi * kPi * n * n, b = 4.0 * kPi * kPi * (n + 1) * (n + 1);
        const double m = p.minimum(a, b);
        double y, tmin;
        if (!p.eval(m, y, tmin)) return Error::no_convergence;
        if (tof < tmin) break;  // more revolutions need longer still
        double left, right, psi_l, psi_r;
        if (!p.toward_end(m, a, left) || !p.toward_end(m, b, right)) return Error::no_convergence;
        if (!p.root(left, m, psi_l) || !p.root(m, right, psi_r)) return Error::no_convergence;
        if (!p.velocities(r1, r2, psi_l, s)) return Error::no_convergence;
        out.push_back(s);
        if (!p.velocities(r1, r2, psi_r, s)) return Error::no_convergence;
        out.push_back(s);
    }
    return Error::none;
}

} // namespace lambert
