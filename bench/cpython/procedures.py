"""The operations of every procedure, in CPython, in the order the native computes run them.

Run by python3 (timeit) in the same session as bench-procedure-compute, so that the figures
compare: each line prints the median time per run of five repetitions, in microseconds, under
the name of the matching benchmark. The inputs are the worked examples, and for Kaplan-Meier,
log-rank and Cox also the 200 subjects of bench/procedure_compute.cpp (the same generator).
The SIR peak's quadrature is mpmath's (python3-mpmath), at 25 digits as the native compute runs it.

    python3 bench/cpython/procedures.py
"""

import math
import statistics
import sys
import timeit
from fractions import Fraction

import mpmath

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


def _none_negative(values):
    """0 <= v for each value in turn, stopping at the first that fails."""
    for v in values:
        if not 0 <= v:
            return False
    return True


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


def _bisect(f, a, b, n=400):
    fa = f(a)
    fb = f(b)
    if fa == 0:
        return a
    if fb == 0:
        return b
    _require((0 < fa) != (0 < fb), "no root in the interval")
    for _ in range(n):
        m = 0.5 * (a + b)
        if m == a or m == b:
            break
        fm = f(m)
        if fm == 0:
            return m
        if (0 < fm) == (0 < fa):
            a, fa = m, fm
        else:
            b = m
    return 0.5 * (a + b)


# ---- exact Poisson limits ----------------------------------------------------------------------

def _poisson_sum(k, lam):
    if lam == 0:
        return 1.0
    log_lambda = math.log(lam)
    terms = [-lam + i * log_lambda - math.lgamma(i + 1) for i in range(k + 1)]
    m = max(terms)
    total = math.exp(m) * math.fsum([math.exp(t - m) for t in terms])
    return min(1.0, total)


def bmed_smr_exact_ci(observed, expected, level):
    if not (isinstance(observed, int) and not isinstance(observed, bool) and 0 <= observed):
        raise ValueError("observed must be a whole number of at least 0")
    _require(observed <= 1000, "observed counts above 1000 are not supported")
    _positive("the expected count", [expected])
    _z_level(level)
    half_alpha = (1 - level) / 2
    hi = observed + 20.0 * math.sqrt(observed + 1.0) + 50.0
    lower = 0.0
    if observed != 0:
        lower = _bisect(lambda lam: 1.0 - _poisson_sum(observed - 1, lam) - half_alpha, 0.0, hi, 200)
    upper = _bisect(lambda lam: _poisson_sum(observed, lam) - half_alpha, 0.0, hi, 200)
    return _finish({"SMR": observed / expected, "lower": lower / expected, "upper": upper / expected})


# ---- SEIR peak ---------------------------------------------------------------------------------

def _fraction(what, x, exclude_zero, exclude_one):
    _finite(what, [x])
    ok = (0 < x) if exclude_zero else (0 <= x)
    if ok:
        ok = (x < 1) if exclude_one else (x <= 1)
    if not ok:
        raise ValueError(what + " must be a fraction between 0 and 1")


def _seir_start_check(s0, e0, i0, nobody_infected):
    _fraction("s0", s0, True, False)
    _fraction("e0", e0, False, False)
    _fraction("i0", i0, False, False)
    _require(0 < e0 + i0, nobody_infected)
    _require(s0 + e0 + i0 <= 1 + 1e-12, "s0 + e0 + i0 cannot exceed 1")


def _series_eval(a, x):
    total = 0
    for j in range(len(a)):
        total = total + a[j] * x ** j
    return total


def _step_length(lists, N, order):
    h = 2.0
    for X in lists:
        A = abs(X[order])
        B = abs(X[order - 1]) ** (N / (N - 1)) if X[order - 1] else 0.0
        m = max(A, B)
        if not 0 < m:
            continue
        if not 0 < X[0]:
            continue
        h = min(h, (1e-17 * X[0] / m) ** (1.0 / N))
    return h


def _seir_taylor_peak(R0, k, s0, e0, i0, N):
    s, e, i, t = s0, e0, i0, 0.0
    rising = 0 < k * e - i
    for _ in range(200000):
        S, E, I = [s], [e], [i]
        for n in range(N):
            p = math.fsum([S[j] * I[n - j] for j in range(n + 1)])
            S.append(-R0 * p / (n + 1))
            E.append((R0 * p - k * E[n]) / (n + 1))
            I.append((k * E[n] - I[n]) / (n + 1))
        h = _step_length((S, E, I), N, N)
        G = [k * E[j] - I[j] for j in range(N + 1)]
        g1 = _series_eval(G, h)
        if not rising:
            if 0 < g1:
                rising = True
        elif g1 <= 0:
            lo, hi = 0.0, h
            for _ in range(200):
                mid = 0.5 * (lo + hi)
                if mid in (lo, hi):
                    break
                if 0 < _series_eval(G, mid):
                    lo = mid
                else:
                    hi = mid
            r = 0.5 * (lo + hi)
            return t + r, _series_eval(S, r), _series_eval(E, r), _series_eval(I, r)
        s = _series_eval(S, h)
        e = _series_eval(E, h)
        i = _series_eval(I, h)
        t = t + h
        if not rising and R0 * s <= 1.0:
            raise ValueError("no epidemic peak: the infectious fraction never rises")
        if 100000.0 < t:
            raise ValueError("no epidemic peak: the infectious fraction never rises")
    raise ValueError("no epidemic peak: the infectious fraction never rises")


def bmed_epi_seir_peak(beta, sigma, gamma, s0, e0, i0):
    _positive("beta, sigma and gamma", [beta, sigma, gamma])
    _seir_start_check(s0, e0, i0, "an epidemic needs e0 + i0 > 0")
    R0 = beta / gamma
    _require(1.0 + 1e-06 < R0 * s0, "no epidemic peak: R0 s0 must exceed 1")
    k = sigma / gamma
    tau, s, e, i = _seir_taylor_peak(R0, k, s0, e0, i0, 26)
    _require(i0 * (1 + 1e-09) < i, "the infectious fraction never rises above its initial value")
    return _finish({"t_peak": tau / gamma, "i_max": i, "s_at_peak": s, "e_at_peak": e})


# ---- SIR peak ----------------------------------------------------------------------------------

def _sir_peak_integrand(B, S0, I0, G):
    def f(s):
        return 1 / (B * s * (S0 + I0 - s + mpmath.log(s / S0) * G / B))
    return f


def _sir_peak_time(beta, gamma, s0, i0):
    with mpmath.workdps(25):
        B = mpmath.mpf(beta)
        G = mpmath.mpf(gamma)
        S0 = mpmath.mpf(s0)
        I0 = mpmath.mpf(i0)
        lo = G / B
        points = [lo]
        for k in (1000, 100, 10, 1):
            point = S0 - I0 * k
            if lo < point:
                points.append(point)
        points.append(S0)
        return float(mpmath.quad(_sir_peak_integrand(B, S0, I0, G), points))


def bmed_epi_sir_peak(beta, gamma, s0, i0):
    _positive("beta and gamma", [beta, gamma])
    _fraction("s0", s0, True, False)
    _fraction("i0", i0, True, True)
    _require(s0 + i0 <= 1 + 1e-12, "s0 + i0 cannot exceed 1")
    R0 = beta / gamma
    _require(1.0 + 1e-06 < R0 * s0, "no epidemic peak: R0 s0 must exceed 1 (prevalence only falls)")
    i_max = s0 + i0 - (1.0 + math.log(R0 * s0)) / R0
    t_peak = _sir_peak_time(beta, gamma, s0, i0)
    return _finish({"i_max": i_max, "t_peak": t_peak})


# ---- Hodgkin-Huxley resting potential -----------------------------------------------------------

def _ghk_g(u):
    if u == 0:
        return 1.0
    return u / -math.expm1(-u)


def _hh_rates(v):
    alpha_n = 0.1 * _ghk_g((v + 55.0) / 10.0)
    beta_n = 0.125 * math.exp(-(v + 65.0) / 80.0)
    alpha_m = 1.0 * _ghk_g((v + 40.0) / 10.0)
    beta_m = 4.0 * math.exp(-(v + 65.0) / 18.0)
    alpha_h = 0.07 * math.exp(-(v + 65.0) / 20.0)
    beta_h = 1.0 / (1.0 + math.exp(-(v + 35.0) / 10.0))
    return (alpha_m, beta_m), (alpha_h, beta_h), (alpha_n, beta_n)


def _gate_steady(pair):
    a, b = pair
    return a / (a + b)


def _hh_iv(v, gna, gk, gl, ena, ek, el, mpow=3):
    m_pair, h_pair, n_pair = _hh_rates(v)
    m_inf = _gate_steady(m_pair)
    h_inf = _gate_steady(h_pair)
    n_inf = _gate_steady(n_pair)
    i_na = gna * m_inf ** mpow * h_inf * (v - ena)
    i_k = gk * n_inf ** 4 * (v - ek)
    i_l = gl * (v - el)
    return i_na + i_k + i_l


def _hh_rest_search(gna, gk, gl, ena, ek, el, mpow):
    g = tuple(x / 10.0 for x in (gna, gk, gl))
    e = tuple(x * 1000.0 for x in (ena, ek, el))
    iv = lambda v: _hh_iv(v, *g, *e, mpow=mpow)
    grid = [-120.0 + 0.25 * k for k in range(721)]
    currents = [iv(v) for v in grid]
    brackets = [(grid[k], grid[k + 1]) for k in range(720)
                if (0 < currents[k]) != (0 < currents[k + 1]) or currents[k] == 0]
    _require(len(brackets) == 1, "the zero-current steady state is not unique between -120 and +60 mV")
    return _bisect(iv, brackets[0][0], brackets[0][1]) / 1000.0


def _gate_rate(pair, x):
    a, b = pair
    return a * (1 - x) - b * x


def _hh_stable(v, gNa, gK, gL, ENa, EK, EL):
    G = tuple(x / 10.0 for x in (gNa, gK, gL))
    E = tuple(x * 1000.0 for x in (ENa, EK, EL))

    def rhs(y):
        v, m, h, n = y
        pairs = _hh_rates(v)
        current = G[0] * m ** 3 * h * (v - E[0]) + G[1] * n ** 4 * (v - E[1])
        current = current + G[2] * (v - E[2])
        return [-current, _gate_rate(pairs[0], m), _gate_rate(pairs[1], h), _gate_rate(pairs[2], n)]

    pairs = _hh_rates(v)
    y0 = [v] + [_gate_steady(p) for p in pairs]
    J = [[0.0] * 4 for _ in range(4)]
    for j in range(4):
        h = 1e-06 * (1.0 if j == 0 else 0.01)
        yp = list(y0)
        ym = list(y0)
        yp[j] = yp[j] + h
        ym[j] = ym[j] - h
        fp = rhs(yp)
        fm = rhs(ym)
        for r in range(4):
            J[r][j] = (fp[r] - fm[r]) / (2 * h)
    M = [[0.0] * 4 for _ in range(4)]
    c = []
    for k in range(1, 5):
        if k == 1:
            AM = J
        else:
            AM = [[0] * 4 for _ in range(4)]
            for r in range(4):
                for col in range(4):
                    total = 0
                    for l in range(4):
                        total = total + J[r][l] * M[l][col]
                    AM[r][col] = total
        trace = 0
        for d in range(4):
            trace = trace + AM[d][d]
        ck = -trace / k
        M = [[AM[r][col] + (ck if r == col else 0.0) for col in range(4)] for r in range(4)]
        c.append(ck)
    a1, a2, a3, a4 = c
    for a in c:
        if not 0 < a:
            return False
    if not a3 < a1 * a2:
        return False
    return a3 * a3 + a1 * a1 * a4 < a1 * a2 * a3


def bmed_hh_resting_potential(gNa, gK, gL, ENa, EK, EL):
    _positive("the conductances", [gNa, gK, gL])
    _finite("the reversal potentials", [ENa, EK, EL])
    ordered = EK < EL
    if ordered:
        ordered = EL < ENa
    _require(ordered, "the reversal potentials must satisfy EK < EL < ENa")
    v = _hh_rest_search(gNa, gK, gL, ENa, EK, EL, 3)
    _require(_hh_stable(v * 1000.0, gNa, gK, gL, ENa, EK, EL),
             "the zero-current state is unstable (the model fires repetitively): there is no resting potential")
    return _finish({"V_rest": v})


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


# ---- middle-weight procedures ------------------------------------------------------------------

# Youden cut-off

def _scores_check(scores_pos, scores_neg):
    filled = 1 <= len(scores_pos)
    if filled:
        filled = 1 <= len(scores_neg)
    _require(filled, "give at least one score in each group")
    for s in list(scores_pos) + list(scores_neg):
        _finite("every score", [s])


def _count_at_or_above(threshold, scores):
    return sum([1 for s in scores if threshold <= s])


def bmed_dx_youden_cutoff(scores_pos, scores_neg):
    _scores_check(scores_pos, scores_neg)
    n1 = len(scores_pos)
    n0 = len(scores_neg)
    best = None
    for t in sorted(set(scores_pos) | set(scores_neg), reverse=True):
        tp = _count_at_or_above(t, scores_pos)
        fp = _count_at_or_above(t, scores_neg)
        j = Fraction(tp, n1) - Fraction(fp, n0)
        if best is None or best[0] < j:
            best = (j, t, tp, fp)
    J, t, TP, FP = best
    _require(0 < J, "the scores do not separate the groups (no cut-off with positive Youden index)")
    return _finish({"threshold": float(t), "sensitivity": TP / n1, "specificity": 1 - FP / n0, "J": float(J)})


# Michaelis-Menten concentration

_SCALE_DOWN = 2.0 ** -512
_SCALE_UP = 2.0 ** 512


def _geometric_mean(lo, hi):
    product = lo * hi
    if not math.isinf(product):
        return math.sqrt(product)
    return math.sqrt((lo * _SCALE_DOWN) * (hi * _SCALE_DOWN)) * _SCALE_UP


def _lambert_w(L):
    lo = 1e-300
    hi = max(1.0, L) + 1.0
    w = math.exp(L) if L < 1 else L - math.log(L)
    w = min(max(w, lo), hi)
    for _ in range(200):
        f = w + math.log(w) - L
        if 0 < f:
            hi = w
        else:
            lo = w
        nxt = w - f / (1.0 + 1.0 / w)
        if not (lo < nxt and nxt < hi):
            nxt = _geometric_mean(lo, hi) if 0 < lo else 0.5 * hi
        if abs(nxt - w) <= 1e-16 * w:
            return nxt
        w = nxt
    return w


def bmed_pk_michaelis_menten_concentration(C0, Vmax, Km, V, t):
    _positive("C0, Vmax, Km and V", [C0, Vmax, Km, V])
    _nonnegative("the time t", [t])
    k = Vmax / V
    L = math.log(C0 / Km) + (C0 - k * t) / Km
    return _finish({"C": Km * _lambert_w(L)})


# Reed-Frost final size

def _group_size_ok(x):
    return isinstance(x, int) and 1 <= x and x <= 30


def bmed_epi_reed_frost_final_size(n, m, p):
    _require(_group_size_ok(n), "n (initial susceptibles) is a whole number from 1 to 30")
    _require(_group_size_ok(m), "m (initial infectives) is a whole number from 1 to 30")
    _fraction("p", p, True, True)
    q = 1.0 - p
    table = {(n, m): 1.0}
    tally = [0.0] * (n + 1)
    while table:
        nxt = {}
        for (s, i), prob in list(table.items()):
            if i == 0 or s == 0:
                tally[n - s] += prob
                continue
            esc = q ** i
            hit = 1.0 - esc
            for k in range(s + 1):
                term = prob * math.comb(s, k) * hit ** k * esc ** (s - k)
                if not term:
                    continue
                key = (s - k, k)
                nxt[key] = nxt.get(key, 0.0) + term
        table = nxt
    mean_final = math.fsum([j * tally[j] for j in range(len(tally))])
    return _finish({"mean_final": mean_final, "P_no_spread": tally[0], "distribution": tally})


# FitzHugh-Nagumo fixed point

def bmed_fitzhugh_nagumo_fixed_point(a, b, eps, I):
    _finite("a, b, eps and I", [a, b, eps, I])
    b_ok = 0 < b
    if b_ok:
        b_ok = b < 1
    _require(b_ok, "this calculation needs 0 < b < 1 (then the fixed point is unique)")
    _positive("eps", [eps])
    nullcline = lambda v: v - v ** 3 / 3.0 - (v + a) / b + I
    half_width = 1.0
    while True:
        if not nullcline(-half_width) <= 0:
            if not 0 <= nullcline(half_width):
                break
        half_width = half_width * 2.0
    v = _bisect(nullcline, -half_width, half_width, 400)
    w = (v + a) / b
    trace = 1.0 - v * v - eps * b
    determinant = eps * (1.0 - b + b * v * v)
    return _finish({"v_star": v, "w_star": w, "trace": trace, "determinant": determinant, "stable": trace < 0})


# Respiratory mechanics

def _lstsq_solve(A, b):
    n = len(A)
    M = [list(map(float, row)) + [float(b[i])] for i, row in enumerate(A)]
    magnitudes = [abs(v) for row in A for v in row]
    scale = max(magnitudes) if magnitudes else 1.0
    if not scale:
        scale = 1.0
    for k in range(n):
        p = max(list(range(k, n)), key=lambda r: abs(M[r][k]))
        _require(1e-12 * scale < abs(M[p][k]),
                 "the equations are singular (the data do not determine the parameters)")
        M[k], M[p] = M[p], M[k]
        for r in range(k + 1, n):
            f = M[r][k] / M[k][k]
            if f == 0:
                continue
            for c in range(k, n + 1):
                M[r][c] = M[r][c] - f * M[k][c]
    x = [0.0] * n
    for i in reversed(list(range(n))):
        s = sum([M[i][j] * x[j] for j in range(i + 1, n)])
        x[i] = (M[i][n] - s) / M[i][i]
    return x


def _fsum_of_products(a, b, m):
    return math.fsum([a[s] * b[s] for s in range(m)])


def _regression_rows(cols, y):
    p = len(cols)
    m = len(y)
    A = []
    for i in range(p):
        ci = cols[i]
        A.append([_fsum_of_products(ci, cols[j], m) for j in range(p)])
    b = [_fsum_of_products(cols[i], y, m) for i in range(p)]
    return _lstsq_solve(A, b)


def bmed_respiratory_mechanics_fit(P, Q, V):
    n = len(P)
    sized = len(Q) == n
    if sized:
        sized = len(V) == n
    if sized:
        sized = 4 <= n
    _require(sized, "give at least four samples of P, Q and V")
    for s in P + Q + V:
        _finite("every sample", [s])
    R, E, P0 = _regression_rows([Q, V, [1.0] * n], P)
    _require(0 < E, "the fitted elastance is not positive")
    return _finish({"R": R, "C": 1.0 / E, "P0": P0})


# SIR and SEIR final sizes

def _final_size(R0, s0, i):
    f = lambda x: math.log(s0 / x) - R0 * (s0 + i - x)
    lo = 0.5 * s0 * math.exp(-R0 * (s0 + i))
    hi = min(s0, 1.0 / R0)
    return _bisect(f, lo, hi, 400)


def bmed_epi_sir_final_size(R0, s0, i0):
    _positive("R0", [R0])
    _fraction("s0", s0, True, False)
    _fraction("i0", i0, True, True)
    _require(s0 + i0 <= 1 + 1e-12, "s0 + i0 cannot exceed 1")
    s_inf = _final_size(R0, s0, i0)
    return _finish({"s_inf": s_inf, "attack": s0 - s_inf})


def bmed_epi_seir_final_size(R0, s0, e0, i0):
    _positive("R0", [R0])
    _seir_start_check(s0, e0, i0, "some exposed or infected must be present at the start")
    s_inf = _final_size(R0, s0, e0 + i0)
    return _finish({"s_inf": s_inf, "attack": s0 - s_inf})


def middle_cases():
    return [
        ("compute/bmed_dx_youden_cutoff", bmed_dx_youden_cutoff,
         ([0.9, 0.8, 0.7, 0.55, 0.4], [0.6, 0.45, 0.4, 0.3, 0.2, 0.1])),
        ("compute/bmed_pk_michaelis_menten_concentration", bmed_pk_michaelis_menten_concentration,
         (0.02, 5.787037037037037e-09, 0.004, 0.05, 172800.0)),
        ("compute/bmed_epi_reed_frost_final_size", bmed_epi_reed_frost_final_size, (4, 1, 0.2)),
        ("compute/bmed_fitzhugh_nagumo_fixed_point", bmed_fitzhugh_nagumo_fixed_point, (0.7, 0.8, 0.08, 0.0)),
        ("compute/bmed_respiratory_mechanics_fit", bmed_respiratory_mechanics_fit,
         ([5.2, 9.8, 13.1, 15.9, 18.6, 20.2], [0.5, 0.5, 0.45, 0.4, 0.35, 0.3], [0.0, 0.1, 0.19, 0.27, 0.34, 0.4])),
        ("compute/bmed_epi_seir_final_size", bmed_epi_seir_final_size, (3.0, 0.98, 0.01, 0.01)),
        ("compute/bmed_epi_sir_final_size", bmed_epi_sir_final_size, (2.5, 0.99, 0.01)),
    ]


# ---- cheap formulas, the rest ------------------------------------------------------------------

def _whole_at_least(what, x, n):
    ok = isinstance(x, int) and not isinstance(x, bool)
    if ok:
        ok = n <= x
    if not ok:
        raise ValueError(what + " must be a whole number of at least " + str(n))


def _decay(rate, t):
    return math.exp(-rate * t)


def _decay_over(x, scale):
    return math.exp(-x / scale)


def _times_increase(ts):
    return all([ts[i] < ts[i + 1] for i in range(len(ts) - 1)])


# X-ray attenuation through layers

def bmed_xray_attenuation_layers(I0, mu_rho, rho, x):
    _positive("I0", [I0])
    n = len(mu_rho)
    sized = 1 <= n
    if sized:
        sized = len(rho) == n
    if sized:
        sized = len(x) == n
    _require(sized, "give one mass attenuation coefficient, density and thickness per layer")
    for v in mu_rho + rho:
        _require(0 < v, "attenuation coefficients and densities must be positive")
    for v in x:
        _require(0 <= v, "thicknesses cannot be negative")
    terms = [m * r * t for m, r, t in zip(mu_rho, rho, x)]
    T = math.exp(-math.fsum(terms))
    return _finish({"T": T, "I": I0 * T})


# Hodgkin-Huxley steady-state gating

def bmed_hh_gating_steady_state(V):
    _finite("V", [V])
    vm = V * 1000.0
    in_range = -150.0 <= vm
    if in_range:
        in_range = vm <= 100.0
    _require(in_range, "V must lie between -150 mV and +100 mV")
    m_pair, h_pair, n_pair = _hh_rates(vm)
    return _finish({"m_inf": _gate_steady(m_pair), "h_inf": _gate_steady(h_pair), "n_inf": _gate_steady(n_pair)})


# Indicator-dilution cardiac output

def _conc_time_check(t, conc, label):
    sized = len(t) == len(conc)
    if sized:
        sized = 2 <= len(t)
    _require(sized, label + ": give at least two times and as many concentrations")
    _require(_times_increase(t), label + ": the times must increase strictly")
    _require(all([0 <= c for c in conc]), label + ": concentrations cannot be negative")
    return math.fsum([(t[i + 1] - t[i]) * (conc[i] + conc[i + 1]) / 2.0 for i in range(len(t) - 1)])


def bmed_indicator_dilution_cardiac_output(m, t, C):
    _positive("the indicator mass m", [m])
    auc = _conc_time_check(t, C, "the indicator curve")
    _require(0 < auc, "the indicator curve has no area")
    return _finish({"AUC": auc, "CO": m / (auc * 0.001)})


# AUC by trapezoids

def bmed_pk_auc_trapezoid(t, C, method):
    sized = len(t) == len(C)
    if sized:
        sized = 2 <= len(t)
    _require(sized, "give at least two times and as many concentrations")
    _require(_times_increase(t), "the times must increase strictly")
    _require(_none_negative(C), "concentrations cannot be negative")
    _require(method in ("linear", "linear_up_log_down"), "method is linear or linear_up_log_down")
    log_down = method == "linear_up_log_down"
    segments = []
    for i in range(len(t) - 1):
        c1, c2 = C[i], C[i + 1]
        dt = t[i + 1] - t[i]
        falls = False
        if log_down:
            falls = 0 < c2
            if falls:
                falls = c2 < c1
        if falls:
            segments.append(dt * (c1 - c2) / math.log(c1 / c2))
        else:
            segments.append(dt * (c1 + c2) / 2.0)
    return _finish({"AUC": math.fsum(segments)})


# Oral dosing at steady state

def _bateman_check(ka, k):
    _positive("the rate constants ka and k", [ka, k])
    _require(1e-06 * max(ka, k) < abs(ka - k),
             "ka equals k: the Bateman form does not apply (ka = k is not covered)")


def _oral_ss_curve(q, k, rk, ka, ra):
    return lambda t: q * (math.exp(-k * t) / rk - math.exp(-ka * t) / ra)


def bmed_pk_steady_state_oral(F, D, V, ka, k, tau):
    _fraction("the bioavailability F", F, True, False)
    _positive("the dose D, the volume V and the interval tau", [D, V, tau])
    _bateman_check(ka, k)
    rk = -math.expm1(-k * tau)
    ra = -math.expm1(-ka * tau)
    q = F * D * ka / (V * (ka - k))
    curve = _oral_ss_curve(q, k, rk, ka, ra)
    t_max = math.log(ka * rk / (k * ra)) / (ka - k)
    inside = 0 < t_max
    if inside:
        inside = t_max < tau
    _require(inside, "the steady-state peak does not fall inside the dosing interval")
    return _finish({"C_max_ss": curve(t_max), "t_max_ss": t_max, "C_min_ss": curve(tau)})


# Number needed to treat

def _arm_variance(p, n):
    return p * (1 - p) / n


def bmed_nnt_ci(events_t, n_t, events_c, n_c, level):
    _whole_at_least("events_t", events_t, 0)
    _whole_at_least("events_c", events_c, 0)
    _whole_at_least("n_t", n_t, 1)
    _whole_at_least("n_c", n_c, 1)
    fits = events_t <= n_t
    if fits:
        fits = events_c <= n_c
    _require(fits, "events cannot exceed the group size")
    z = _z_level(level)
    pt, pc = events_t / n_t, events_c / n_c
    arr = pc - pt
    se = math.sqrt(_arm_variance(pt, n_t) + _arm_variance(pc, n_c))
    lower = arr - z * se
    upper = arr + z * se
    _require(0 < lower, "the interval for the risk reduction does not exclude zero (or shows harm): "
             "the NNT interval is not finite")
    return _finish({"ARR": arr, "ARR_lower": lower, "ARR_upper": upper,
                    "NNT": 1 / arr, "NNT_lower": 1 / upper, "NNT_upper": 1 / lower})


# Steady-state cable

def bmed_cable_steady_state(Rm, Ri, d, x, V0, end, L):
    _positive("Rm, Ri and d", [Rm, Ri, d])
    _nonnegative("the position x", [x])
    _finite("V0", [V0])
    _require(end in ("sealed", "killed", "infinite"), "end is sealed, killed or infinite")
    lam = math.sqrt(Rm * d / (4.0 * Ri))
    r_inf = 4.0 * Ri / (math.pi * d * d) * lam
    if end == "infinite":
        _require(L is None, "an infinite cable has no length L")
        return _finish({"V_x": V0 * _decay_over(x, lam), "R_in": r_inf})
    _require(L is not None, "a finite cable needs its length L")
    _positive("the length L", [L])
    _require(x <= L, "x must lie on the cable (x <= L)")
    a = L / lam
    e1 = _decay_over(x, lam)
    e2 = _decay_over(2.0 * L - x, lam)
    q = math.exp(-2.0 * a)
    if end == "sealed":
        v_x = V0 * (e1 + e2) / (1.0 + q)
        r_in = r_inf * (1.0 + q) / (1.0 - q)
    else:
        v_x = V0 * (e1 - e2) / (1.0 - q)
        r_in = r_inf * (1.0 - q) / (1.0 + q)
    return _finish({"V_x": v_x, "R_in": r_in})


# Postsynaptic potential

def _psp_curve(amplitude, tau_s, tau_m):
    return lambda x: amplitude * (_decay_over(x, tau_s) - _decay_over(x, tau_m))


def bmed_postsynaptic_potential(tau_m, tau_s, R_m, I0, t):
    _positive("tau_m, tau_s and R_m", [tau_m, tau_s, R_m])
    _finite("I0", [I0])
    _require(I0 != 0, "the synaptic current amplitude I0 must not be zero")
    _nonnegative("the time t", [t])
    d = tau_s - tau_m
    _require(1e-06 * max(tau_s, tau_m) < abs(d),
             "tau_s equals tau_m: the difference-of-exponentials form does not apply")
    curve = _psp_curve(R_m * I0 * tau_s / (tau_s - tau_m), tau_s, tau_m)
    t_peak = tau_m * tau_s * math.log(tau_s / tau_m) / (tau_s - tau_m)
    return _finish({"V_t": curve(t), "t_peak": t_peak, "V_peak": curve(t_peak)})


# Two-compartment bolus

def bmed_pk_two_compartment_bolus(D, V1, k10, k12, k21, t):
    _positive("D, V1, k10, k12 and k21", [D, V1, k10, k12, k21])
    _nonnegative("the time t", [t])
    s = k10 + k12 + k21
    disc = s * s - 4.0 * k10 * k21
    alpha = (s + math.sqrt(max(0.0, disc))) / 2.0
    beta = k10 * k21 / alpha
    _require(1e-09 * alpha < alpha - beta, "the two exponents coincide (degenerate model)")
    C0 = D / V1
    A = C0 * (alpha - k21) / (alpha - beta)
    B = C0 * (k21 - beta) / (alpha - beta)
    C = A * math.exp(-alpha * t) + B * math.exp(-beta * t)
    return _finish({"alpha": alpha, "beta": beta, "A": A, "B": B, "C": C})


# Basal metabolic rate

_KCAL_DAY_TO_W = 0.04842592592592593
_BMR_EQUATIONS = ("mifflin_st_jeor", "harris_benedict_revised")


def _real_number(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool) and math.isfinite(x)


def bmed_bmr(m, h, age, sex, equation):
    _positive("the mass and the height", [m, h])
    in_range = 0.5 <= h and h <= 2.8
    if in_range:
        in_range = 10 <= m and m <= 400
    _require(in_range, "the height must lie between 0.5 and 2.8 m and the mass between 10 and 400 kg")
    adult = _real_number(age)
    if adult:
        adult = 18 <= age and age <= 120
    _require(adult, "the equations are stated for adults: age 18 to 120 years")
    _require(sex in ("male", "female"), "sex must be male or female (the equations' two forms)")
    _require(equation in _BMR_EQUATIONS, "equation must be mifflin_st_jeor or harris_benedict_revised")
    h_cm = h * 100.0
    male = sex == "male"
    if equation == "mifflin_st_jeor":
        bmr = 10.0 * m + 6.25 * h_cm - 5.0 * age + (5.0 if male else -161.0)
    elif male:
        bmr = 88.362 + 13.397 * m + 4.799 * h_cm - 5.677 * age
    else:
        bmr = 447.593 + 9.247 * m + 3.098 * h_cm - 4.33 * age
    return _finish({"BMR_kcal_day": bmr, "BMR_W": bmr * _KCAL_DAY_TO_W, "BMR_MJ_day": bmr * 0.004184})


# Windkessel input impedance

def bmed_windkessel_input_impedance(model, R, C, f, Zc):
    _positive("R, C and f", [R, C, f])
    _require(model in ("two_element", "three_element"), "model is two_element or three_element")
    if model == "three_element":
        _require(Zc is not None, "the three-element model needs the characteristic impedance Zc")
        _positive("Zc", [Zc])
    else:
        _require(Zc is None, "Zc belongs to the three-element model, not the two-element model")
    omega = 2.0 * math.pi * f
    x = omega * R * C
    d = 1.0 + x ** 2
    real = R / d + (Zc if Zc else 0.0)
    imag = -omega * R * R * C / d
    return _finish({"Z_mod": math.hypot(real, imag), "phase_deg": math.degrees(math.atan2(imag, real))})


# Ratio intervals on the log scale

def _log_scale_limits(estimate, z, se):
    return estimate * math.exp(-z * se), estimate * math.exp(z * se)


def _table2x2_check(a, b, c, d):
    for name, value in (("a", a), ("b", b), ("c", c), ("d", d)):
        _whole_at_least(name, value, 1)


def bmed_relative_risk_ci(a, b, c, d, level):
    _table2x2_check(a, b, c, d)
    z = _z_level(level)
    rr = (a / (a + b)) / (c / (c + d))
    se = math.sqrt(1 / a - 1 / (a + b) + 1 / c - 1 / (c + d))
    lower, upper = _log_scale_limits(rr, z, se)
    return _finish({"RR": rr, "lower": lower, "upper": upper})


# Oral dosing, one dose

def bmed_pk_oral_concentration(F, D, V, ka, k, t):
    _fraction("the bioavailability F", F, True, False)
    _positive("the dose D and the volume V", [D, V])
    _bateman_check(ka, k)
    _nonnegative("the time t", [t])
    q = F * D / V * ka / (ka - k)
    C = q * (_decay(k, t) - _decay(ka, t))
    auc = q * (-math.expm1(-k * t) / k + math.expm1(-ka * t) / ka)
    return _finish({"C": C, "AUC_0_t": auc})


# Two-compartment micro-constants

def bmed_pk_two_compartment_micro_constants(D, A, alpha, B, beta):
    _positive("D, A, alpha, B and beta", [D, A, alpha, B, beta])
    _require(beta * (1 + 1e-09) < alpha, "alpha must exceed beta")
    V1 = D / (A + B)
    k21 = (A * beta + B * alpha) / (A + B)
    k10 = alpha * beta / k21
    k12 = alpha + beta - k21 - k10
    return _finish({"V1": V1, "k10": k10, "k12": k12, "k21": k21, "CL": k10 * V1, "Vss": V1 * (1.0 + k12 / k21)})


# Poiseuille flow

def bmed_poiseuille_vessel_flow(dP, r, L, mu):
    _positive("dP, r, L and mu", [dP, r, L, mu])
    pi = 3.141592653589793
    q = pi * r ** 4 * dP / (8.0 * mu * L)
    v_mean = q / (pi * r * r)
    tau = 4.0 * mu * q / (pi * r ** 3)
    r_hyd = 8.0 * mu * L / (pi * r ** 4)
    return _finish({"Q": q, "v_mean": v_mean, "tau_wall": tau, "R_hyd": r_hyd})


# Odds ratio

def bmed_odds_ratio_ci(a, b, c, d, level):
    _table2x2_check(a, b, c, d)
    z = _z_level(level)
    odds_ratio = a * d / (b * c)
    se = math.sqrt(1 / a + 1 / b + 1 / c + 1 / d)
    lower, upper = _log_scale_limits(odds_ratio, z, se)
    return _finish({"OR": odds_ratio, "lower": lower, "upper": upper})


# Elbow lever

def bmed_elbow_lever_muscle_force(W, d_load, W_arm, d_arm, d_muscle, theta):
    _nonnegative("the weights W and W_arm", [W, W_arm])
    _positive("the distances d_load, d_arm and d_muscle", [d_load, d_arm, d_muscle])
    _require(0 < W + W_arm, "there is no load")
    in_range = 0 < theta
    if in_range:
        in_range = theta < math.pi
    _require(in_range, "the muscle angle must lie between 0 and 180 degrees")
    sin_t = math.sin(theta)
    cos_t = math.cos(theta)
    force = (W * d_load + W_arm * d_arm) / (d_muscle * sin_t)
    r_x = force * cos_t
    r_y = W + W_arm - force * sin_t
    if abs(r_x) <= 1e-12 * force:
        r_x = 0.0
    return _finish({"F_muscle": force, "R_x": r_x, "R_y": r_y, "R": math.hypot(r_x, r_y)})


# Effect-site concentration

def bmed_pk_effect_site_concentration(D, V, k, ke0, t):
    _positive("the dose D and the volume V", [D, V])
    _bateman_check(ke0, k)
    _nonnegative("the time t", [t])
    q = D / V * ke0 / (ke0 - k)
    Ce = q * (_decay(k, t) - _decay(ke0, t))
    t_peak = math.log(ke0 / k) / (ke0 - k)
    return _finish({"Ce": Ce, "t_peak": t_peak, "Ce_peak": D / V * _decay(k, t_peak)})


# Ultrasound matching layer

def bmed_ultrasound_matching_layer(Z1, Zm, Z2, d, c_m, f):
    _positive("Z1, Zm, Z2, d, c_m and f", [Z1, Zm, Z2, d, c_m, f])
    kd = 2.0 * math.pi * f / c_m * d
    cos_kd = math.cos(kd)
    sin_kd = math.sin(kd)
    A = (Z1 + Z2) ** 2 * cos_kd * cos_kd
    B = (Zm + Z1 * Z2 / Zm) ** 2 * sin_kd * sin_kd
    return _finish({"T": 4.0 * Z1 * Z2 / (A + B), "kd": kd})


# Incidence rate ratio

def bmed_incidence_rate_ratio_ci(events1, time1, events2, time2, level):
    _whole_at_least("events1", events1, 1)
    _whole_at_least("events2", events2, 1)
    _positive("the person-times", [time1, time2])
    z = _z_level(level)
    irr = events1 / time1 / (events2 / time2)
    se = math.sqrt(1 / events1 + 1 / events2)
    lower, upper = _log_scale_limits(irr, z, se)
    return _finish({"IRR": irr, "lower": lower, "upper": upper})


# Ultrasound wavelength and interface

def bmed_ultrasound_wavelength(f, c):
    _positive("the frequency and the speed of sound", [f, c])
    wavelength = c / f
    return _finish({"wavelength": wavelength, "wavelength_mm": wavelength * 1000.0, "period": 1.0 / f,
                    "k": 2 * math.pi / wavelength})


def bmed_ultrasound_interface(Z1, Z2):
    _positive("the impedances Z1 and Z2", [Z1, Z2])
    r = (Z2 - Z1) / (Z2 + Z1)
    R = r * r
    T = 4.0 * Z1 * Z2 / (Z1 + Z2) ** 2
    return _finish({"R": R, "T": T, "r_p": r, "t_p": 2.0 * Z2 / (Z1 + Z2)})


# Windkessel diastolic decay

def bmed_windkessel_diastolic_decay(P0, Pv, R, C, t):
    _positive("P0, R and C", [P0, R, C])
    _nonnegative("the venous pressure Pv and the time t", [Pv, t])
    _require(Pv < P0, "the starting pressure must exceed the venous pressure")
    return _finish({"P": Pv + (P0 - Pv) * math.exp(-t / (R * C))})


# Oral dosing, the peak

def bmed_pk_oral_peak(F, D, V, ka, k):
    _fraction("the bioavailability F", F, True, False)
    _positive("the dose D and the volume V", [D, V])
    _bateman_check(ka, k)
    t_max = math.log(ka / k) / (ka - k)
    return _finish({"t_max": t_max, "C_max": F * D / V * _decay(k, t_max)})


# Potassium conductance clamp

def _n_rates_at(volts):
    return _hh_rates(volts * 1000.0)[2]


def bmed_hh_potassium_conductance_clamp(gK_max, V_hold, V_step, t):
    _positive("gK_max", [gK_max])
    _finite("V_hold and V_step", [V_hold, V_step])
    _nonnegative("the time t", [t])
    for v in (V_hold, V_step):
        in_range = -0.15 <= v
        if in_range:
            in_range = v <= 0.1
        _require(in_range, "potentials must lie between -150 mV and +100 mV")
    hold = _n_rates_at(V_hold)
    a, b = _n_rates_at(V_step)
    n0 = _gate_steady(hold)
    n_inf = a / (a + b)
    n = n_inf - (n_inf - n0) * math.exp(-(a + b) * t * 1000.0)
    return _finish({"g_K": gK_max * n ** 4, "n": n})


# Larmor frequency

_GAMMA_BAR_PROTON = 42.577478461


def bmed_larmor_frequency(B, gamma_bar):
    _positive("the magnetic field", [B])
    g = _GAMMA_BAR_PROTON if gamma_bar is None else gamma_bar
    in_range = _real_number(g)
    if in_range:
        magnitude = abs(g)
        in_range = 0 < magnitude
        if in_range:
            in_range = magnitude <= 100
    _require(in_range, "the reduced gyromagnetic ratio must be given in MHz/T (|gamma/2 pi| <= 100)")
    f = magnitude * 1000000.0 * B
    return _finish({"f": f, "f_MHz": f / 1000000.0, "omega": 2 * math.pi * f})


# Signal averaging

def _count_for_target(SNR1, SNR_target):
    _positive("the target SNR", [SNR_target])
    try:
        r2 = (SNR_target / SNR1) ** 2
    except OverflowError:
        raise ValueError("the target needs more than 10 million averages")
    x = r2 * (1 - 1e-12)
    _require(not 10000000 < x, "the target needs more than 10 million averages")
    return max(1, math.ceil(x))


def bmed_snr_averaging(SNR1, N, SNR_target):
    _positive("the single-acquisition SNR", [SNR1])
    no_n = N is None
    no_target = SNR_target is None
    _require(no_n != no_target, "give the number of averages N or a target SNR (one of them)")
    if not no_n:
        ok = isinstance(N, int)
        if ok:
            ok = 1 <= N
            if ok:
                ok = N <= 10 ** 7
        _require(ok, "N must be a whole number from 1 to 10 million")
        n = N
    else:
        n = _count_for_target(SNR1, SNR_target)
    return _finish({"SNR": SNR1 * math.sqrt(n), "gain": math.sqrt(n), "N": float(n)})


# Steady state of IV dosing

def bmed_pk_time_to_steady_state_fraction(CL, V, f):
    _positive("the clearance CL and the volume V", [CL, V])
    _fraction("the fraction f", f, True, True)
    return _finish({"t": -math.log1p(-f) / (CL / V)})


def bmed_pk_steady_state_iv(D, V, k, tau):
    _positive("the dose D, the volume V, the rate constant k and the interval tau", [D, V, k, tau])
    x = math.exp(-k * tau)
    R_ac = 1.0 / -math.expm1(-k * tau)
    C_max = D / V * R_ac
    return _finish({"C_max_ss": C_max, "C_min_ss": C_max * x, "C_avg_ss": D / (V * k * tau), "R_ac": R_ac})


# IV bolus: the nth dose and the area

def bmed_pk_nth_dose_iv(D, V, k, tau, n, t):
    _positive("the dose D, the volume V, the rate constant k and the interval tau", [D, V, k, tau])
    n_ok = isinstance(n, int)
    if n_ok:
        n_ok = 1 <= n
        if n_ok:
            n_ok = n <= 200
    _require(n_ok, "n (the dose number) is a whole number from 1 to 200")
    _nonnegative("the time t", [t])
    _require(t <= tau, "t is the time after the nth dose and must lie within the dosing interval (t <= tau)")
    accumulation = -math.expm1(-n * k * tau) / -math.expm1(-k * tau)
    c_max = D / V * accumulation
    return _finish({"C_max_n": c_max, "C": c_max * math.exp(-k * t)})


def bmed_pk_auc_iv_bolus(D, CL, V, t):
    _positive("the dose D, the clearance CL and the volume V", [D, CL, V])
    _nonnegative("the time t", [t])
    k = CL / V
    return _finish({"AUC_inf": D / CL, "AUC_0_t": D / CL * -math.expm1(-k * t)})


# Hepatic clearance

def _hepatic_check(Q, fu, CL_int):
    _positive("the blood flow Q and the intrinsic clearance CL_int", [Q, CL_int])
    _fraction("the unbound fraction fu", fu, True, False)


def bmed_pk_hepatic_clearance_well_stirred(Q, fu, CL_int):
    _hepatic_check(Q, fu, CL_int)
    cl_h = Q * fu * CL_int / (Q + fu * CL_int)
    return _finish({"CL_H": cl_h, "E": cl_h / Q})


def bmed_pk_hepatic_clearance_parallel_tube(Q, fu, CL_int):
    _hepatic_check(Q, fu, CL_int)
    e = -math.expm1(-fu * CL_int / Q)
    return _finish({"CL_H": Q * e, "E": e})


# Infusions and loading doses

def bmed_pk_infusion_concentration(R0, CL, V, t):
    _positive("the infusion rate R0, the clearance CL and the volume V", [R0, CL, V])
    _nonnegative("the time t", [t])
    c_ss = R0 / CL
    return _finish({"C": c_ss * -math.expm1(-CL / V * t), "C_ss": c_ss})


def bmed_pk_intermittent_infusion_steady_state(R0, T_inf, tau, CL, V):
    _positive("R0, T_inf, tau, CL and V", [R0, T_inf, tau, CL, V])
    _require(T_inf < tau, "the infusion must be shorter than the dosing interval")
    k = CL / V
    c_max = R0 / CL * -math.expm1(-k * T_inf) / -math.expm1(-k * tau)
    return _finish({"C_max_ss": c_max, "C_min_ss": c_max * math.exp(-k * (tau - T_inf))})


def bmed_pk_loading_maintenance(C_target, V, CL):
    _positive("the target concentration, the volume V and the clearance CL", [C_target, V, CL])
    return _finish({"LD": C_target * V, "R0": C_target * CL})


def bmed_pk_short_infusion(R0, T_inf, CL, V, t):
    _positive("the infusion rate R0, the duration T_inf, the clearance CL and the volume V", [R0, T_inf, CL, V])
    _nonnegative("the time t", [t])
    k = CL / V
    C_end = R0 / CL * -math.expm1(-k * T_inf)
    if t <= T_inf:
        C = R0 / CL * -math.expm1(-k * t)
    else:
        C = C_end * math.exp(-k * (t - T_inf))
    return _finish({"C": C, "C_end": C_end})


# Goldman-Hodgkin-Katz voltage and current

_GAS_CONSTANT = 8.31446261815324
_FARADAY = 96485.33212331001


def bmed_ghk_voltage(T, PK, PNa, PCl, K_o, K_i, Na_o, Na_i, Cl_o, Cl_i):
    _positive("the temperature T and PK", [T, PK])
    _nonnegative("PNa and PCl", [PNa, PCl])
    _positive("every concentration", [K_o, K_i, Na_o, Na_i, Cl_o, Cl_i])
    numerator = PK * K_o + PNa * Na_o + PCl * Cl_i
    denominator = PK * K_i + PNa * Na_i + PCl * Cl_o
    return _finish({"V_m": _GAS_CONSTANT * T / _FARADAY * math.log(numerator / denominator)})


def bmed_ghk_current_density(P, z, C_in, C_out, V, T):
    _positive("the permeability P and the temperature T", [P, T])
    valence_ok = isinstance(z, int) and z != 0
    if valence_ok:
        valence_ok = abs(z) <= 3
    _require(valence_ok, "z is a nonzero whole number from -3 to 3")
    _nonnegative("the concentrations", [C_in, C_out])
    _finite("the voltage V", [V])
    u = z * _FARADAY * V / (_GAS_CONSTANT * T)
    s = P * z * _FARADAY
    return _finish({"I": s * (C_in * _ghk_g(u) - C_out * _ghk_g(-u))})


# Leaky integrate-and-fire

def bmed_lif_subthreshold_voltage(tau_m, R_m, I, V_rest, V0, t):
    _positive("tau_m and R_m", [tau_m, R_m])
    _finite("I, V_rest and V0", [I, V_rest, V0])
    _nonnegative("the time t", [t])
    v_inf = V_rest + R_m * I
    return _finish({"V": v_inf + (V0 - v_inf) * math.exp(-t / tau_m)})


def bmed_lif_firing_rate(tau_m, R_m, I, V_rest, V_th, V_reset, t_ref):
    _positive("tau_m and R_m", [tau_m, R_m])
    _nonnegative("the refractory period t_ref", [t_ref])
    _finite("I, V_rest, V_th and V_reset", [I, V_rest, V_th, V_reset])
    _require(V_reset < V_th, "the reset potential must lie below the threshold")
    v_inf = V_rest + R_m * I
    _require(V_th < v_inf, "the input does not bring the membrane to threshold: the neuron does not fire")
    isi = t_ref + tau_m * math.log((v_inf - V_reset) / (v_inf - V_th))
    return _finish({"rate": 1.0 / isi, "ISI": isi})


# Viscoelastic step responses

def bmed_sls_stress_relaxation(eps0, E_inf, E1, eta, t):
    _positive("eps0, E_inf, E1 and eta", [eps0, E_inf, E1, eta])
    _nonnegative("the time t", [t])
    stress = eps0 * (E_inf + E1 * math.exp(-E1 * t / eta))
    return _finish({"stress": stress, "stress_inf": eps0 * E_inf})


def bmed_sls_creep(sigma, E_inf, E1, eta, t):
    _positive("sigma, E_inf, E1 and eta", [sigma, E_inf, E1, eta])
    _nonnegative("the time t", [t])
    tau_c = eta * (E_inf + E1) / (E_inf * E1)
    strain_inf = sigma / E_inf
    strain = strain_inf - (strain_inf - sigma / (E_inf + E1)) * math.exp(-t / tau_c)
    return _finish({"strain": strain, "strain_inf": strain_inf})


def bmed_kelvin_voigt_creep(sigma, E, eta, t):
    _positive("sigma, E and eta", [sigma, E, eta])
    _nonnegative("the time t", [t])
    return _finish({"strain": sigma / E * -math.expm1(-E * t / eta)})


# MRI signal models

def _exp_of_ratio(a, b):
    return math.exp(-a / b)


def _flip_in_range(alpha):
    if not 0 < alpha:
        return False
    return alpha <= math.pi / 2


def bmed_mri_spin_echo_signal(M0, TR, TE, T1, T2):
    _positive("M0, TR, TE, T1 and T2", [M0, TR, TE, T1, T2])
    _require(TE < TR, "TE must be shorter than TR")
    longitudinal = M0 * -math.expm1(-TR / T1)
    return _finish({"S": longitudinal * _exp_of_ratio(TE, T2)})


def bmed_mri_spoiled_gradient_echo(M0, TR, TE, T1, T2star, alpha):
    _positive("M0, TR, TE, T1 and T2star", [M0, TR, TE, T1, T2star])
    _require(TE < TR, "TE must be shorter than TR")
    _require(_flip_in_range(alpha), "the flip angle must lie between 0 and 90 degrees")
    E1 = _exp_of_ratio(TR, T1)
    quotient = M0 * math.sin(alpha) * (1 - E1) / (1 - math.cos(alpha) * E1)
    return _finish({"S": quotient * _exp_of_ratio(TE, T2star)})


def bmed_mri_inversion_recovery(T1, TR, TI):
    _positive("T1, TR and TI", [T1, TR, TI])
    _require(TI < TR, "TI must be shorter than TR")
    E = _exp_of_ratio(TR, T1)
    mz = 1.0 - 2.0 * _exp_of_ratio(TI, T1) + E
    return _finish({"Mz_ratio": mz, "TI_null": T1 * math.log(2.0 / (1.0 + E))})


def bmed_mri_ernst_angle(TR, T1):
    _positive("TR and T1", [TR, T1])
    E1 = _exp_of_ratio(TR, T1)
    alpha = math.acos(E1)
    s_rel = math.sin(alpha) * (1 - E1) / (1 - E1 * math.cos(alpha))
    return _finish({"alpha": alpha, "alpha_deg": math.degrees(alpha), "S_rel": s_rel})


# Gaussian point-spread function

_FWHM_PER_SIGMA = 2.3548200450309493
_LN2 = 0.6931471805599453


def bmed_gaussian_psf_mtf(fwhm, f):
    _positive("the FWHM", [fwhm])
    _nonnegative("the spatial frequency f", [f])
    pi = 3.141592653589793
    sigma = fwhm / _FWHM_PER_SIGMA
    mtf = math.exp(-2.0 * pi ** 2 * sigma * sigma * f * f)
    return _finish({"MTF": mtf, "f50": math.sqrt(_LN2 / 2.0) / (pi * sigma)})


# Reproduction number from a growth rate

def bmed_epi_r_from_growth_rate(r, Tg_mean, Tg_sd):
    _finite("the growth rate r", [r])
    _positive("the mean and standard deviation of the generation interval", [Tg_mean, Tg_sd])
    k = (Tg_mean / Tg_sd) ** 2
    theta = Tg_sd ** 2 / Tg_mean
    _require(0 < 1.0 + r * theta,
             "the decline is too fast for this generation interval (1 + r sd^2/mean must be positive)")
    return _finish({"R": math.exp(k * math.log1p(r * theta))})


# SIS prevalence

def bmed_epi_sis_prevalence(beta, gamma, i0, t):
    _positive("beta and gamma", [beta, gamma])
    _fraction("i0", i0, True, False)
    _nonnegative("the time t", [t])
    r = beta - gamma
    if r == 0:
        i = i0 / (1.0 + beta * i0 * t)
    else:
        i = i0 * math.exp(r * t) / (1.0 + i0 * beta * math.expm1(r * t) / r)
    return _finish({"i": i, "i_star": max(0.0, 1.0 - gamma / beta)})


# Michaelis-Menten time and steady state

def bmed_pk_michaelis_menten_time(C0, C, Vmax, Km, V):
    _positive("C0, C, Vmax, Km and V", [C0, C, Vmax, Km, V])
    _require(C < C0, "the target concentration must be below C0 (the concentration only falls)")
    return _finish({"t": V * (C0 - C + Km * math.log(C0 / C)) / Vmax})


def bmed_pk_michaelis_menten_steady_state(R0, Vmax, Km):
    _positive("R0, Vmax and Km", [R0, Vmax, Km])
    _require(R0 < Vmax, "no steady state: the dosing rate must be below Vmax")
    return _finish({"C_ss": Km * R0 / (Vmax - R0)})


# Wilson intervals of sensitivity and specificity

def _wilson(x, n, z):
    p = x / n
    denominator = 1.0 + z * z / n
    centre = (p + z * z / (2 * n)) / denominator
    half_width = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denominator
    return centre - half_width, centre + half_width


def bmed_dx_sensitivity_specificity_ci(TP, FN, TN, FP, level):
    _whole_at_least("TP", TP, 0)
    _whole_at_least("FN", FN, 0)
    _whole_at_least("TN", TN, 0)
    _whole_at_least("FP", FP, 0)
    filled = 1 <= TP + FN
    if filled:
        filled = 1 <= TN + FP
    _require(filled, "each group (diseased, non-diseased) needs at least one subject")
    z = _z_level(level)
    sens_lower, sens_upper = _wilson(TP, TP + FN, z)
    spec_lower, spec_upper = _wilson(TN, TN + FP, z)
    return _finish({"sensitivity": TP / (TP + FN), "sens_lower": sens_lower, "sens_upper": sens_upper,
                    "specificity": TN / (TN + FP), "spec_lower": spec_lower, "spec_upper": spec_upper})


# SEIR growth rate

def bmed_epi_seir_growth_rate(R0, sigma, gamma):
    _positive("R0, sigma and gamma", [R0, sigma, gamma])
    s = sigma + gamma
    p = 4.0 * sigma * gamma * (R0 - 1.0)
    q = math.sqrt(s * s + p)
    if 0 <= p:
        r = p / (2.0 * (s + q))
    else:
        r = (q - s) / 2.0
    return _finish({"r": r})


def cheap_cases():
    """The other cheap formulas: the twenty slowest natively first, then the rest, slowest first."""
    return [
        ("compute/bmed_xray_attenuation_layers", bmed_xray_attenuation_layers,
         (1000.0, [0.2, 0.5, 0.2], [1.0, 1.85, 1.0], [2.0, 1.0, 3.0])),
        ("compute/bmed_hh_gating_steady_state", bmed_hh_gating_steady_state, (-0.065,)),
        ("compute/bmed_indicator_dilution_cardiac_output", bmed_indicator_dilution_cardiac_output,
         (4.9999999999999996e-06, [0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0],
          [0.0, 0.5, 2.8, 4.1, 3.5, 2.2, 1.1, 0.5, 0.2])),
        ("compute/bmed_pk_auc_trapezoid", bmed_pk_auc_trapezoid,
         ([0.0, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0], [0.0, 4.2, 6.8, 7.9, 6.1, 4.3, 3.0, 1.5], "linear")),
        ("compute/bmed_pk_steady_state_oral", bmed_pk_steady_state_oral,
         (0.8, 0.00025, 0.035, 0.0003333333333333333, 4.1666666666666665e-05, 28800.0)),
        ("compute/bmed_nnt_ci", bmed_nnt_ci, (15, 100, 30, 100, 0.95)),
        ("compute/bmed_cable_steady_state", bmed_cable_steady_state,
         (2.0, 1.0, 2e-06, 0.0003, 0.01, "sealed", 0.001)),
        ("compute/bmed_postsynaptic_potential", bmed_postsynaptic_potential,
         (0.02, 0.005, 100000000.0, 5e-11, 0.01)),
        ("compute/bmed_pk_two_compartment_bolus", bmed_pk_two_compartment_bolus,
         (9.999999999999999e-05, 0.01, 5.555555555555556e-05, 0.0001388888888888889, 8.333333333333333e-05,
          14400.0)),
        ("compute/bmed_bmr", bmed_bmr, (70.0, 1.75, 30.0, "male", "mifflin_st_jeor")),
        ("compute/bmed_windkessel_input_impedance", bmed_windkessel_input_impedance,
         ("two_element", 133322387.41500002, 1.1250923637684845e-08, 1.2, None)),
        ("compute/bmed_relative_risk_ci", bmed_relative_risk_ci, (20, 80, 10, 90, 0.95)),
        ("compute/bmed_pk_oral_concentration", bmed_pk_oral_concentration,
         (0.8, 0.00025, 0.035, 0.0003333333333333333, 4.1666666666666665e-05, 10800.0)),
        ("compute/bmed_pk_two_compartment_micro_constants", bmed_pk_two_compartment_micro_constants,
         (9.999999999999999e-05, 0.006, 0.00041666666666666664, 0.002, 4.1666666666666665e-05)),
        ("compute/bmed_poiseuille_vessel_flow", bmed_poiseuille_vessel_flow, (533.28954966, 0.002, 0.1, 0.0035)),
        ("compute/bmed_odds_ratio_ci", bmed_odds_ratio_ci, (20, 80, 10, 90, 0.95)),
        ("compute/bmed_elbow_lever_muscle_force", bmed_elbow_lever_muscle_force,
         (50.0, 0.35000000000000003, 15.0, 0.15, 0.04, 1.3962634015954636)),
        ("compute/bmed_pk_effect_site_concentration", bmed_pk_effect_site_concentration,
         (9.999999999999999e-06, 0.02, 8.333333333333333e-05, 0.0005555555555555556, 1800.0)),
        ("compute/bmed_ultrasound_matching_layer", bmed_ultrasound_matching_layer,
         (30000000.0, 6900000.0, 1600000.0, 0.00015, 2400.0, 4000000.0)),
        ("compute/bmed_incidence_rate_ratio_ci", bmed_incidence_rate_ratio_ci, (30, 1000.0, 15, 1200.0, 0.95)),
        ("compute/bmed_hh_potassium_conductance_clamp", bmed_hh_potassium_conductance_clamp,
         (360.0, -0.065, 0.0, 0.002)),
        ("compute/bmed_dx_sensitivity_specificity_ci", bmed_dx_sensitivity_specificity_ci, (45, 5, 90, 10, 0.95)),
        ("compute/bmed_pk_nth_dose_iv", bmed_pk_nth_dose_iv,
         (0.0005, 0.04, 2.777777777777778e-05, 28800.0, 3, 7200.0)),
        ("compute/bmed_pk_steady_state_iv", bmed_pk_steady_state_iv,
         (0.0005, 0.04, 2.777777777777778e-05, 28800.0)),
        ("compute/bmed_ghk_current_density", bmed_ghk_current_density, (1e-08, 1, 140.0, 4.0, -0.02, 310.0)),
        ("compute/bmed_pk_intermittent_infusion_steady_state", bmed_pk_intermittent_infusion_steady_state,
         (2.7777777777777776e-07, 3600.0, 28800.0, 1.6666666666666667e-06, 0.03)),
        ("compute/bmed_ultrasound_interface", bmed_ultrasound_interface, (1630000.0, 7800000.0)),
        ("compute/bmed_lif_firing_rate", bmed_lif_firing_rate,
         (0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.07, 0.002)),
        ("compute/bmed_pk_oral_peak", bmed_pk_oral_peak,
         (0.8, 0.00025, 0.035, 0.0003333333333333333, 4.1666666666666665e-05)),
        ("compute/bmed_epi_sis_prevalence", bmed_epi_sis_prevalence,
         (4.6296296296296296e-06, 1.1574074074074074e-06, 0.01, 864000.0)),
        ("compute/bmed_mri_inversion_recovery", bmed_mri_inversion_recovery, (0.25, 2.0, 0.15)),
        ("compute/bmed_mri_ernst_angle", bmed_mri_ernst_angle, (0.01, 1.0)),
        ("compute/bmed_pk_short_infusion", bmed_pk_short_infusion,
         (5.5555555555555555e-08, 3600.0, 1.6666666666666667e-06, 0.03, 14400.0)),
        ("compute/bmed_gaussian_psf_mtf", bmed_gaussian_psf_mtf, (0.0005, 1000.0)),
        ("compute/bmed_mri_spoiled_gradient_echo", bmed_mri_spoiled_gradient_echo,
         (1.0, 0.01, 0.003, 1.0, 0.04, 0.13962634015954636)),
        ("compute/bmed_epi_r_from_growth_rate", bmed_epi_r_from_growth_rate,
         (1.1574074074074074e-06, 432000.0, 172800.0)),
        ("compute/bmed_sls_creep", bmed_sls_creep, (10000.0, 50000.0, 100000.0, 200000.0, 2.0)),
        ("compute/bmed_ghk_voltage", bmed_ghk_voltage,
         (310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0)),
        ("compute/bmed_snr_averaging", bmed_snr_averaging, (10.0, 16, None)),
        ("compute/bmed_ultrasound_wavelength", bmed_ultrasound_wavelength, (5000000.0, 1540.0)),
        ("compute/bmed_larmor_frequency", bmed_larmor_frequency, (1.5, None)),
        ("compute/bmed_pk_infusion_concentration", bmed_pk_infusion_concentration,
         (1.3888888888888889e-08, 1.3888888888888887e-06, 0.04, 21600.0)),
        ("compute/bmed_sls_stress_relaxation", bmed_sls_stress_relaxation,
         (0.05, 50000.0, 100000.0, 200000.0, 1.0)),
        ("compute/bmed_pk_hepatic_clearance_parallel_tube", bmed_pk_hepatic_clearance_parallel_tube,
         (2.4999999999999998e-05, 0.1, 0.0001388888888888889)),
        ("compute/bmed_mri_spin_echo_signal", bmed_mri_spin_echo_signal, (1.0, 0.5, 0.015, 0.9, 0.1)),
        ("compute/bmed_pk_auc_iv_bolus", bmed_pk_auc_iv_bolus, (0.0005, 1.3888888888888887e-06, 0.04, 28800.0)),
        ("compute/bmed_epi_seir_growth_rate", bmed_epi_seir_growth_rate,
         (2.5, 2.3148148148148148e-06, 1.1574074074074074e-06)),
        ("compute/bmed_pk_hepatic_clearance_well_stirred", bmed_pk_hepatic_clearance_well_stirred,
         (2.4999999999999998e-05, 0.1, 0.0001388888888888889)),
        ("compute/bmed_windkessel_diastolic_decay", bmed_windkessel_diastolic_decay,
         (15998.6864898, 666.611937075, 133322387.41500002, 1.1250923637684845e-08, 0.5)),
        ("compute/bmed_lif_subthreshold_voltage", bmed_lif_subthreshold_voltage,
         (0.02, 100000000.0, 1.5e-10, -0.07, -0.07, 0.01)),
        ("compute/bmed_kelvin_voigt_creep", bmed_kelvin_voigt_creep, (10000.0, 100000.0, 500000.0, 3.0)),
        ("compute/bmed_pk_michaelis_menten_time", bmed_pk_michaelis_menten_time,
         (0.02, 0.01, 5.787037037037037e-09, 0.004, 0.05)),
        ("compute/bmed_pk_time_to_steady_state_fraction", bmed_pk_time_to_steady_state_fraction,
         (1.3888888888888887e-06, 0.04, 0.9)),
        ("compute/bmed_pk_loading_maintenance", bmed_pk_loading_maintenance, (0.015, 0.05, 1.111111111111111e-06)),
        ("compute/bmed_pk_michaelis_menten_steady_state", bmed_pk_michaelis_menten_steady_state,
         (3.472222222222222e-09, 5.787037037037037e-09, 0.004)),
    ]


# ---- procedures on lists and tables ------------------------------------------------------------


# Exponential survival

def _exp_hazard(times, events):
    _require(1 <= sum(events), "at least one event is needed")
    _require(all([0 < t for t in times]), "times must be positive")
    return sum(events) / math.fsum(times)


def bmed_exponential_survival_fit(times, events):
    ts, es = _times_events_check(times, events, "times")
    hazard = _exp_hazard(ts, es)
    return _finish({"hazard": hazard, "mean": 1.0 / hazard, "median": _LN2 / hazard})


def bmed_exponential_hazard_ratio(times1, events1, times2, events2, level):
    t1, e1 = _times_events_check(times1, events1, "group 1")
    t2, e2 = _times_events_check(times2, events2, "group 2")
    h1 = _exp_hazard(t1, e1)
    h2 = _exp_hazard(t2, e2)
    z = _z_level(level)
    hr = h1 / h2
    se = math.sqrt(1.0 / sum(e1) + 1.0 / sum(e2))
    lower, upper = _log_scale_limits(hr, z, se)
    return _finish({"HR": hr, "lower": lower, "upper": upper})


# Sensitivity and specificity at a threshold

def bmed_dx_threshold_sensitivity_specificity(scores_pos, scores_neg, threshold):
    _scores_check(scores_pos, scores_neg)
    _finite("the threshold", [threshold])
    tp = _count_at_or_above(threshold, scores_pos)
    fp = _count_at_or_above(threshold, scores_neg)
    fn = len(scores_pos) - tp
    tn = len(scores_neg) - fp
    return _finish({"sensitivity": tp / (tp + fn), "specificity": tn / (tn + fp),
                    "TP": tp, "FN": fn, "TN": tn, "FP": fp})


# Cohen's kappa

def _whole_count(x):
    if not 0 <= x:
        return False
    return float(x) == int(x)


def bmed_cohens_kappa(counts):
    k = len(counts)
    square = 2 <= k and k <= 8
    if square:
        square = all([len(row) == k for row in counts])
    _require(square, "give a square k x k table of counts (2 to 8 categories)")
    for row in counts:
        for x in row:
            _require(_whole_count(x), "counts are whole numbers >= 0")
    n = sum([sum(row) for row in counts])
    _require(0 < n, "the table is empty")
    p_observed = sum([counts[i][i] for i in range(k)]) / n
    p_e = math.fsum([sum(counts[i]) * sum([counts[j][i] for j in range(k)]) for i in range(k)]) / (n * n)
    _require(p_e < 1, "chance agreement is 1: kappa is undefined")
    return _finish({"kappa": (p_observed - p_e) / (1 - p_e), "p_observed": p_observed})


# Mantel-Haenszel odds ratio

def bmed_mantel_haenszel_odds_ratio(tables, level):
    lengths = [len(row) for row in tables]
    shaped = 1 <= len(tables)
    if shaped:
        shaped = all([n == 4 for n in lengths])
    _require(shaped, "give one row [a, b, c, d] per stratum")
    for row in tables:
        for x in row:
            _require(_whole_count(x), "cell counts are whole numbers >= 0")
        _require(0 < sum(row), "a stratum is empty")
    z = _z_level(level)
    strata = []
    for a, b, c, d in tables:
        n = a + b + c + d
        R, S = a * d / n, b * c / n
        P, Q = (a + d) / n, (b + c) / n
        strata.append((R, S, P, Q))
    sum_r = math.fsum([s[0] for s in strata])
    sum_s = math.fsum([s[1] for s in strata])
    finite = 0 < sum_r
    if finite:
        finite = 0 < sum_s
    _require(finite, "the pooled odds ratio is zero or infinite")
    var = (math.fsum([P * R for R, S, P, Q in strata]) / (2 * sum_r * sum_r)
           + math.fsum([P * S + Q * R for R, S, P, Q in strata]) / (2 * sum_r * sum_s)
           + math.fsum([Q * S for R, S, P, Q in strata]) / (2 * sum_s * sum_s))
    pooled = sum_r / sum_s
    lower, upper = _log_scale_limits(pooled, z, math.sqrt(var))
    return _finish({"OR_MH": pooled, "lower": lower, "upper": upper})


# Survival from the event-time table

def bmed_restricted_mean_survival_time(times, events, tau):
    ts, es = _times_events_check(times, events, "times")
    _positive("tau", [tau])
    s = 1.0
    prev = 0.0
    areas = []
    for u, n, d in _km_table(ts, es):
        if tau <= u:
            break
        areas.append(s * (u - prev))
        s = s * ((n - d) / n)
        prev = u
    areas.append(s * (tau - prev))
    return _finish({"RMST": math.fsum(areas)})


def bmed_nelson_aalen_hazard(times, events, t):
    ts, es = _times_events_check(times, events, "times")
    _nonnegative("the time t", [t])
    return _finish({"H_t": math.fsum([d / n for u, n, d in _km_table(ts, es) if u <= t])})


def bmed_km_confidence_interval(times, events, t, level):
    ts, es = _times_events_check(times, events, "times")
    _nonnegative("the time t", [t])
    z = _z_level(level)
    s = 1.0
    v = 0.0
    used = False
    for u, n, d in _km_table(ts, es):
        if t < u:
            break
        _require(d < n, "the survival estimate reaches 0 by t: the log(-log) interval is undefined")
        s = s * ((n - d) / n)
        v = v + d / (n * (n - d))
        used = True
    _require(used, "no event at or before t: S(t) = 1 and the interval is undefined")
    w = math.sqrt(v) / abs(math.log(s))
    return _finish({"S_t": s, "lower": s ** math.exp(z * w), "upper": s ** math.exp(-z * w)})


# Bioavailability from two profiles

def bmed_pk_bioavailability_from_profiles(D_iv, t_iv, C_iv, D_oral, t_oral, C_oral):
    _positive("the doses", [D_iv, D_oral])
    auc_iv = _conc_time_check(t_iv, C_iv, "IV profile")
    auc_oral = _conc_time_check(t_oral, C_oral, "oral profile")
    _require(0 < auc_iv, "the IV profile has no area")
    return _finish({"AUC_iv": auc_iv, "AUC_oral": auc_oral, "F": auc_oral / D_oral / (auc_iv / D_iv)})


# Log-linear fits: terminal half-life, T2 and ADC

def _loglinear_fit(t, y, what):
    _require(len(t) == len(y), "give one value per time")
    _require(2 <= len(t), "give at least two points")
    _require(all([0 < v for v in y]), what + " must be positive (a logarithm is taken)")
    _require(2 <= len(set(t)), "the times must not all be equal")
    ly = [math.log(v) for v in y]
    mt = math.fsum(t) / len(t)
    my = math.fsum(ly) / len(t)
    sxx = math.fsum([(ti - mt) ** 2 for ti in t])
    sxy = math.fsum([(ti - mt) * (li - my) for ti, li in zip(t, ly)])
    slope = sxy / sxx
    return slope, my - slope * mt


def bmed_pk_terminal_half_life_fit(t, C):
    sized = len(t) == len(C)
    if sized:
        sized = 3 <= len(t)
    _require(sized, "give at least three times and as many concentrations")
    slope, intercept = _loglinear_fit(t, C, "the concentrations")
    _require(slope < 0, "the concentrations do not decline (the fitted slope of ln C is not negative)")
    k = -slope
    return _finish({"k": k, "t_half": _LN2 / k, "C0": math.exp(intercept)})


def _decay_fit(t, y, label):
    ok = len(t) == len(y)
    if ok:
        ok = 2 <= len(t)
    _require(ok, "give at least two points and one signal per point")
    slope, intercept = _loglinear_fit(t, y, "the signals")
    _require(slope < 0, "the signal does not decay with " + label)
    return slope, intercept


def bmed_mri_t2_fit(TE, S):
    slope, intercept = _decay_fit(TE, S, "echo time")
    return _finish({"T2": -1.0 / slope, "S0": math.exp(intercept)})


def bmed_mri_adc_fit(b, S):
    slope, intercept = _decay_fit(b, S, "b")
    return _finish({"ADC": -slope, "S0": math.exp(intercept)})


# Non-compartmental analysis of an IV bolus

def bmed_pk_nca_iv_bolus(D, t, C, n_terminal):
    _positive("the dose D", [D])
    n = len(t)
    sized = n == len(C)
    if sized:
        sized = 4 <= n
    _require(sized, "give at least four times and as many concentrations")
    _require(t[0] == 0, "the first sample must be at t = 0 (for a bolus, the measured or back-extrapolated C0)")
    _require(_times_increase(t), "the times must increase strictly")
    _require(_none_negative(C), "concentrations cannot be negative")
    window_ok = isinstance(n_terminal, int)
    if window_ok:
        window_ok = 3 <= n_terminal
    if window_ok:
        window_ok = n_terminal <= n - 1
    _require(window_ok, "n_terminal (points used for lambda_z) is 3 to n - 1")
    slope = _loglinear_fit(t[-n_terminal:], C[-n_terminal:], "the terminal concentrations")[0]
    _require(slope < 0, "the terminal concentrations do not decline")
    lambda_z = -slope
    auc_last = math.fsum([(t[i + 1] - t[i]) * (C[i] + C[i + 1]) / 2.0 for i in range(n - 1)])
    auc_inf = auc_last + C[-1] / lambda_z
    cl = D * 1000000.0 / auc_inf
    return _finish({"AUC_last": auc_last, "lambda_z": lambda_z, "t_half": _LN2 / lambda_z,
                    "AUC_inf": auc_inf, "CL": cl, "Vz": cl / lambda_z})


# ROC area

def bmed_dx_roc_auc(scores_pos, scores_neg):
    _scores_check(scores_pos, scores_neg)
    pair_scores = []
    for x in scores_pos:
        for y in scores_neg:
            if y < x:
                pair_scores.append(1.0)
            elif x == y:
                pair_scores.append(0.5)
            else:
                pair_scores.append(0.0)
    u = math.fsum(pair_scores)
    return _finish({"AUC": u / (len(scores_pos) * len(scores_neg)), "U": u})


def list_cases():
    """The procedures on lists and tables, slowest first by the native compute."""
    km_t = [float(t) for t in (6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35)]
    km_e = [1.0] * 9 + [0.0] * 12
    return [
        ("compute/bmed_km_confidence_interval", bmed_km_confidence_interval, (km_t, km_e, 12.0, 0.95)),
        ("compute/bmed_restricted_mean_survival_time", bmed_restricted_mean_survival_time, (km_t, km_e, 20.0)),
        ("compute/bmed_nelson_aalen_hazard", bmed_nelson_aalen_hazard, (km_t, km_e, 12.0)),
        ("compute/bmed_exponential_hazard_ratio", bmed_exponential_hazard_ratio,
         (km_t[:9], km_e[:9], [6.0, 9.0, 10.0, 11.0, 17.0, 19.0, 20.0, 25.0, 32.0, 32.0, 34.0, 35.0],
          [1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0], 0.95)),
        ("compute/bmed_mantel_haenszel_odds_ratio", bmed_mantel_haenszel_odds_ratio,
         ([[10.0, 20.0, 5.0, 30.0], [8.0, 12.0, 6.0, 20.0]], 0.95)),
        ("compute/bmed_exponential_survival_fit", bmed_exponential_survival_fit, (km_t, km_e)),
        ("compute/bmed_pk_nca_iv_bolus", bmed_pk_nca_iv_bolus,
         (9.999999999999999e-05, [0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0, 24.0],
          [5.0, 4.0, 3.3, 2.44, 1.72, 1.25, 0.974, 0.766, 0.474, 0.112], 4)),
        ("compute/bmed_pk_terminal_half_life_fit", bmed_pk_terminal_half_life_fit,
         ([1.0, 2.0, 4.0, 6.0, 8.0, 12.0], [8.2, 6.9, 4.8, 3.4, 2.4, 1.2])),
        ("compute/bmed_mri_t2_fit", bmed_mri_t2_fit,
         ([10.0, 30.0, 50.0, 80.0, 120.0], [905.0, 740.0, 605.0, 445.0, 300.0])),
        ("compute/bmed_cohens_kappa", bmed_cohens_kappa, ([[40.0, 10.0], [5.0, 45.0]],)),
        ("compute/bmed_pk_bioavailability_from_profiles", bmed_pk_bioavailability_from_profiles,
         (9.999999999999999e-05, [0.0, 1.0, 2.0, 4.0, 8.0, 12.0], [10.0, 8.2, 6.7, 4.5, 2.0, 0.9],
          0.00019999999999999998, [0.0, 1.0, 2.0, 4.0, 8.0, 12.0], [0.0, 6.1, 8.0, 7.2, 3.9, 1.8])),
        ("compute/bmed_mri_adc_fit", bmed_mri_adc_fit, ([0.0, 1000.0], [1200.0, 420.0])),
        ("compute/bmed_dx_roc_auc", bmed_dx_roc_auc,
         ([0.9, 0.8, 0.7, 0.55, 0.4], [0.6, 0.45, 0.4, 0.3, 0.2, 0.1])),
        ("compute/bmed_dx_threshold_sensitivity_specificity", bmed_dx_threshold_sensitivity_specificity,
         ([0.9, 0.8, 0.7, 0.55, 0.4], [0.6, 0.45, 0.4, 0.3, 0.2, 0.1], 0.5)),
    ]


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
        ("compute/bmed_pk_iv_bolus_concentration", bmed_pk_iv_bolus_concentration, (0.0005, 0.04, 2.777777777777778e-05, 21600.0)),
        ("compute/bmed_hounsfield_units", bmed_hounsfield_units, (38.0, 19.0, 0.0)),
        ("compute/bmed_smr_exact_ci", bmed_smr_exact_ci, (25, 18.4, 0.95)),
        ("compute/bmed_epi_seir_peak", bmed_epi_seir_peak, (5.787037037037037e-06, 2.3148148148148148e-06, 1.1574074074074074e-06, 0.99, 0.008, 0.002)),
        ("compute/bmed_epi_sir_peak", bmed_epi_sir_peak, (3.472222222222222e-06, 1.1574074074074074e-06, 0.999, 0.001)),
        ("compute/bmed_hh_resting_potential", bmed_hh_resting_potential, (1200.0, 360.0, 3.0, 0.05, -0.077, -0.054387000000000005)),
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
    for name, fn, args in cases() + middle_cases() + cheap_cases() + list_cases():
        fn(*args)  # fails loudly if the transcription refuses
        number = 1
        while timeit.timeit(lambda: fn(*args), number=number) < 0.2:
            number *= 2
        runs = sorted(timeit.repeat(lambda: fn(*args), number=number, repeat=5))
        print(f"{name:45s} {runs[2] / number * 1e6:12.3f} us   {fn(*args)}")


if __name__ == "__main__":
    main()
