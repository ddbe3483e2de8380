"""The operations of a few procedures, in CPython, in the order the native computes run them.

Run by python3 (timeit) in the same session as bench-procedure-compute, so that the figures
compare: each line prints the median time per run of five repetitions, in microseconds, under
the name of the matching benchmark. The inputs are the worked examples, and for Kaplan-Meier,
log-rank and Cox also the 200 subjects of bench/procedure_compute.cpp (the same generator).

    python3 bench/cpython/procedures.py
"""

import math
import statistics
import sys
import timeit
from fractions import Fraction

_NORMAL = statistics.NormalDist()


# ---- the procedure framework -------------------------------------------------------------------

def _require(cond, message):
    if not cond:
        raise ValueError(message)


def _round12(x):
    if isinstance(x, bool) or x is None or isinstance(x, (str, int)):
        return x
    if isinstance(x, (list, tuple)):
        return [_round12(v) for v in x]
    if x == 0 or not math.isfinite(x):
        return x
    return float(format(x, ".12g"))


def _finish(outputs):
    return {k: _round12(v) for k, v in outputs.items()}


def _list_test(v, bound):
    if not isinstance(v, (int, float)) or isinstance(v, bool):
        return False
    if not math.isfinite(v):
        return False
    if bound is None:
        return True
    return 0 < v if bound == "positive" else 0 <= v


def _positive(what, values):
    for v in values:
        if not _list_test(v, "positive"):
            raise ValueError(what + " must be a positive number")


def _nonnegative(what, values):
    for v in values:
        if not _list_test(v, "nonnegative"):
            raise ValueError(what + " must be zero or positive")


def _finite(what, values):
    for v in values:
        if not _list_test(v, None):
            raise ValueError(what + " must be a finite number")


def _z_level(level):
    _finite("the confidence level", [level])
    _require(0.5 <= level and level < 1, "the confidence level must be a fraction such as 0.95 (or 95%)")
    return _NORMAL.inv_cdf(0.5 + level / 2.0)


# ---- cheap formulas ----------------------------------------------------------------------------

def bmed_bmi(m, h):
    _positive("the mass and the height", [m, h])
    in_range = 0.3 <= h and h <= 2.8
    if in_range:
        in_range = 1 <= m and m <= 700
    _require(in_range, "the height must lie between 0.3 and 2.8 m and the mass between 1 and 700 kg")
    bmi = m / (h * h)
    return _finish({"BMI": bmi, "BMI_prime": bmi / 25.0})


def bmed_pk_iv_bolus_concentration(D, V, k, t):
    _positive("the dose D, the volume V and the rate constant k", [D, V, k])
    _nonnegative("the time t", [t])
    e = math.exp(-k * t)
    return _finish({"C": D / V * e, "fraction_remaining": e})


def bmed_hounsfield_units(mu, mu_water, mu_air=0.0):
    _positive("the attenuation coefficients", [mu, mu_water])
    air_ok = 0 <= mu_air and mu_air < mu_water
    _require(air_ok, "the air coefficient must lie in [0, mu_water)")
    hu = 1000.0 * (mu - mu_water) / (mu_water - mu_air)
    return _finish({"HU": hu, "mu_rel": mu / mu_water})


# ---- survival analysis -------------------------------------------------------------------------

def _times_events_check(times, events, label):
    sized = len(times) == len(events) and 1 <= len(times)
    _require(sized, "give one event indicator per time (" + label + ")")
    for t in times:
        _require(math.isfinite(t) and 0 <= t, "times must be finite and >= 0")
    for e in events:
        _require(e in (0, 1), "event indicators are 1 (event) or 0 (censored)")
    return [float(t) for t in times], [int(e) for e in events]


def _km_table(times, events):
    rows = []
    for u in sorted(set(t for t, e in zip(times, events) if e == 1)):
        n = sum([1 for s in times if u <= s])
        d = sum([1 for t, e in zip(times, events) if t == u and e == 1])
        rows.append((u, n, d))
    return rows


def bmed_km_survival_median(times, events, t):
    ts, es = _times_events_check(times, events, "times")
    _nonnegative("the time t", [t])
    s = Fraction(1)
    curve = []
    for u, n, d in _km_table(ts, es):
        s = s * Fraction(n - d, n)
        curve.append((u, s))
    s_t = 1
    median = None
    for u, su in curve:
        if u <= t:
            s_t = su
        if median is None and su <= Fraction(1, 2):
            median = u
    return _finish({"S_t": float(s_t), "median": median})


def bmed_logrank_test(times1, events1, times2, events2):
    t1, e1 = _times_events_check(times1, events1, "group 1")
    t2, e2 = _times_events_check(times2, events2, "group 2")
    o1 = 0.0
    e1_sum = 0.0
    var = 0.0
    all_t = t1 + t2
    all_e = e1 + e2
    for u in sorted(set(t for t, e in zip(all_t, all_e) if e == 1)):
        n1 = sum([1 for x in t1 if u <= x])
        n2 = sum([1 for x in t2 if u <= x])
        d1 = sum([1 for x, e in zip(t1, e1) if x == u and e == 1])
        d2 = sum([1 for x, e in zip(t2, e2) if x == u and e == 1])
        d = d1 + d2
        n = n1 + n2
        o1 = o1 + d1
        e1_sum = e1_sum + d * n1 / n
        if 1 < n:
            var = var + d * (n1 / n) * (n2 / n) * (n - d) / (n - 1)
    _require(0 < var, "the log-rank variance is zero (no informative event times)")
    chi_square = (o1 - e1_sum) ** 2 / var
    p_value = math.erfc(math.sqrt(chi_square / 2.0))
    return _finish({"chi_square": chi_square, "p_value": p_value})


def _cox_loglik(times, events, x, beta):
    ll = 0.0
    score = 0.0
    info = 0.0
    w = [math.exp(beta * xi) for xi in x]
    for t in sorted(set(ti for ti, ei in zip(times, events) if ei == 1)):
        risk = [i for i in range(len(times)) if t <= times[i]]
        dead = [i for i in range(len(times)) if times[i] == t and events[i] == 1]
        d = len(dead)
        S0 = math.fsum([w[i] for i in risk])
        S1 = math.fsum([w[i] * x[i] for i in risk])
        S2 = math.fsum([w[i] * x[i] * x[i] for i in risk])
        D0 = math.fsum([w[i] for i in dead])
        D1 = math.fsum([w[i] * x[i] for i in dead])
        D2 = math.fsum([w[i] * x[i] * x[i] for i in dead])
        X = math.fsum([x[i] for i in dead])
        ll = ll + beta * X
        score = score + X
        for l in range(d):
            f = l / d
            s0 = S0 - f * D0
            s1 = S1 - f * D1
            s2 = S2 - f * D2
            ll = ll - math.log(s0)
            score = score - s1 / s0
            info = info + (s2 / s0 - (s1 / s0) ** 2)
    return ll, score, info


def _cox_maximise(times, events, x):
    beta = 0.0
    cur = _cox_loglik(times, events, x, beta)
    for _ in range(200):
        _require(0 < cur[2], "the partial likelihood is flat: the hazard ratio is not estimable")
        step = cur[1] / cur[2]
        beta_new = beta + step
        trial = _cox_loglik(times, events, x, beta_new)
        h = 0
        while trial[0] < cur[0] - 1e-12 * abs(cur[0]) and h < 60:
            step = step / 2.0
            beta_new = beta + step
            trial = _cox_loglik(times, events, x, beta_new)
            h = h + 1
        _require(abs(beta_new) < 25,
                 "the estimate diverges (monotone likelihood): the hazard ratio is not finite")
        converged = abs(beta_new - beta) <= 1e-14 * max(1.0, abs(beta_new))
        beta = beta_new
        cur = trial
        if converged:
            break
    return beta, cur[2]


def bmed_cox_hazard_ratio(times, events, x, level):
    ts, es = _times_events_check(times, events, "times")
    _require(len(x) == len(ts), "give one covariate value per subject")
    for v in x:
        _finite("every covariate value", [v])
    _require(2 <= sum(es), "at least two events are needed")
    _require(2 <= len(set(x)), "the covariate does not vary")
    z = _z_level(level)
    mean = math.fsum(x) / len(x)
    beta, info = _cox_maximise(ts, es, [v - mean for v in x])
    se = 1.0 / math.sqrt(info)
    return _finish({"beta": beta, "HR": math.exp(beta), "se": se,
                    "HR_lower": math.exp(beta - z * se), "HR_upper": math.exp(beta + z * se)})


# ---- inputs ------------------------------------------------------------------------------------

def subjects_200():
    """The 200 subjects of bench/procedure_compute.cpp: times 1..60, three events in four."""
    state = 12345
    mask = (1 << 64) - 1

    def nxt():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & mask
        return state >> 33

    times, events, x = [], [], []
    for _ in range(200):
        times.append(float(1 + nxt() % 60))
        events.append(1.0 if nxt() % 4 != 0 else 0.0)
        x.append(float(nxt() % 2))
    return times, events, x


def cases():
    times, events, x = subjects_200()
    a = [i for i in range(200) if x[i] == 0.0]
    b = [i for i in range(200) if x[i] != 0.0]
    km_t = [6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35]
    km_e = [1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    cox_x = [1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1]
    fl = lambda v: [float(e) for e in v]
    return [
        ("compute/bmed_bmi", bmed_bmi, (70.0, 1.75)),
        ("compute/bmed_pk_iv_bolus_concentration", bmed_pk_iv_bolus_concentration, (0.0005, 0.04, 2.77778e-05, 21600.0)),
        ("compute/bmed_hounsfield_units", bmed_hounsfield_units, (38.0, 19.0, 0.0)),
        ("compute/bmed_km_survival_median", bmed_km_survival_median, (fl(km_t), fl(km_e), 12.0)),
        ("compute/bmed_logrank_test", bmed_logrank_test,
         (fl([6, 6, 6, 7, 10, 13, 16, 22, 23]), fl([1] * 9), fl([1, 1, 2, 2, 3, 4, 4, 5, 5, 8]), fl([1] * 10))),
        ("compute/bmed_cox_hazard_ratio", bmed_cox_hazard_ratio, (fl(km_t), fl(km_e), fl(cox_x), 0.95)),
        ("compute200/bmed_km_survival_median", bmed_km_survival_median, (times, events, 30.0)),
        ("compute200/bmed_logrank_test", bmed_logrank_test,
         ([times[i] for i in a], [events[i] for i in a], [times[i] for i in b], [events[i] for i in b])),
        ("compute200/bmed_cox_hazard_ratio", bmed_cox_hazard_ratio, (times, events, x, 0.95)),
    ]


def main():
    for name, fn, args in cases():
        fn(*args)  # fails loudly if the transcription refuses
        number = 1
        while timeit.timeit(lambda: fn(*args), number=number) < 0.2:
            number *= 2
        runs = sorted(timeit.repeat(lambda: fn(*args), number=number, repeat=5))
        print(f"{name:45s} {runs[2] / number * 1e6:12.3f} us   {fn(*args)}")


if __name__ == "__main__":
    main()
