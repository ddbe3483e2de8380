"""The operations of a few procedures, in CPython, in the order the native computes run them.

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
    for name, fn, args in cases() + middle_cases():
        fn(*args)  # fails loudly if the transcription refuses
        number = 1
        while timeit.timeit(lambda: fn(*args), number=number) < 0.2:
            number *= 2
        runs = sorted(timeit.repeat(lambda: fn(*args), number=number, repeat=5))
        print(f"{name:45s} {runs[2] / number * 1e6:12.3f} us   {fn(*args)}")


if __name__ == "__main__":
    main()
