#pragma once
// Root finding for the psychrometric and coil equations. The standard library has none, and the
// hot path wants an inlined loop with no allocation and no exceptions.
#include <cmath>

struct TValueSlope {
    double Value;
    double Slope;
};

// Root of an increasing f in [lo, hi] (f(lo) <= 0 <= f(hi) assumed), from the start x.
// Newton's method, with a bisection whenever a step would leave the bracket, which shrinks at
// every step: it cannot diverge, copes with the small seam between the ice and water formulas at
// 0 °C, and ends after a bounded number of steps. f returns {f(x), f'(x)}.
template <class F>
double SolveIncreasing(const F& f, double lo, double hi, double x, double tol)
{
    if (!(x >= lo && x <= hi))
        x = 0.5 * (lo + hi);
    for (int i = 0; i < 200; ++i) {
        const TValueSlope r = f(x);
        if (r.Value == 0.0)
            return x;
        if (r.Value > 0.0)
            hi = x;
        else
            lo = x;
        double next = x - r.Value / r.Slope;
        if (!(next > lo && next < hi)) // also a NaN step or a zero slope
            next = 0.5 * (lo + hi);
        if (std::abs(next - x) <= tol || hi - lo <= tol)
            return next;
        x = next;
    }
    return x;
}
