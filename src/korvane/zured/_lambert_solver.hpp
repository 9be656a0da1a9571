// Lambert's problem: the conic arcs that carry a body from r1 to r2 in a
// given time of flight under a central gravity mu.
//
// Lancaster and Blanchard's variables, as Izzo (2015) uses them.  With the
// chord c = |r2 - r1| and the semiperimeter s = (r1 + r2 + c) / 2:
//   lambda^2 = 1 - c/s, lambda >= 0 for a transfer below 180 degrees
//   T = sqrt(2 mu / s^3) tof, the time of flight without dimension
//   x: 1 - x^2 = s / (2a); -1 < x < 1 on an ellipse, x > 1 on a hyperbola
//   y = sqrt(1 - lambda^2 (1 - x^2))
//   T(x) = ((psi + N pi) / sqrt(1 - x^2) + lambda y - x) / (1 - x^2),
//   cos psi = x y + lambda (1 - x^2), sin psi = sqrt(1 - x^2) (y - lambda x).
// The zero-revolution T(x) falls from infinity at x = -1 toward 0 as x grows;
// with N revolutions T(x) on (-1, 1) rises without bound at both ends around
// one minimum, so each time at or above that minimum has two arcs.  Each root
// starts from Izzo's first guess (with revolutions, scaled by the error such
// guesses showed over the counts before); fourth-order Householder steps
// close in on it, a last Halley step is taken without evaluating T again
// where its error is known to be below T's rounding, and bisection keeps
// every step inside a bracket of the root; far out on the hyperbolic side,
// where T'' and T''' leave the doubles, every step is Newton's and checked by
// evaluating T.  Where T lies above T(0), x = 0 brackets both roots of a
// revolution count.  A solve returns every arc asked for or none: where one
// of them has no root in doubles, it is refused, and only then is the reach
// worked out, to name it, or where the direct arc's root lies beside either
// end of the reach, to decide on which side the time of flight lies.
//
// x resolves every arc of a revolution count evenly, where the universal
// variable crowds the small-angle and near-360-degree arcs against the ends of
// its intervals.  Every difference that cancels as the angle nears 0, 180 or
// 360 degrees (s - c, 1 - lambda^2, 1 -+ rho, y -+ lambda x, ...) is formed
// from a product instead, and the velocities come from their radial and
// transverse components, which stay exact where the Lagrange coefficient g
// vanishes at 180 degrees.
//
// Plain C++, no Python: the two solver modules and the planners share it.
#pragma once
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lambert {

using Vec = std::array<double, 3>;

struct Solution {
    Vec v1;  // velocity at r1
    Vec v2;  // velocity at r2
};

enum class Error {
    none, not_finite, time_of_flight, mu, max_revs, zero_position, too_small, too_large, plane_undefined,
    too_short, too_long,  // the time of flight lies beyond the solver's reach for these positions and mu
    no_convergence, stopped  // stopped: the caller's sink asked to stop, and holds the reason
};

// The lengths of position vectors the solver takes: their squares, and the
// products of two of them, stay normal doubles.
constexpr double kShortest = 1e-150, kLongest = 1e150;

inline const char *message(Error e) {
    switch (e) {
    case Error::not_finite: return "positions and the time of flight must be finite";
    case Error::time_of_flight: return "time of flight must be above 0";
    case Error::mu: return "gravitational parameter must be finite and above 0";
    case Error::max_revs: return "max_revs must not be negative";
    case Error::zero_position: return "position vectors must not be zero";
    case Error::too_small: return "position vectors too small for the solver: each must be at least 1e-150 long";
    case Error::too_large: return "position vectors too large for the solver: each must be at most 1e+150 long";
    case Error::plane_undefined:
        return "positions 0 or 180 degrees apart leave the transfer plane undefined";
    case Error::too_short: return "time of flight too short for these positions and mu";
    case Error::too_long: return "time of flight too long for these positions and mu";
    case Error::no_convergence: return "Lambert solver did not converge";
    default: return "";
    }
}

inline bool finite(const Vec &v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

namespace detail {

#if defined(__GNUC__)
#define KV_LAMBERT_COLD __attribute__((cold, noinline))
#else
#define KV_LAMBERT_COLD
#endif

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = DBL_EPSILON;

inline double larger(double a, double b) { return a < b ? b : a; }
inline double largest(const Vec &v) { return larger(std::fabs(v[0]), larger(std::fabs(v[1]), std::fabs(v[2]))); }

// 2^n for a normal double, and n of 2^n <= x < 2^(n + 1) for a normal x > 0,
// from the bits (the library's ldexp and ilogb cost more than the scaling
// they would do)
inline double power_of_two(int n) {
    const uint64_t bits = (uint64_t)(n + 1023) << 52;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
inline int binade(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof x);
    return (int)((bits >> 52) & 0x7ff) - 1023;
}

// n of 2^n <= x < 2^(n + 1), for any finite x > 0, subnormal ones too.
inline int exponent(double x) { return x >= DBL_MIN ? binade(x) : std::ilogb(x); }

// The even n with 1 <= x / 2^n < 4, for any finite x > 0.
inline int even_binade(double x) {
    const int n = exponent(x);
    return n - (n & 1);
}

// x 2^n, exact wherever the result is a normal double.
inline double scaled(double x, int n) { return n >= -1022 && n <= 1023 ? x * power_of_two(n) : std::ldexp(x, n); }

// The spacing of the doubles at x: the step from x to its neighbour away
// from 0; DBL_TRUE_MIN at subnormal x and 0.
inline double ulp(double x) {
    const int n = binade(std::fabs(x)) - 52;
    if (n >= -1022) return power_of_two(n);
    // a subnormal spacing, |x| below 2^-970; the bits of a subnormal x give n = -1075
    return std::ldexp(1.0, n < -1074 ? -1074 : n);
}

inline double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec &a) { return std::sqrt(dot(a, a)); }
inline Vec cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a b - c d within two units of roundoff of itself, its sign always right
// (Kahan's determinant: the fused multiply-add gives the rounding error of
// c d exactly, and forms a b - c d rounded once).  Without a processor flag
// for it std::fma is a library call, so only rare paths use these.
inline double difference_of_products(double a, double b, double c, double d) {
    const double cd = c * d;
    const double error = std::fma(-c, d, cd);  // c d rounded, less c d
    return std::fma(a, b, -cd) + error;
}
inline Vec cross_rounded(const Vec &a, const Vec &b) {
    return {difference_of_products(a[1], b[2], a[2], b[1]), difference_of_products(a[2], b[0], a[0], b[2]),
            difference_of_products(a[0], b[1], a[1], b[0])};
}

// Battin's hypergeometric function F(3, 1; 5/2; z) and its derivative, by
// their series (|z| stays below 0.02 where they are used, so a dozen terms do).
// The sum stops where the term, times n + 2, is below a quarter of f's last
// place: the coefficients grow slowly and |z| is small, so that bounds the
// rest of the series.
inline void battin(double z, double &f, double &df) {
    double a = 1.0, zn = 1.0;  // a_n, z^n
    f = 1.0;
    df = 0.0;
    for (int n = 0; n < 100; ++n) {
        a *= (n + 3.0) / (n + 2.5);
        df += (n + 1) * a * zn;
        zn *= z;
        const double term = a * zn;
        f += term;
        if (std::fabs(term) * (n + 2) <= 0.25 * kEps * std::fabs(f)) break;
    }
}

// T(x) and its first three derivatives, for the Householder and Halley steps.
// `err` bounds the rounding of `t`; d2t and d3t are NaN where they are not
// formed (Battin's series forms only dt).
struct Times {
    double t, dt, d2t, d3t, err;
};

struct Problem {
    double lambda, oml2;  // lambda, and 1 - lambda^2 = c/s itself
    double tstar;         // the time of flight sought, T

    // Near the parabola of the zero-revolution arc T is Battin's series
    // T = (eta^3 Q + 4 lambda eta) / 2, Q = 4/3 F(3, 1; 5/2; (1 - lambda - x eta) / 2),
    // where the closed form subtracts nearly equal numbers: within
    // |1 - x^2| < kSeries (Izzo's |x - 1| < 0.01) its a + b cancels by a
    // factor of 50 and more.
    static constexpr double kSeries = 0.02;
    // The most that neighbouring doubles at a root may step T, relative to
    // it, for the better of the two to stand as the root (see root()).
    static constexpr double kCoarse = 1e-10;

    // y - lambda x and y + lambda x, never subtracting nearly equal numbers.
    double eta(double x, double y) const {
        const double lx = lambda * x;
        return lx > 0 ? oml2 / (y + lx) : y - lx;
    }
    double zeta(double x, double y) const {
        const double lx = lambda * x;
        return lx < 0 ? oml2 / (y - lx) : y + lx;
    }

    // Far out on the hyperbolic side, where T is some 1e-30 and below, y^5 in
    // T''' and the powers 1/x^3 and 1/x^4 that T'' and T''' fall as head for
    // the ends of the doubles (y^5 overflows near x = 1e61, T''' underflows
    // near 1e77).  A zero-revolution root whose first guess lies beyond
    // kSmooth, some 2^100 short of that, is sought with T' alone (kFar): by
    // Newton's steps, each checked by evaluating T.
    static constexpr double kSmooth = 0x1p100;

    // T at x for m revolutions, mpi = m pi, and its first three derivatives
    // where `derivatives` (T' alone where kFar).  `err` allows four units in
    // the last place for the rounding of each of the two terms a and b.
    template <bool kFar = false>
    void time(double x, double mpi, bool derivatives, Times &out) const {
        const double u = (1.0 - x) * (1.0 + x), l2 = lambda * lambda;
        const double y = std::sqrt(oml2 + l2 * x * x), e = eta(x, y);
        out.d2t = out.d3t = NAN;
        if (mpi == 0 && x > 0 && std::fabs(u) < kSeries) {
            double f, df;
            const double s1 = 0.5 * (1.0 - lambda - x * e);
            battin(s1, f, df);
            const double q = 4.0 / 3.0 * f, e3 = e * e * e;
            out.t = 0.5 * (e3 * q + 4.0 * lambda * e);
            out.err = 4.0 * kEps * (std::fabs(e3 * q) + std::fabs(4.0 * lambda * e));
            if (derivatives) {
                const double de = -lambda * e / y, ds1 = -0.5 * (e + x * de);
                out.dt = 0.5 * (3.0 * e * e * de * q + e3 * (4.0 / 3.0 * df) * ds1 + 4.0 * lambda * de);
            }
            return;
        }
        // lambda y - x
        const double b = lambda * x > 0 ? oml2 * (l2 * u - x * x) / (lambda * y + x) : lambda * y - x;
        double a;  // (psi + m pi) / sqrt|u|
        if (u > 0) {
            const double su = std::sqrt(u);
            const double c = x * lambda < 0 ? (x * x - l2 * u) / (x * y - lambda * u) : x * y + lambda * u;
            a = (std::atan2(su * e, c) + mpi) / su;
        } else {
            const double su = std::sqrt(-u);
            a = std::asinh(su * e) / su;
        }
        out.t = (a + b) / u;
        out.err = 4.0 * kEps * (std::fabs(a) + std::fabs(b)) / std::fabs(u);
        if (!derivatives) return;
        // 2 lambda^3 x / y - 2
        const double l3x = l2 * lambda * x;
        const double w = l3x > 0 ? -2.0 * oml2 * (1.0 + l2 * x * x * (1.0 + l2)) / ((y + l3x) * y)
                                 : 2.0 * (l3x - y) / y;
        const double y2 = y * y, l3 = l2 * lambda;
        out.dt = (3.0 * out.t * x + w) / u;
        if (kFar) return;
        out.d2t = (3.0 * out.t + 5.0 * x * out.dt + 2.0 * oml2 * l3 / (y2 * y)) / u;
        out.d3t = (7.0 * x * out.d2t + 8.0 * out.dt - 6.0 * oml2 * l3 * l2 * x / (y2 * y2 * y)) / u;
    }

    // The root of T(x) = tstar between lo and hi, starting from x inside.
    // T - tstar is positive toward lo when `falling`, negative otherwise.  An
    // end that is not `*_known` is where T grows without bound (or, at
    // hi = inf, falls to 0) and is never evaluated.  Each evaluation narrows
    // the bracket; the step from it is Householder's fourth-order one, or
    // Halley's where that would leave the bracket, or bisection where Halley's
    // would (a doubling of x toward hi = inf); Newton's stands in for Halley's
    // where T'' is not formed (kFar, see time()).  A Halley step that
    // settled() vouches for ends the search without another evaluation, and a
    // step below one unit in the last place goes to the neighbouring double
    // instead.  The root is the
    // first x whose residual lies within T's own rounding or, once the bracket
    // is down to neighbouring doubles, the better of the two.  There is none
    // where one of them is a singular end (the root lies beyond the last
    // double) or where neighbouring doubles step T by more than kCoarse of it
    // (beside x = -1 or 1, after millennia of flight), nor on a residual that
    // is not finite; a root pinned to 1e-10 of the time still keeps an orbit
    // within centimetres per day.  The 300 evaluations are far more than any
    // root takes; they only bound a fault.  `g_hi` is T - tstar at a known hi
    // where the caller has evaluated it already (HUGE_VAL where not), so that
    // a bracket closing against hi counts hi as one of its two doubles.
    template <bool kFar = false>
    bool root(double mpi, double lo, bool lo_known, double hi, bool hi_known, double x, bool falling,
              double &out, double g_hi = HUGE_VAL) const {
        double best = hi, best_g = std::fabs(g_hi), g_lo = HUGE_VAL;
        bool crawled = false;  // the last step went to a neighbouring double
        for (int it = 0; it < 300; ++it) {
            Times t;
            time<kFar>(x, mpi, true, t);
            if (std::isnan(t.t)) return false;
            const double g = t.t - tstar;  // +inf where T overflows
            if (std::fabs(g) < best_g) { best_g = std::fabs(g); best = x; }
            if (std::fabs(g) <= t.err) {
                // an infinite residual within an infinite rounding is no root
                // (T overflows only as x nears 2^512, far out)
                if (kFar && !std::isfinite(g)) return false;
                out = x;
                return true;
            }
            if ((g > 0) == falling) {
                lo = x;
                g_lo = g;
                lo_known = true;
            } else {
                hi = x;
                g_hi = g;
                hi_known = true;
            }
            double next = NAN;
            if (!crawled && std::isfinite(g) && t.dt != 0) {
                const double den = t.dt * t.dt - 0.5 * g * t.d2t;
                next = std::isfinite(t.d2t) && den != 0 ? x - g * t.dt / den : x - g / t.dt;
            }
            // a step below one unit in the last place goes to the neighbour,
            // whose residual closes the bracket or shows the step fell short
            crawled = std::fabs(next - x) < ulp(x);
            if (crawled)
                next = std::nextafter(x, (g > 0) == (t.dt > 0) ? -HUGE_VAL : HUGE_VAL);
            else if (!(next > lo && next < hi))
                next = std::isfinite(hi) ? 0.5 * (lo + hi) : std::fmax(2.0 * x, x + 1.0);
            else if (settled(t, next - x, x)) {
                out = next;
                return true;
            } else {
                // still far off: Householder's fourth-order step, where it stays inside
                const double den = t.dt * (t.dt * t.dt - g * t.d2t) + t.d3t * g * g / 6.0;
                const double further = x - g * (t.dt * t.dt - 0.5 * g * t.d2t) / den;
                if (further > lo && further < hi) next = further;
            }
            if (!(next > lo && next < hi)) {
                if (!lo_known || !hi_known || !(std::fabs(g_hi - g_lo) <= kCoarse * tstar)) return false;
                out = best;
                return true;
            }
            x = next;
        }
        return false;
    }

    // Whether the Halley step just taken lands so close to the root that T
    // there would lie within its own rounding of tstar, so that the root needs
    // no further evaluation.  Near a simple root Halley's error goes as
    // e' = C e^3 with C = T''^2 / (4 T'^2) - T''' / (6 T'), the step being e
    // itself.  That leading term is trusted only where the step is at most
    // kLocal of the lengths over which T's derivatives change, the distance
    // to x = -+1 and T' / T'' (the distance to the minimum), so that the
    // terms after it are some thousandth of it.  The T it predicts must lie
    // within a quarter of T's rounding of tstar: with the half unit in the
    // last place that the step's own rounding moves x, which the last test
    // keeps within half of T's rounding, it still lies within the whole.
    static constexpr double kLocal = 1e-3;
    static bool settled(const Times &t, double step, double x) {
        const double q = t.d2t / t.dt, c = 0.25 * q * q - t.d3t / (6.0 * t.dt), a = std::fabs(step);
        const double slope = std::fabs(t.dt);
        return a <= kLocal * std::fabs(1.0 - std::fabs(x)) && a * std::fabs(q) <= kLocal &&
               std::fabs(c) * a * a * a * slope <= 0.25 * t.err && ulp(x) * slope <= t.err;
    }

    // The x of the least T for m >= 1 revolutions: where dT/dx changes sign,
    // by Halley's steps on dT/dx inside a bracket.  T is flat there, so 1e-14
    // in x moves T by far less than its rounding; Halley's steps get there in
    // a few evaluations, bisection in about 50, both well within the 100.
    double minimum(double mpi) const {
        double lo = -1.0, hi = 1.0, x = 0.0;
        for (int it = 0; it < 100; ++it) {
            Times t;
            time(x, mpi, true, t);
            if (!(t.dt != 0)) return x;
            if (t.dt < 0) lo = x; else hi = x;
            const double den = t.d2t * t.d2t - 0.5 * t.dt * t.d3t;
            double next = den != 0 ? x - t.dt * t.d2t / den : NAN;
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - x) <= 1e-14 || next <= lo || next >= hi) return next;
            x = next;
        }
        return x;
    }
};

// n^(2/3), from a table for the counts a solve mostly asks for.
inline double two_thirds_power(long n) {
    static const std::array<double, 32> table = [] {
        std::array<double, 32> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::pow((double)i, 2.0 / 3.0);
        return t;
    }();
    return n < (long)table.size() ? table[(size_t)n] : std::pow((double)n, 2.0 / 3.0);
}

// The error of a branch's first guesses, count by count: the ratio of the
// root's chi = (1 + x) / (1 - x) to the guess's, extrapolated to the next
// count from the last three (constant, linear, then quadratic in its
// logarithm).  A ratio that is no positive finite number starts afresh.
struct Trend {
    double latest = 1.0, previous = 1.0, earlier = 1.0;  // the last three ratios
    int n = 0;

    double next() const {
        if (n >= 3) return latest * latest * latest * earlier / (previous * previous * previous);
        return n == 2 ? latest * latest / previous : latest;
    }
    void add(double ratio) {
        if (!(ratio > 0) || !std::isfinite(ratio)) {
            *this = Trend();
            return;
        }
        earlier = previous;
        previous = latest;
        latest = ratio;
        ++n;
    }
};

// Both velocities times `by`, a power of two.
inline void scale(Solution &s, double by) {
    for (int i = 0; i < 3; ++i) {
        s.v1[i] *= by;
        s.v2[i] *= by;
    }
}

// What turns a root x into velocities: the transfer's own axes and lengths.
struct Frame {
    Vec ir1, ir2, it1, it2;   // radial and transverse unit vectors at r1 and r2
    // |r1|, |r2|, sqrt(mu s / 2) of the lengths as scaled by 2^-er, gamma also
    // times 2^(-er/2): the velocities come out those of the positions given
    double r1n, r2n, gamma;
    double omr, opr, sigma;   // 1 - rho, 1 + rho, sqrt(1 - rho^2) with rho = (|r1| - |r2|) / c
    // Where gamma lies below kLow, the products with it would lose digits
    // below the least normal double before the division by a length brings
    // them back: lambda and sigma fall to 1e-150 as the lengths' ratio grows
    // to 1e300, and a tiny mu against long lengths makes gamma tiny too.
    // From 2^-400 on, every product stays a normal double; below it, gamma
    // is lifted to [1, 2) by a power of two and the velocities scaled back.
    static constexpr double kLow = 0x1p-400;

    // Whether gamma is to be lifted (see kLow).
    bool lifts() const { return gamma < kLow; }

    // The velocities at the root x, and whether they are doubles; kLifted: lift gamma first.
    template <bool kLifted = false>
    bool velocities(const Problem &p, double x, Solution &s) const {
        if (kLifted) return lifted(p, x, s);
        const double y = std::sqrt(p.oml2 + p.lambda * p.lambda * x * x), ly = p.lambda * y;
        const double vr1 = gamma * (ly * omr - x * opr) / r1n, vr2 = -gamma * (ly * opr - x * omr) / r2n;
        const double vt = gamma * sigma * p.zeta(x, y);
        for (int i = 0; i < 3; ++i) {
            s.v1[i] = vr1 * ir1[i] + vt / r1n * it1[i];
            s.v2[i] = vr2 * ir2[i] + vt / r2n * it2[i];
        }
        return finite(s.v1) && finite(s.v2);
    }

    // velocities() with gamma lifted, scaled back down by the same power of
    // two; where the lifted ones overflow, the products are far from small
    bool lifted(const Problem &p, double x, Solution &s) const {
        const int lift = -exponent(gamma);
        Frame up = *this;
        up.gamma *= power_of_two(lift);
        if (!up.velocities(p, x, s)) return velocities(p, x, s);
        scale(s, power_of_two(-lift));
        return true;
    }

    // velocities() or lifted(), as gamma needs: for the paths apart from the search
    bool any_velocities(const Problem &p, double x, Solution &s) const {
        return lifts() ? lifted(p, x, s) : velocities(p, x, s);
    }
};

// f.velocities() where gamma times the large x of a short time of flight
// overflows but the velocities, divided by a length above 1, are doubles:
// once more with gamma scaled down by that length's power of two, and the
// velocities scaled back up.
inline bool rescaled_velocities(Frame f, const Problem &p, double x, Solution &s) {
    const int n = exponent(larger(f.r1n, f.r2n));
    if (n <= 0) return false;
    f.gamma *= power_of_two(-n);
    if (!f.any_velocities(p, x, s)) return false;
    scale(s, power_of_two(n));
    return finite(s.v1) && finite(s.v2);
}

// The velocities of the zero-revolution root x, the only one with an x so
// large that gamma x can overflow: rescaled where it does.
template <bool kLifted>
bool direct_velocities(const Frame &f, const Problem &p, double x, Solution &s) {
    return f.velocities<kLifted>(p, x, s) || rescaled_velocities(f, p, x, s);
}

// The length of v, without overflow or underflow in its square.
inline double length(const Vec &v) {
    const double n = norm(v);
    if (n > 0x1p-400 && n < 0x1p400) return n;  // the square was far from both ends
    const double big = largest(v);
    if (!(big > 0) || !std::isfinite(big)) return big;
    const int e = exponent(big);
    const Vec w{scaled(v[0], -e), scaled(v[1], -e), scaled(v[2], -e)};
    return scaled(norm(w), e);
}

// A problem made ready for its roots: Lancaster and Blanchard's variables and
// T, the frame that turns a root into velocities, and T's scale:
// T = rate 2^shift tof.
struct Transfer {
    Problem p;
    Frame f;
    double rate;
    int shift;

    // T of a time of flight, the time of flight brought to [1, 2) by a power
    // of two first: how prepare() forms it, and how a named bound is checked.
    double time(double tof) const {
        const int et = exponent(tof);
        return scaled(rate * scaled(tof, -et), et + shift);
    }
};

// All that solve() does before it seeks roots, once its arguments are
// checked: Error::none, or what is wrong with the positions.
inline Error prepare(const Vec &r1_in, const Vec &r2_in, double tof, double mu, bool prograde, Transfer &out) {
    // Positions far from 1 are worked on scaled by one even power of two
    // 2^er, mu always by one 2^em that brings it to [1, 4), and the time of
    // flight by a power of two 2^et as well; no digit changes, every square
    // and product stays far from the ends of the double range, and the time
    // scale and sqrt(mu s) scale back by powers of two at the end.
    double r1n = norm(r1_in), r2n = norm(r2_in);
    int er = 0;
    Vec r1 = r1_in, r2 = r2_in;
    if (!(r1n > 0x1p-200 && r1n < 0x1p200 && r2n > 0x1p-200 && r2n < 0x1p200)) {
        const double big1 = largest(r1_in), big2 = largest(r2_in), big = larger(big1, big2);
        if (!(big1 > 0) || !(big2 > 0)) return Error::zero_position;
        // a length lies between its largest component and sqrt(3) times it,
        // so these are out of range whatever the other components
        if (big < 0x1p-600) return Error::too_small;
        if (big > 0x1p600) return Error::too_large;
        er = even_binade(big);
        const double down = power_of_two(-er), up = power_of_two(er);
        for (int i = 0; i < 3; ++i) {
            r1[i] *= down;
            r2[i] *= down;
        }
        r1n = length(r1);
        r2n = length(r2);
        if (r1n * up < kShortest || r2n * up < kShortest) return Error::too_small;
        if (r1n * up > kLongest || r2n * up > kLongest) return Error::too_large;
    }
    const int em = even_binade(mu);
    const double mu_s = scaled(mu, -em);

    // The normal h = r1 x r2 gives the plane, the way round and, by its
    // length, the sine of the transfer angle.  It is formed as a x (r2 - r1),
    // a = r1 or, where that is 16 times as long, r2, from a difference that
    // is exact wherever its components nearly cancel.  Its rounding, some
    // eps |a| |r2 - r1|, turns the plane by that over |h| = |r1| |r2| sin: a
    // few times the eps / sin by which the positions' own last place turns
    // it while |a| |r2 - r1| is a few times |r1| |r2| at most (from r1 alone
    // it would be |r1| / |r2| times that, at any angle).  Within 0.06
    // degrees of 0 or 180 (a sine below kNearLine) eps / sin is large
    // itself, and h comes from r1 and r2 by Kahan's determinants instead,
    // each component within two units in its last place and its sign right,
    // wherever the rounding of a x (r2 - r1) could show: near 180 degrees,
    // where the arcs cross the line between the points and their transverse
    // speeds would carry any turn of the plane; near 0 wherever it could
    // turn the plane by more than 16 units over the sine, flip the sign of
    // h's z component, which picks the way round, or decide the refusal
    // below.  What it leaves near 0, between radii within a factor of 4 or
    // so, or where r2 is the longer, is some eps / sin of h, in its direction
    // and its length, and so of the transverse speeds: these arcs run along
    // the line between the points, their transverse speeds some sin of their
    // speeds (between close radii the gap between the points over the
    // difference of the radii stands for the sine, in both), so it stays
    // within the last place of the velocities.
    constexpr double kNearLine = 1e-3, kFlat = 1e-12;
    const Vec d{r2[0] - r1[0], r2[1] - r1[1], r2[2] - r1[2]};
    const double c = length(d);
    Vec h = cross(r1, d);
    double hn = length(h);
    const double r12 = r1n * r2n;
    // every other transfer takes this one test alone
    if (!(hn >= kNearLine * r12) || 16.0 * r2n < r1n) {
        const bool from_r2 = 16.0 * r2n < r1n;
        if (from_r2) {
            h = cross(r2, d);
            hn = length(h);
        }
        if (!(hn >= kNearLine * r12)) {
            const double rounding = 4.0 * kEps * (from_r2 ? r2n : r1n) * c;  // bounds that of h, with r2 - r1's
            if (dot(r1, r2) < 0 || rounding > 16.0 * kEps * r12 || !(std::fabs(h[2]) > rounding) ||
                hn - rounding <= kFlat * r12) {
                h = cross_rounded(r1, r2);
                hn = length(h);
            }
            // The given doubles fix a plane at any angle, and h is theirs here to a
            // few units in its last place; what this refuses is positions so nearly
            // on one line that the last place of each, in which any computed
            // position is uncertain, could turn that plane by some 2e-4 radians
            // (eps / sin) or more.
            if (!(hn > kFlat * r12)) return Error::plane_undefined;
        }
    }

    // 1 + cos and 1 - cos of the angle between r1 and r2, each from the form that does not cancel
    const double cosv = dot(r1, r2) / r1n / r2n, sinv = hn / r1n / r2n;
    const double opc = cosv >= 0 ? 1.0 + cosv : sinv * sinv / (1.0 - cosv);
    const double omc = cosv >= 0 ? sinv * sinv / (1.0 + cosv) : 1.0 - cosv;
    const double s = 0.5 * (r1n + r2n + c);
    const double s_c = r1n * r2n * opc / (r1n + r2n + c);  // s - c
    const bool short_way = prograde ? h[2] >= 0 : h[2] < 0;

    Problem &p = out.p;
    p.lambda = (short_way ? 1.0 : -1.0) * std::sqrt(s_c / s);
    p.oml2 = c / s;
    // T = sqrt(2 mu / s^3) tof
    out.rate = std::sqrt(2.0 * mu_s / s) / s;
    out.shift = (em - 3 * er) / 2;
    p.tstar = out.time(tof);

    Frame &f = out.f;
    f.r1n = r1n;
    f.r2n = r2n;
    f.gamma = std::sqrt(0.5 * mu_s * s) * power_of_two((em - er) / 2);
    // |r1| - |r2| as (|r1|^2 - |r2|^2) / (|r1| + |r2|): within a few units of
    // c's last place even where the two lengths nearly agree
    const Vec sum{r1[0] + r2[0], r1[1] + r2[1], r1[2] + r2[2]};
    const double dr = -dot(d, sum) / (r1n + r2n);
    const double wide = 2.0 * r1n * r2n * omc / (c + std::fabs(dr)) / c;  // the one of 1 -+ rho that cancels
    f.omr = dr > 0 ? wide : (c - dr) / c;
    f.opr = dr > 0 ? (c + dr) / c : wide;
    f.sigma = std::sqrt(f.omr * f.opr);
    const double orient = short_way ? 1.0 / hn : -1.0 / hn;
    const Vec n{h[0] * orient, h[1] * orient, h[2] * orient};
    for (int i = 0; i < 3; ++i) {
        f.ir1[i] = r1[i] / r1n;
        f.ir2[i] = r2[i] / r2n;
    }
    f.it1 = cross(n, f.ir1);
    f.it2 = cross(n, f.ir2);
    return Error::none;
}

// The solver's reach in T, worked out only once a solve is refused.
//
// Short times lie on the hyperbolic side, where T falls as about
// (1 - lambda |lambda|) / x.  Every term of T(x) is a double up to x = 2^511.5
// at least; the first guess lies at most 18% above the root, and no step goes
// above it, so the steps reach every root up to kFarthest.  Where the first
// guess lies beyond kSmooth each step is Newton's and checked by evaluating
// T, so that the root is as exact there as anywhere; the velocities, some
// gamma x over the lengths, follow it.  Beyond the largest x whose
// velocities are doubles, the arc is no double either.  The reach ends at
// x_edge, kFarthest or that last x where it comes first: every T from
// T(x_edge) is answered, none below (see edge_arc(), which decides it where
// a root falls within rounding of x_edge).
constexpr double kFarthest = 0x1p511;

struct Shortest {
    double t;     // the least T reached, T(x_edge)
    double err;   // its rounding
    double x;     // x_edge
    bool speeds;  // x_edge is where the velocities stop being doubles, short of kFarthest
};

inline Shortest shortest(const Problem &p, const Frame &f) {
    Solution s;
    const auto doubles = [&](double x) {
        return f.lifts() ? direct_velocities<true>(f, p, x, s) : direct_velocities<false>(f, p, x, s);
    };
    double x = kFarthest;
    const bool speeds = !doubles(x);
    if (speeds) {
        // the velocities grow with x there: the last x of finite ones, by
        // bisection of the bit patterns, which order the positive doubles
        uint64_t lo, hi;
        const double one = 1.0;  // the velocities of a parabola are doubles
        std::memcpy(&lo, &one, sizeof lo);
        std::memcpy(&hi, &x, sizeof hi);
        while (hi - lo > 1) {
            const uint64_t mid = lo + (hi - lo) / 2;
            std::memcpy(&x, &mid, sizeof x);
            (doubles(x) ? lo : hi) = mid;
        }
        std::memcpy(&x, &lo, sizeof x);
    }
    Times t;
    p.time(x, 0.0, false, t);
    return {t.t, t.err, x, speeds};
}

// Long times put every root beside x = -1 or 1: the zero-revolution root
// and the left ones of N revolutions toward -1, the right ones toward 1.  A
// root is found wherever neighbouring doubles there step T by at most
// kCoarse of it, the rounding of both of their T included (see
// Problem::root()), and the last x where they do gives the longest T of its
// arc.  Beside -1 or 1 T grows as (psi + N pi) / (1 - x^2)^(3/2), psi going
// to pi at -1 and to 0 at 1, and dT/dx / T as 3 x / (1 - x^2) whatever N:
// that x barely moves with N, and T there grows with N.  Every arc that
// max_revs asks for is resolved up to the least of them, that of the
// zero-revolution arc or, with revolutions, of the right one of a single
// revolution: some 5.2e8 whatever lambda, x within 1.7e-6 of -1 or 1.  That
// least is the long end of the reach, decided on T alone: every T up to it
// answered, every T above it refused (see beyond_reach()).  A little beyond
// it a search still finds a root or not as the rounding of T falls, a
// million times of flight in a row sharing each x, so that its outcome alone
// would answer and refuse by turns.
inline double reach(const Problem &p, double mpi, double end) {
    double coarse = end, fine = 0.5 * end;
    for (;;) {
        const double x = 0.5 * (coarse + fine);
        if (!(x != coarse && x != fine)) break;
        Times t;
        p.time(x, mpi, true, t);
        (std::fabs(t.dt) * ulp(x) + 2.0 * t.err <= Problem::kCoarse * t.t ? fine : coarse) = x;
    }
    Times t;
    p.time(fine, mpi, false, t);
    return t.t;
}

inline double longest(const Problem &p, long max_revs) {
    const double direct = reach(p, 0.0, -1.0);
    return max_revs > 0 ? std::fmin(direct, reach(p, kPi, 1.0)) : direct;
}

// A zero-revolution root below kLongWay, T some 3.6e4 and more (eleven
// thousand periods of the transfer's least-energy ellipse), is where the long
// end of the reach may apply: every T beyond that end, 1.4e4 times as long,
// puts the root within 1.7e-6 of -1.
constexpr double kLongWay = -1.0 + 0x1p-10;

// Whether T lies beyond the long end of the reach: asked once a solve, by a
// solve whose zero-revolution root lies below kLongWay, so that the ordinary
// solve never pays for the bisections, nor one of millions of revolution
// counts, all of them beside -1 or 1, for more than one.
KV_LAMBERT_COLD inline bool beyond_reach(const Problem &p, long max_revs) {
    return p.tstar > longest(p, max_revs);
}

// Why a solve missed a root: its T beyond one end of the reach, else
// no_convergence, which no T within the reach meets.  Apart from solve(), so
// that its loops stay as tight as without it.
KV_LAMBERT_COLD inline Error unreached(const Problem &p, const Frame &f, long max_revs) {
    if (p.tstar < shortest(p, f).t) return Error::too_short;
    if (p.tstar > longest(p, max_revs)) return Error::too_long;
    return Error::no_convergence;
}

// The zero-revolution arc where its search missed, or found a root x so close
// to x_edge that T's rounding could put the time of flight on either side of
// T(x_edge): the reach decides.  Below T(x_edge) the time of flight is
// refused; from there on it is answered: by the root found where that lies
// within the reach (x up to x_edge, its velocities doubles); by x_edge itself
// where the time of flight lies within T's rounding of T(x_edge); else by
// Newton's steps inside (-1, x_edge), which T(x_edge) below the time of
// flight closes, from x_edge T(x_edge) / T (T falls as 1 / x out there).
// That search is made where it starts beyond kSmooth, as far_arc() would
// search; what it leaves is refused as unreached() refuses it.  `x` is NaN
// where the search found no root.
template <bool kLifted>
KV_LAMBERT_COLD Error edge_arc(const Problem &p, const Frame &f, long max_revs, double x, Solution &s) {
    const Shortest least = shortest(p, f);
    if (p.tstar < least.t) return Error::too_short;
    if (x <= least.x && direct_velocities<kLifted>(f, p, x, s)) return Error::none;
    if (p.tstar - least.t <= least.err)
        return direct_velocities<kLifted>(f, p, least.x, s) ? Error::none : Error::no_convergence;
    double start = least.x * (least.t / p.tstar);
    if (start > Problem::kSmooth) {
        if (!(start < least.x)) start = std::nextafter(least.x, 0.0);
        if (p.root<true>(0.0, -1.0, false, least.x, true, start, true, x, least.t - p.tstar) &&
            direct_velocities<kLifted>(f, p, x, s))
            return Error::none;
    }
    return p.tstar > longest(p, max_revs) ? Error::too_long : Error::no_convergence;
}

// m 2^n to three significant digits, k 10^(d - 2) with 100 <= k < 1000,
// rounded up or down so as to stay within what it bounds.
struct Digits {
    long k;
    int d;
};

inline Digits three_digits(double m, int n, bool up) {
    const double l = std::log10(m) + n * 0.30102999566398120;  // log10(2)
    int d = (int)std::floor(l);
    // 100 <= digits < 1000; the margin outweighs the rounding of l
    const double digits = std::pow(10.0, l - d + 2.0);
    long k = up ? (long)std::ceil(digits * (1.0 + 1e-12)) : (long)std::floor(digits * (1.0 - 1e-12));
    if (k >= 1000) {
        k = 100;
        ++d;
    } else if (k < 100) {
        k = 999;
        --d;
    }
    return {k, d};
}

// The digits as printf's %.3g writes them.
inline void write_digits(char *text, size_t size, Digits g) {
    const long k = g.k;
    const int d = g.d;
    if (d < -4 || d >= 3) {
        std::snprintf(text, size, "%ld.%02lde%+03d", k / 100, k % 100, d);
    } else {
        std::snprintf(text, size, "%.*f", 2 - d, (double)k * std::pow(10.0, d - 2));
    }
    // %.3g's form: no trailing zeros after the point, nor a bare point
    char *point = std::strchr(text, '.');
    if (point) {
        char *tail = std::strchr(point, 'e');
        char *end = tail ? tail : point + std::strlen(point);
        char *cut = end;
        while (cut > point + 1 && cut[-1] == '0') --cut;
        if (cut == point + 1) cut = point;
        std::memmove(cut, end, std::strlen(end) + 1);
    }
}

// The bound m 2^n on the time of flight, up for the short end of the reach
// and down for the long one, as three digits that, typed back, are answered:
// `reached(tof)` tells whether a double is.  The digits of m 2^n read back
// as the double nearest them, which may lie a double or two on the far side
// of the bound (the rounding of T's conversion, or subnormals, whose doubles
// lie further apart than three digits step); then the text moves on to the
// next double outward, each move at least one double, until it reads back
// as one reached.  Where none is, short of the end of the doubles, the text
// is m 2^n's own digits and says that it lies beyond them.
template <class Reached>
inline void put_bound(char *out, size_t size, double m, int n, bool up, const Reached &reached) {
    char text[32];
    write_digits(text, sizeof text, three_digits(m, n, up));
    bool landed = false;
    for (int moves = 0; moves < 64 && !landed; ++moves) {
        const double typed = std::strtod(text, nullptr);
        landed = reached(typed);
        if (!landed) {
            const double next = std::nextafter(typed, up ? HUGE_VAL : 0.0);
            if (!(next > 0 && next <= DBL_MAX)) break;
            write_digits(text, sizeof text, three_digits(next, 0, up));
        }
    }
    if (!landed) write_digits(text, sizeof text, three_digits(m, n, up));
    std::snprintf(out, size, "%s%s", text,
                  landed ? "" : up ? ", beyond the largest double" : ", below the least double");
}

} // namespace detail

// message(e), with the lengths of r1 and r2 where they are what is wrong, and
// the time of flight with the solver's reach where that is: solve()'s
// arguments, worked through again on this path alone.
struct Explanation {
    char text[256];
};

inline Explanation explain(Error e, const Vec &r1, const Vec &r2, double tof, double mu, bool prograde,
                           long max_revs) {
    Explanation out;
    if (e == Error::too_small || e == Error::too_large) {
        std::snprintf(out.text, sizeof out.text, "%s; their lengths are %.6g and %.6g", message(e),
                      detail::length(r1), detail::length(r2));
    } else if (e == Error::too_short || e == Error::too_long) {
        detail::Transfer tr;
        detail::prepare(r1, r2, tof, mu, prograde, tr);
        char bound[64];
        if (e == Error::too_short) {
            const detail::Shortest least = detail::shortest(tr.p, tr.f);
            detail::put_bound(bound, sizeof bound, least.t / tr.rate, -tr.shift, true, [&](double t) {
                return t > 0 && t <= DBL_MAX && tr.time(t) >= least.t;
            });
            std::snprintf(out.text, sizeof out.text,
                          least.speeds ? "time of flight %.6g is too short for these positions and mu: "
                                         "below %s the velocities exceed the largest double"
                                       : "time of flight %.6g is too short for these positions and mu: "
                                         "the solver reaches every time of flight from %s",
                          tof, bound);
        } else {
            const double longest = detail::longest(tr.p, max_revs);
            detail::put_bound(bound, sizeof bound, longest / tr.rate, -tr.shift, false,
                              [&](double t) { return t > 0 && t <= DBL_MAX && tr.time(t) <= longest; });
            std::snprintf(out.text, sizeof out.text,
                          "time of flight %.6g is too long for these positions and mu with max_revs %ld: "
                          "the solver reaches every time of flight up to %s",
                          tof, max_revs, bound);
        }
    } else {
        std::snprintf(out.text, sizeof out.text, "%s", message(e));
    }
    return out;
}

// Every solution with at most `max_revs` revolutions, handed to `sink` in
// order: the zero-revolution one first, then for N = 1, 2, ... the two
// N-revolution ones, the root at the smaller x (the left branch of T(x))
// before the one at the larger x, while the time of flight reaches that N's
// minimum.  `prograde`: the transfer angle is below 180 degrees when the z
// component of r1 x r2 is positive or zero, above it otherwise; retrograde
// the reverse.  The list is whole or the solve fails: with Error::too_short
// or too_long where the time of flight lies beyond the solver's reach (at the
// long end the least over every arc asked for), else, where an arc asked for
// has no root that doubles resolve, no_convergence, which no time of flight
// within the reach meets.  The sink may have been handed some solutions by
// then; a failed solve's are not to be used.
//
// The sink has `bool add(const Solution &)`, and `bool poll()`, asked once in
// kPollEvery revolution counts; either returning false stops the solve with
// Error::stopped, the sink holding why.
//
// A revolution count costs about half a microsecond: a poll that often answers
// within a fraction of a millisecond, and no problem of up to kPollEvery - 1
// revolutions ever polls.
constexpr long kPollEvery = 256;

namespace detail {
template <bool kLifted, class Sink>
Error arcs(const Transfer &tr, long max_revs, Sink &sink);
template <class Sink>
KV_LAMBERT_COLD Error low_arcs(const Transfer &tr, long max_revs, Sink &sink) {
    return arcs<true>(tr, max_revs, sink);
}
} // namespace detail

template <class Sink>
Error solve(const Vec &r1_in, const Vec &r2_in, double tof, double mu, bool prograde, long max_revs, Sink &sink) {
    using namespace detail;
    if (!finite(r1_in) || !finite(r2_in) || !std::isfinite(tof)) return Error::not_finite;
    if (!(tof > 0)) return Error::time_of_flight;
    if (!(mu > 0) || !std::isfinite(mu)) return Error::mu;
    if (max_revs < 0) return Error::max_revs;
    Transfer tr;
    const Error wrong = prepare(r1_in, r2_in, tof, mu, prograde, tr);
    if (wrong != Error::none) return wrong;
    const Problem &p = tr.p;
    // T is the same in any units: where it is no double, neither is any scale of the problem
    if (!(p.tstar > 0)) return Error::too_short;
    if (!std::isfinite(p.tstar)) return Error::too_long;
    return tr.f.lifts() ? low_arcs(tr, max_revs, sink) : arcs<false>(tr, max_revs, sink);
}

namespace detail {
// The one arc of a time of flight so short that the first guess lies beyond
// kSmooth (or beyond the doubles), far below the least time of a revolution:
// the root by Newton's steps (see Problem::time()).  A root within kBeside of
// the reach's end, x above kFarthest / kBeside or velocities that stop being
// doubles by x kBeside, is left to edge_arc() (some 2^-50 would do: the
// rounding of T moves a root by a few units in its last place).
template <bool kLifted, class Sink>
KV_LAMBERT_COLD Error far_arc(const Transfer &tr, double x0, long max_revs, Sink &sink) {
    constexpr double kBeside = 1.0 + 0x1p-20;
    const Problem &p = tr.p;
    const Frame &f = tr.f;
    Solution sol, further;
    double x;
    if (!p.root<true>(0.0, -1.0, false, HUGE_VAL, false, x0, true, x)) x = NAN;
    if (!(x * kBeside <= kFarthest) || !direct_velocities<kLifted>(f, p, x, sol) ||
        !direct_velocities<kLifted>(f, p, x * kBeside, further)) {
        const Error e = edge_arc<kLifted>(p, f, max_revs, x, sol);
        if (e != Error::none) return e;
    }
    return sink.add(sol) ? Error::none : Error::stopped;
}

// solve() once the problem is ready, for a gamma that lifts() and for one
// that does not apart, so that the search pays nothing for the difference.
template <bool kLifted, class Sink>
Error arcs(const Transfer &tr, long max_revs, Sink &sink) {
    const Problem &p = tr.p;
    const Frame &f = tr.f;
    const double lambda = p.lambda, T = p.tstar;
    const double sq = std::sqrt(p.oml2);
    const double t00 = std::atan2(sq, lambda) + lambda * sq;  // T(0) with no revolution
    Solution sol;
    double x;

    // Zero revolutions, from Izzo's first guess: T(0) = T00, T(1) = T1, and
    // between them a power of T / T00 whose exponent ln 2 / ln(T1 / T00)
    // takes the guess to x = 0 at T00 and to x = 1 at T1.
    {
        constexpr double kLn2 = 0.69314718055994531;
        const double t1 = 2.0 / 3.0 * (lambda > 0 ? p.oml2 * (1.0 + lambda + lambda * lambda) / (1.0 + lambda)
                                                   : 1.0 - lambda * lambda * lambda);
        double x0;
        if (T >= t00)
            x0 = std::pow(t00 / T, 2.0 / 3.0) - 1.0;
        else if (T <= t1) {
            x0 = t1 * (t1 - T) / (0.4 * (1.0 - lambda * lambda * lambda * lambda * lambda) * T) + 1.0;
            if (!(x0 <= Problem::kSmooth)) return far_arc<kLifted>(tr, x0, max_revs, sink);
        } else
            x0 = std::pow(T / t00, kLn2 / std::log(t1 / t00)) - 1.0;
        if (!(x0 > -1.0) || !std::isfinite(x0)) x0 = 0.0;
        if (!p.root(0.0, -1.0, false, HUGE_VAL, false, x0, true, x) || !direct_velocities<kLifted>(f, p, x, sol)) {
            const Error e = edge_arc<kLifted>(p, f, max_revs, NAN, sol);
            if (e != Error::none) return e;
        } else if (x < kLongWay && beyond_reach(p, max_revs)) {
            return Error::too_long;  // found, but beyond where every arc asked for is found
        }
        if (!sink.add(sol)) return Error::stopped;
    }

    // N revolutions: T(x) > N pi everywhere, so no N above T / pi has an arc.
    // T(x) with N revolutions exceeds that with fewer at every x, so the
    // least T grows with N, and every N up to the last that reaches it has
    // its two arcs.  Where T lies above T(0) = T00 + N pi, x = 0 lies between
    // them and brackets both; only below it, which T / pi < N + 1 leaves to
    // one N at most, the minimum is sought, to tell whether there are arcs
    // and to bracket them.  T counts as above T(0) only by more than the
    // rounding of t00 + mp here and of T(0) as time() forms it, a few units
    // in the last place each.
    constexpr double kAboveT0 = 1.0 + 16.0 * kEps;
    const double most = std::floor(T / kPi);
    const long top = most < (double)max_revs ? (long)most : max_revs;
    Trend left, right;  // of the guesses of each branch
    const double guess_scale = top > 0 ? std::pow(8.0 * T / kPi, 2.0 / 3.0) : 0.0;
    for (long m = 1; m <= top; ++m) {
        if (m % kPollEvery == 0 && !sink.poll()) return Error::stopped;
        const double mp = m * kPi;
        double split = 0.0;
        if (!(T > (t00 + mp) * kAboveT0)) {
            split = p.minimum(mp);
            Times tm;
            p.time(split, mp, false, tm);
            if (!(tm.t <= T)) break;  // more revolutions need longer still
        }
        // Izzo's guesses, chi = (1 + x) / (1 - x) = ((N + 1) pi / (8 T))^(2/3) on the left and
        // (8 T / (N pi))^(2/3) on the right, scaled by their error as it trends over the counts before.
        // Each branch has a block of its own: one loop over the two costs 3% more on a mix of up to
        // 10 revolutions.
        const double gl = two_thirds_power(m + 1) / guess_scale, gr = guess_scale / two_thirds_power(m);
        double chi = gl * left.next(), xl = (chi - 1.0) / (chi + 1.0);
        chi = gr * right.next();
        double xr = (chi - 1.0) / (chi + 1.0);
        // the left root lies in (-1, split), where T falls; the right one in (split, 1)
        if (!(xl > -1.0 && xl < split)) xl = 0.5 * (split - 1.0);
        if (!(xr > split && xr < 1.0)) xr = 0.5 * (split + 1.0);
        if (!p.root(mp, -1.0, false, split, true, xl, true, x) || !f.velocities<kLifted>(p, x, sol))
            return unreached(p, f, max_revs);
        if (!sink.add(sol)) return Error::stopped;
        left.add((1.0 + x) / (1.0 - x) / gl);
        if (!p.root(mp, split, true, 1.0, false, xr, false, x) || !f.velocities<kLifted>(p, x, sol))
            return unreached(p, f, max_revs);
        if (!sink.add(sol)) return Error::stopped;
        right.add((1.0 + x) / (1.0 - x) / gr);
    }
    return Error::none;
}
} // namespace detail

// Every solution into `out`, in the order above.
inline Error solve(const Vec &r1, const Vec &r2, double tof, double mu, bool prograde, long max_revs,
                   std::vector<Solution> &out) {
    struct Into {
        std::vector<Solution> &out;
        bool add(const Solution &s) {
            out.push_back(s);
            return true;
        }
        bool poll() { return true; }
    } into{out};
    out.clear();
    return solve(r1, r2, tof, mu, prograde, max_revs, into);
}

} // namespace lambert
