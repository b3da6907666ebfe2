#!/usr/bin/env python3
"""A second working of the card analysis, kept apart from the C++ code.

Every value the analysis stores is rounded to single precision here (f32);
everything inside one formula is done in double, as the C++ does. The C++
test WholeCardsMatchTheReferenceWorkingBitForBit holds the figures this
prints; when a change to the analysis is meant to change results, rerun
this and compare before touching the test. Only the standard library is
needed: python3 tests/analysis/gtly_reference.py
"""
import math
import struct
inf = float('inf'); nan = float('nan')
def f32(x):
    try: return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError: return math.copysign(inf, x)
def div(a, b):
    try: return a / b
    except ZeroDivisionError:
        if a == 0 or math.isnan(a): return nan
        return math.copysign(inf, a) * math.copysign(1.0, b)
def pw(a, b):
    try: return math.pow(a, b)
    except ValueError: return nan
    except OverflowError: return inf
def ex(a):
    try: return math.exp(a)
    except OverflowError: return inf
def sq(a):
    return math.sqrt(a) if a >= 0 else nan
PI = f32(3.1415925)
EPS = f32(0.00004572)
C1 = f32(0.026 * pw(EPS, 0.225) + 0.133 * EPS)
C2 = f32(22 * pw(EPS, 0.44))
C3 = f32(1.62 * pw(EPS, 0.134))
NAMES = "Dp Dn Lp Pwh Tjkwd Smd Tyqmd Yymd Bo Rp Vw Rs U1 Ug Hd H Z Gcd1 Gcd2 Gcd3 Gzj1 Gzj2 Gzj3 n sl".split()

class St: pass

def traverse(w, st):
    Dn, Lp, Pwh = w['Dn'], w['Lp'], w['Pwh']
    Smd, Tyqmd, Yymd, Bo, Rp, Vw, Rs, Z, U1, Ug = (w[k] for k in "Smd Tyqmd Yymd Bo Rp Vw Rs Z U1 Ug".split())
    QFlow = st.QFlow
    A = f32(Dn * Dn * PI / 4)
    Covered = 0.0; Last = 0; StepP = 500.0; StepL = 85.0; Fric = 0.0
    SL = {}; SG = {}; SE = {}
    for i in range(1, 101):
        passes = 0
        while True:
            passes += 1
            PMid = f32(i * StepP / 2 + Pwh)
            TStep = f32(i * 0.057 * StepL / 2 + 293)
            Vg = f32(div(101300 * TStep * Z * (Rp - Rs), PMid * 293))
            Vt = f32(Bo + Vg + Vw)
            M = f32(Tyqmd * Rp + Yymd + Smd * Vw)
            Rho = f32(div(M, Vt))
            ReG = f32(div(Dn * QFlow * (Rp - Rs) * Tyqmd, A * Ug * 86400))
            ReL = f32(div(Dn * QFlow * M, A * U1 * 86400))
            x = f32(div((Rp - Rs) * Tyqmd, Tyqmd * Rs + Yymd + Smd * Vw))
            a = f32(div(10 * x, 10 * x + 1))
            b = f32(div(1, ex(x)))
            Re = f32(pw(ReG, a) * pw(ReL, b))
            if Re <= 2000: Fric = f32(div(64, Re))
            elif Re < 4000: Fric = f32(4 * (C1 + C2 * pw(Re, -C3)))
            elif Re >= 4000: Fric = f32(0.5 * pw(Re, -0.32) + 0.0056)
            Grad = f32(Rho * 9.8 + div(Fric * pw(QFlow, 2) * pw(M, 2), 1.233 * pw(Dn, 5) * Rho * pw(86400, 2)))
            SG[i] = Grad
            L2 = f32(div(StepP, Grad))
            if abs(L2 - StepL) > 1.0 and passes < 100:
                StepL = L2; continue
            break
        SL[i] = StepL
        Covered = f32(Covered + SL[i])
        SE[i] = f32(i * StepP + Pwh)
        Last = i
        if Covered >= Lp: break
    st.PIn = f32((w['Hd'] - (w['H'] - Lp)) * Rho * 9.8 / 1000000)
    k = Last
    g = SG[k - 1] if k > 1 else SG[1]
    e = SE[k - 1] if k > 1 else Pwh
    st.POut = f32((((Lp - Covered) + SL[k]) * g + e) / 1000000)
    st.Fric = Fric

def dist(x1, y1, x2, y2):
    return f32(sq((x1 - x2) ** 2 + (y1 - y2) ** 2))

def corners(card, st):
    N = card['N']; mx = card['MaxF']; mn = card['MinF']
    X = [p[0] for p in card['P']]
    Y = [f32(div(f / 100 - mn / 100, mx / 100 - mn / 100) * 0.5) for (_, f) in card['P']]
    W = []
    for k in range(N):
        p = N - 1 if k == 0 else k - 1
        q = 0 if k == N - 1 else k + 1
        a = dist(X[k], Y[k], X[p], Y[p]); b = dist(X[k], Y[k], X[q], Y[q]); c = dist(X[q], Y[q], X[p], Y[p])
        s = f32((a + b + c) / 2)
        area = f32(sq(abs(s * (s - a) * (s - b) * (s - c))))
        abc = a * b * c
        W.append(0.0 if (abc == 0 or math.isnan(abc)) else f32((abc / 2) * area))
    V = [f32((W[k - 1] + W[k] + W[(k + 1) % N]) / 3) for k in range(N)]
    wins = [(N // 12, N // 6 + 1), (N // 3 + 2, (5 * N) // 12 + 3), ((7 * N) // 12 + 4, (8 * N) // 12 + 5),
            ((10 * N) // 12 + 6, (11 * N) // 12 + 6)]
    C = []
    for (f, l) in wins:
        best = V[f]; cor = 0
        for j in range(f, l + 1):
            if V[j] > best: best = V[j]; cor = j
        C.append(f if cor == 0 else cor)
    c1, c2, c3, c4 = C
    T1 = f32(abs(Y[c2] - Y[N // 12]))
    T4 = f32(abs(Y[c4] - Y[(10 * N) // 12] + 6))
    for j in range(N // 12, N // 6 + 2):
        g = f32(abs(Y[c2] - Y[j]))
        if not (g >= T1): c1 = j; Y[j] = Y[c2]
    for j in range((10 * N) // 12 + 6, (11 * N) // 12 + 5):
        g = f32(abs(Y[c3] - Y[j]))
        if not (g >= T4): c4 = j; Y[j] = Y[c3]
    st.X, st.Y = X, Y
    return c1, c2, c3, c4

BANDS = [(0.039, 0.041, 0.0483), (0.049, 0.051, 0.0603), (0.061, 0.062, 0.073), (0.075, 0.077, 0.0889)]
def calcfill(w, card, st, C):
    c1, c2, c3, c4 = C
    X, Y = st.X, st.Y
    S = card['S']; mx = card['MaxF']; mn = card['MinF']
    nX = math.trunc(S) + 1
    nY = 220 if mx > 160 else (math.trunc(mx / 20) + 1) * 20
    LoadScale = f32(div(mx - mn, nY)); StrokeScale = f32(div(S, nX))
    D34 = dist(X[c4], Y[c4], X[c3], Y[c3]); D12 = dist(X[c1], Y[c1], X[c2], Y[c2])
    FluidLoad = f32(abs(Y[c2] - Y[c3]) * LoadScale)
    Dn = w['Dn']
    for lo, hi, od in BANDS:
        if Dn > lo and Dn < hi: st.TubingOD = f32(od); break
    g = w['gjs']
    if g in (1, 2, 3):
        R1 = f32(w['Gzj1'] * w['Gzj1'] * PI / 4)
        TA = f32((st.TubingOD * st.TubingOD / 4 - Dn * Dn / 4) * PI)
        if g == 1:
            st.Stretch = f32((div(w['Gcd1'], R1) + div(w['H'], TA)) * FluidLoad / f32(2.1e11))
        elif g == 2:
            R2 = f32(w['Gzj2'] * w['Gzj2'] * PI / 4)
            st.Stretch = f32((div(w['Gcd1'], R1) + div(w['Gcd2'], R2) + div(w['H'], TA)) * FluidLoad / f32(2.1e11))
        else:
            R2 = f32(w['Gzj2'] * w['Gzj2'] * PI / 4)
            R3 = f32(w['Gzj3'] * w['Gzj3'] * PI / 4)
            st.Stretch = f32((div(w['Gcd1'], R1) + div(w['Gcd2'], R2) + div(w['Gcd3'], R3) + div(w['H'], TA)) * FluidLoad / f32(2.1e11))
    L = f32(abs(X[c2] - X[c4]) - st.Stretch * StrokeScale)
    st.Ratio34 = f32(div(D34, L))
    if st.Ratio34 > 1.0: st.Ratio34 = f32(0.99)
    st.Ratio12 = f32(div(D12, L))
    st.EffStroke = f32(S - st.Stretch)
    st.StrokeRatio = f32(div(st.EffStroke, S))
    st.PressRatio = f32(div(st.PIn, st.POut))
    if not (st.PIn >= 0): return
    k = f32(1 / 1.125)
    pk = pw(st.PressRatio, k)
    st.Fill = f32(div(st.Ratio34 - pk, 1 - pk))
    if st.Fill > 1.0: st.Fill = f32(0.99)

def D(w, st, last):
    return f32(div(1440 * PI * w['Dp'] * w['Dp'] * st.EffStroke * w['n'] * last, 4))

def t(x, n):
    q = div(x, sq(1 - x * x))
    th = f32(PI / 2 - math.atan(q))
    return f32(div(30 * th, PI * n))

def timing(w, st):
    e = st.StrokeRatio; n = w['n']
    def tt(x):
        x = f32(x)
        if x * x > 1.0: raise RuntimeError("refused")
        return t(x, n)
    try:
        t1 = tt(2 * e * st.Ratio12 - 1); t2 = tt(1 - 2 * e * st.Ratio12); t3 = tt(2 * e * st.Ratio34 - 1)
        L1 = f32(div((1 - st.Ratio12) * (1 - st.PressRatio) * (2 * t2 + t1 + t3), t1))
        t4 = tt(2 * e * st.Ratio34 - 1); t5 = tt(1 - 2 * e * st.Ratio34); t6 = tt(2 * e * st.Ratio12 - 1)
        L2 = f32(div((st.Ratio12 - 1) * (1 - st.PressRatio) * (2 * t5 + t4 + t6), t5))
    except RuntimeError:
        st.refused = True; return False
    st.QEst1 = D(w, st, st.Fill - L1); st.QEst2 = D(w, st, st.Fill - L2)
    st.QAvg = f32((st.QEst2 + st.QEst1) / 2)
    return True

def gtly(w, card):
    st = St()
    for k in "POut PIn TubingOD Stretch Ratio12 Ratio34 EffStroke StrokeRatio PressRatio Fill QFill QEst1 QEst2 QAvg QActual Fric".split(): setattr(st, k, 0.0)
    st.refused = False
    QT = f32(1440 * w['sl'] * w['n'] * PI * w['Dp'] * w['Dp'] / 4)
    st.QFlow = QT
    if card['N'] < 73 or card['N'] > 1024: return QT, 0.0, st
    traverse(w, st)
    C = corners(card, st)
    calcfill(w, card, st, C)
    st.QFill = D(w, st, st.Fill)
    timing(w, st)
    if st.refused or st.QAvg == 0: return QT, 0.0, st
    for _ in range(10001):
        r = f32(div(abs(st.QFill - st.QAvg), st.QFill))
        if not (r > 0.9): break
        st.QFill = st.QAvg
        st.Fill = f32(div(st.QAvg * 4, 1440 * PI * w['Dp'] * w['Dp'] * st.EffStroke * w['n']))
        if not timing(w, st): break
    st.QActual = 0.0 if st.refused else st.QAvg
    if not math.isfinite(st.QActual): st.QActual = 0.0
    return QT, st.QActual, st

def example_well(n=6.0, sl=3.0):
    w = {k: 0.0 for k in NAMES}; w['gjs'] = 1
    for k, v in dict(Dp=0.056, Dn=0.062, Lp=1000.0, Pwh=500000.0, Smd=1000.0, Tyqmd=0.8, Yymd=860.0,
                     Bo=1.1, Rp=30.0, Vw=0.5, Rs=20.0, U1=0.00005, Ug=0.00001, Hd=300.0, H=1000.0,
                     Z=0.9, Gcd1=1000.0, Gzj1=0.022).items(): w[k] = f32(v)
    w['n'] = f32(n); w['sl'] = f32(sl)
    return w
def cround(x): return math.copysign(math.floor(abs(x) + 0.5), x)
def make_card(n, fill=1.0, stretch=0.12, min_load=2500.0, max_load=5500.0, stroke=3.0):
    fill, stretch, min_load, max_load, stroke = map(f32, (fill, stretch, min_load, max_load, stroke))
    pi = 3.14159265358979
    top = 1.0 - (1.0 - fill)
    P = []; mx = 0.0; mn = f32(1e9)
    for i in range(n):
        phase = 2 * pi * i / n
        w = (1 - math.cos(phase)) / 2
        if i <= n // 2: share = min(1.0, w / stretch)
        else:
            below = top - w
            share = 1.0 if below <= 0 else max(0.0, 1.0 - below / stretch)
        wobble = 60 * math.sin(5 * phase)
        f = f32(cround((min_load + (max_load - min_load) * share + wobble) / 16) * 16)
        P.append((f32(w), f)); mx = max(mx, f); mn = min(mn, f)
    return {'N': n, 'MaxF': mx, 'MinF': mn, 'S': stroke, 'P': P}


def reference_well(n, sl, gjs, dn_mm, dp_mm, lp, u1_millionths, rp):
    """ReferenceWell of the C++ test."""
    w = example_well(n, sl)
    w['gjs'] = gjs
    w['Dn'] = f32(dn_mm / 1000)
    w['Dp'] = f32(dp_mm / 1000)
    w['Lp'] = w['H'] = f32(lp)
    w['U1'] = f32(u1_millionths / 1e6)
    w['Rp'] = f32(rp)
    w['Gcd1'] = f32(lp * 0.5)
    w['Gcd2'] = f32(lp * 0.3)
    w['Gcd3'] = f32(lp * 0.2)
    w['Gzj1'] = f32(0.025)
    w['Gzj2'] = f32(0.022)
    w['Gzj3'] = f32(0.019)
    return w


CASES = [
    ("full pump, 200 points", example_well(), (200, 1, 0.12, 2500, 5500)),
    ("three sections, 76 mm tubing, fluid pound, viscous",
     reference_well(7.7, 2.5, 3, 76, 44, 1450, 20000, 30), (256, 0.6, 0.06, 2500, 5500)),
    ("one section, 50 mm tubing, no free gas",
     reference_well(6.2, 3.0, 1, 50, 56, 1450, 8000, 20), (200, 0.6, 0.12, 2500, 5500)),
    ("two sections, 62 mm tubing, much gas",
     reference_well(5.5, 4.8, 2, 62, 56, 1450, 50, 60), (256, 0.6, 0.12, 1500, 4800)),
]


def c_hex(x):
    """A float's value as a C++ hexadecimal float literal."""
    if not math.isfinite(x):
        return repr(x)
    mant, exp = float(x).hex().split('p')  # e.g. 0x1.797f420000000p+5
    sign = '-' if mant.startswith('-') else ''
    digits = mant.lstrip('-')[4:].rstrip('0').ljust(6, '0')
    return sign + mant.lstrip('-')[:4] + digits + 'p' + exp + 'f'


if __name__ == '__main__':
    for name, well, (points, fill, stretch, lo, hi) in CASES:
        card = make_card(points, fill, stretch, lo, hi, well['sl'])
        qt, qa, st = gtly(well, card)
        vals = (qt, qa, st.POut, st.PIn, st.Ratio12, st.Ratio34, st.Fill, st.Stretch)
        print(name + ':', ', '.join(c_hex(v) for v in vals))
