"""Two-body motion in universal variables, kept apart from the Lambert
solvers it checks: the state after a given time on the conic through a
position and velocity.

With alpha = 2/r0 - v0^2/mu, sigma0 = r0.v0/sqrt(mu) and the universal
functions U1, U2, U3 of the anomaly chi, Kepler's equation reads
sqrt(mu) t = r0 U1 + sigma0 U2 + U3, and its slope in chi is the radius
r = r0 U0 + sigma0 U1 + U2 > 0, so it has one root, found here inside a
bracket.  The Lagrange coefficients are formed from U1 and U2 alone, never
as a difference with t, so fast hyperbolas and many revolutions keep their
precision."""

import math


def _universal(chi, alpha):
    """U0, U1, U2, U3 at chi: the series near the parabola, closed forms elsewhere."""
    z = alpha * chi * chi
    if abs(z) < 0.5:
        # U_k = chi^k sum_j (-z)^j / (k + 2j)!
        sums = []
        for k in range(4):
            term = 1.0 / math.factorial(k)
            total, j = term, 0
            while abs(term) > 1e-18 * abs(total):
                j += 1
                term *= -z / ((k + 2 * j - 1) * (k + 2 * j))
                total += term
            sums.append(total * chi**k)
        return tuple(sums)
    if z > 0:
        root = math.sqrt(alpha)
        s = chi * root
        u1 = math.sin(s) / root
        u2 = 2 * math.sin(s / 2) ** 2 / alpha
        return math.cos(s), u1, u2, (chi - u1) / alpha
    root = math.sqrt(-alpha)
    s = chi * root
    u1 = math.sinh(s) / root
    u2 = 2 * math.sinh(s / 2) ** 2 / -alpha
    return math.cosh(s), u1, u2, (u1 - chi) / -alpha


def propagate(r0, v0, t, mu):
    """Position and velocity, t >= 0 seconds after (r0, v0)."""
    dot = lambda a, b: sum(p * q for p, q in zip(a, b))
    r0n = math.sqrt(dot(r0, r0))
    sigma0 = dot(r0, v0) / math.sqrt(mu)
    alpha = 2 / r0n - dot(v0, v0) / mu
    target = math.sqrt(mu) * t

    def kepler(chi):
        u0, u1, u2, u3 = _universal(chi, alpha)
        return r0n * u1 + sigma0 * u2 + u3 - target, r0n * u0 + sigma0 * u1 + u2

    lo, hi = 0.0, max(target / r0n, 1.0)
    while kepler(hi)[0] < 0:
        lo, hi = hi, 2 * hi
    chi = 0.5 * (lo + hi)
    for _ in range(500):
        residual, slope = kepler(chi)
        if residual == 0:
            break
        if residual < 0:
            lo = chi
        else:
            hi = chi
        step = chi - residual / slope
        nxt = step if lo < step < hi else 0.5 * (lo + hi)
        if nxt == chi or not lo < nxt < hi:
            break
        chi = nxt
    u0, u1, u2, u3 = _universal(chi, alpha)
    r = r0n * u0 + sigma0 * u1 + u2
    f, g = 1 - u2 / r0n, (r0n * u1 + sigma0 * u2) / math.sqrt(mu)
    fdot, gdot = -math.sqrt(mu) * u1 / (r * r0n), 1 - u2 / r
    return [f * p + g * q for p, q in zip(r0, v0)], [fdot * p + gdot * q for p, q in zip(r0, v0)]
