#!/usr/bin/python3
"""Designs the FIR coefficient tables of the ECG filter chains and writes them as C++.

Run from anywhere, after scripts/install-dev-deps (Debian's python3-numpy and python3-scipy):

    tools/filter-design/design_ecg_filters.py

It rewrites src/signal/ECGFilterCoefficientTables.cpp and prints one line per designed table.
The output is deterministic: every design is a linear programme solved by HiGHS from fixed
inputs, and every double is written in its shortest round-trip form, so re-running the script
with the same NumPy and SciPy (Debian 12: 1.24.2 and 1.10.1) reproduces the file byte for byte.
It takes a few minutes, most of it on the two 751-tap notch tables.

The tables (all applied as y(n) = sum c[j] x(n + length/2 - j)):
  - low-pass LP62, LP19, LP12, LP21, LP34, LP22: their given first halves, mirrored;
  - baseline B382: a unit impulse at 191 minus the cascade of three 128-sample moving averages,
    exact in double;
  - notch N50-250 ... N60-1000S and baseline B679, B1103, B1355: designed here so that their
    required length, symmetry, key taps and response figures hold.

Two facts shape the notch designs. For a symmetric table the middle tap is the mean of the
amplitude response over 0..fs/2, so a stated middle tap fixes how much response the stop bands
(and anything else below 1) must take away; and the stated middle taps, sums and stop gains are
exact linear constraints of the coefficients, so they enter the designs as equalities rather
than being checked afterwards. Each notch table is then a weighted minimax (Chebyshev) fit of
its amplitude response to a target, solved as a linear programme, under those equalities, the
-3 dB band edges as equalities, and the required pass-band limits as bounds:
  - 250 Hz: one notch; the 0-40 Hz band is held within its +-0.25 % (or +-0.23 %) equiripple;
  - 500 Hz, 800 Hz and the long 1000 Hz tables (L): the fundamental and two harmonics; the
    harmonic notches are given the width that makes the target's mean equal the middle tap
    (at 1000 Hz that makes them about twice as wide as the fundamental's);
  - 800 Hz: the stated 0 Hz gains (0.9217, 1.0468) are a narrow step at 0 Hz of the target;
  - short 1000 Hz tables (S): one notch, and a shallow shelf above 200 Hz whose depth is a free
    variable of the programme takes the rest of the middle tap.
The baseline tables are 1 at the centre minus a smooth, bell-shaped positive kernel (a short
cosine series over the table, non-increasing from the centre out) under equalities for the end
tap, the middle tap and the sum, the stated gains as narrow bounds, and the stated band limits
above 3 Hz; B1103 and B1355 reach their middle taps only with a one-tap adjustment of the kernel
at the centre, kept as small as the other figures allow.
"""

import pathlib
import sys

import numpy as np
from scipy.optimize import brentq, linprog

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUTPUT = ROOT / "src" / "signal" / "ECGFilterCoefficientTables.cpp"
SCRIPT = "tools/filter-design/design_ecg_filters.py"
R2 = 1 / np.sqrt(2)

# --------------------------------------------------------------------------------------------
# Low-pass tables: their given first halves (for an odd length the last value is the centre).

LOWPASS_HALVES = {
    "LP62": """0.0001953022 3.28318e-05 -0.0004334316 -0.0006634275 -3.1952e-05 0.0011614112
        0.0015052129 -6.98603e-05 -0.0024811934 -0.0028458753 0.0003956266 0.0046683777
        0.0048229674 -0.0011376158 -0.0081027008 -0.0076115107 0.0025977389 0.0133806226
        0.0115071863 -0.0052993109 -0.0216545159 -0.0171860081 0.0103600708 0.0358291405
        0.0266881186 -0.021136777 -0.0665910953 -0.0494241861 0.0568229703 0.2108176187
        0.3238842645""",
    "LP19": """-0.006898437609736362 -0.002462926601564546 0.003424370072103678
        0.01594286678927037 0.03541805331714413 0.06030706274342503 0.08719893290208983
        0.1114613783540022 0.1283818337936462 0.1344537324792388""",
    "LP12": """-0.00812031626499363 0.00279430037155961 0.03630624862308258 0.09607237890241212
        0.1637611878565558 0.2091862005113835""",
    "LP21": """-0.006916 -0.002876 0.001328 0.010691 0.025852 0.046267 0.070054 0.094188 0.115057
        0.129229 0.134251""",
    "LP34": """-0.005466125929848 -0.000643806010636 0.000325113761809 0.002137988917645
        0.004898386379085 0.008667074935348 0.013443933830369 0.01915566539527
        0.025650461966448 0.032700361708215 0.04001140239773 0.047240947392945
        0.054020818403308 0.059984225833811 0.064794026461376 0.068169624482172
        0.069909900074952""",
    "LP22": """-0.006360405269238 -0.001773421214664 0.001875821356626 0.009392041518529
        0.02116870020519 0.03685269961439 0.05523772714313 0.07436127177269 0.09180148195393
        0.1051165775911 0.1123275053283""",
}
LOWPASS_LENGTHS = {"LP62": 62, "LP19": 19, "LP12": 12, "LP21": 21, "LP34": 34, "LP22": 22}


def lowpass(label):
    half = [float(x) for x in LOWPASS_HALVES[label].split()]
    length = LOWPASS_LENGTHS[label]
    rest = half[::-1] if length % 2 == 0 else half[-2::-1]
    table = half + rest
    assert len(table) == length
    return np.array(table)


def b382():
    """delta(k - 191) minus three cascaded 128-sample moving averages; 2^21 M(k) is an integer."""
    box = np.ones(128, dtype=np.int64)
    counts = np.convolve(np.convolve(box, box), box)
    table = -counts / 2.0**21
    table[191] += 1.0
    return table


# --------------------------------------------------------------------------------------------
# Amplitude response of a symmetric odd-length table through its half h[0..M] (h[0] the centre):
# A(f) = h0 + 2 sum_k h_k cos(2 pi f k / fs).


def cosine_rows(freqs, rate, m):
    k = np.arange(m + 1)
    rows = 2 * np.cos(2 * np.pi * np.outer(np.atleast_1d(freqs), k) / rate)
    rows[:, 0] = 1
    return rows


def mirror(half):
    return np.concatenate([half[:0:-1], half])


def solve(cost, a_ub, b_ub, a_eq, b_eq, bounds, label):
    result = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq, bounds=bounds, method="highs")
    if result.status != 0:
        sys.exit(f"{label}: {result.message}")
    return result.x


# --------------------------------------------------------------------------------------------
# Notch tables.


def dip(freqs, centre, lo, hi, sharpness):
    """Smooth notch target: 0 at the centre, 1/sqrt2 at lo and hi, tending to 1 away from them."""
    half_width = np.where(freqs < centre, centre - lo, hi - centre)
    u = np.abs(freqs - centre) / half_width
    b = 2 ** (sharpness / 2) - 1
    return u**2 / (b + u ** (2 * sharpness)) ** (1 / sharpness)


def smoothstep(freqs, start, end):
    x = np.clip((freqs - start) / (end - start), 0, 1)
    return x * x * (3 - 2 * x)


NOTCHES = [
    # label, rate, length, middle tap, 0 Hz gain, [(stop frequency, gain)], -3 dB band,
    # (0-40 Hz lower, upper limit), design options
    ("N50-250", 250, 109, 0.9634976521, 1.0025, [(50, 4.4e-5)], (47.1, 52.9), (0.9975, 1.0025),
     dict(fundamental_weight=0)),
    ("N50-500", 500, 403, 0.92406, 1.0, [(50, 1e-3), (100, 1e-3), (150, 1e-3)], (47.0, 53.0),
     (0.973, 1.10), {}),
    ("N50-800", 800, 295, 0.92222, 0.9217, [(50, 7.9e-3), (100, 5.8e-4), (150, 9.2e-3)], (43.3, 56.6),
     (0.888, 1.10), dict(dc_step_hz=5.0)),
    ("N50-1000L", 1000, 751, 0.95397, 1.0005, [(50, 1e-3), (100, 1e-3), (150, 1e-3)], (47.5, 52.5),
     (0.968, 1.10), {}),
    ("N50-1000S", 1000, 391, 0.98365, 1.0, [(50, 9.8e-4)], (47.5, 52.5), (0.968, 1.10),
     dict(fundamental_weight=0, reach=3.0, shelf=(200.0, 300.0))),
    ("N60-250", 250, 109, 0.9637140063, 1.0023, [(60, 4.0e-5)], (57.1, 62.9), (0.9977, 1.0023),
     dict(fundamental_weight=0)),
    ("N60-500", 500, 405, 0.93841, 1.0, [(60, 1e-3), (120, 1e-3), (180, 1e-3)], (57.0, 63.0),
     (0.998, 1.10), {}),
    ("N60-800", 800, 297, 0.92108, 1.0468, [(60, 1.1e-3), (120, 1.0e-2), (180, 4.5e-4)], (52.9, 67.0),
     (0.911, 1.10), dict(dc_step_hz=5.0)),
    ("N60-1000L", 1000, 751, 0.95552, 1.0015, [(60, 1e-3), (120, 1e-3), (180, 1e-3)], (57.5, 62.5),
     (0.978, 1.10), {}),
    ("N60-1000S", 1000, 391, 0.98530, 1.0, [(60, 9.9e-4)], (57.5, 62.5), (0.980, 1.10),
     dict(fundamental_weight=0, reach=3.0, shelf=(200.0, 300.0))),
]


def design_notch(label, rate, length, middle, gain0, stops, band, limits40, *, fundamental_weight=0.1,
                 harmonic_weight=0.1, reach=2.0, dc_step_hz=0.0, shelf=None, grid_per_tap=4):
    """Weighted minimax fit to a target; returns the table.

    The target is 1 (with a narrow step to gain0 at 0 Hz when dc_step_hz is set) times a smooth
    dip at every stop frequency. A notch zone reaches `reach` half-widths either side of its stop
    frequency; there the fit is weighted by fundamental_weight or harmonic_weight (0: the shape is
    free, held by the bounds only), inside the -3 dB band |A| <= 1/sqrt2 and A falls monotonically
    towards the stop frequency, and in the rest of the zone 1/sqrt2 <= A <= 1.10. Elsewhere the
    weight is 1 and 0.88 <= A <= 1.10; 0-40 Hz keeps limits40 and 10 Hz stays within 6 %.
    """
    m = (length - 1) // 2
    n_taps = m + 1
    n_vars = n_taps + 2  # half table, shelf depth, deviation
    freqs = np.linspace(0, rate / 2, length * grid_per_tap + 1)
    rows = cosine_rows(freqs, rate, m)

    def base(f):
        return 1 + (gain0 - 1) * np.exp(-((f / dc_step_hz) ** 2)) if dc_step_hz else np.ones_like(f)

    fundamental = (stops[0][0], band[0], band[1], 2.0)
    harmonics = [f for f, _ in stops[1:]]

    def zones(width):
        return [fundamental] + [(f, f - width / 2, f + width / 2, 1.0) for f in harmonics]

    def target(f, width, with_fundamental):
        t = base(f).copy()
        for i, zone in enumerate(zones(width)):
            if i > 0 or with_fundamental:
                t *= dip(f, *zone)
        return t

    width = 0.0
    if harmonics:
        fine = np.linspace(0, rate / 2, 400001)
        width = brentq(lambda w: np.trapz(target(fine, w, True), fine) / (rate / 2) - middle, 0.5, 40.0)
    goal = target(freqs, width, fundamental_weight > 0)
    shelf_shape = smoothstep(freqs, *shelf) * goal if shelf else np.zeros_like(freqs)

    weight = np.ones_like(freqs)
    lower = np.full_like(freqs, 0.88)
    upper = np.full_like(freqs, 1.10)
    monotone = []
    for i, (centre, lo, hi, _) in enumerate(zones(width)):
        zone = (freqs > centre - reach * (centre - lo)) & (freqs < centre + reach * (hi - centre))
        weight[zone] = fundamental_weight if i == 0 else harmonic_weight
        lower[zone] = R2
        inside = (freqs > lo) & (freqs < hi)
        lower[inside] = 0
        upper[inside] = R2
        idx = np.where((freqs >= lo) & (freqs <= hi))[0]
        for a, b in zip(idx[:-1], idx[1:]):
            monotone.append(rows[b] - rows[a] if freqs[b] <= centre else rows[a] - rows[b])
    low_band = freqs <= 40
    lower[low_band] = np.maximum(lower[low_band], limits40[0])
    upper[low_band] = np.minimum(upper[low_band], limits40[1])
    near10 = np.abs(freqs - 10) < 0.5
    lower[near10] = np.maximum(lower[near10], 0.94)
    upper[near10] = np.minimum(upper[near10], 1.06)

    def eq_row(f):
        return np.append(cosine_rows(f, rate, m)[0], [0, 0])

    a_eq = [np.eye(1, n_vars, 0)[0], eq_row(0.0)]
    b_eq = [middle, gain0]
    for f, g in stops:
        a_eq.append(eq_row(f))
        b_eq.append(g)
    a_eq += [eq_row(band[0]), eq_row(band[1])]
    b_eq += [R2, R2]

    fitted = weight > 0
    fit = np.hstack([rows, shelf_shape[:, None], np.zeros((len(freqs), 1))])[fitted]
    above = fit.copy()
    above[:, -1] = -1 / weight[fitted]
    below = -fit
    below[:, -1] = -1 / weight[fitted]
    plain = np.hstack([rows, np.zeros((len(freqs), 2))])
    mono = np.hstack([np.array(monotone), np.zeros((len(monotone), 2))])
    a_ub = np.vstack([above, below, plain, -plain, mono])
    b_ub = np.concatenate([goal[fitted], -goal[fitted], upper, -lower, np.zeros(len(monotone))])
    bounds = [(None, None)] * n_taps + [(None, None) if shelf else (0, 0), (0, None)]
    x = solve(np.eye(1, n_vars, n_vars - 1)[0], a_ub, b_ub, np.array(a_eq), np.array(b_eq), bounds, label)
    table = mirror(x[:n_taps])
    table[m] = middle  # the stated value itself, not the solver's last bits
    details = f"harmonic notches {width:.2f} Hz wide, " if harmonics else ""
    details += f"shelf {x[-2]:.4f}, " if shelf else ""
    print(f"{label}: {details}max weighted deviation {x[-1]:.5f}")
    return table


# --------------------------------------------------------------------------------------------
# Baseline tables B679, B1103, B1355.

BASELINES = [
    # label, rate, length, c[0], middle tap, sum, one-tap centre adjustment allowed
    ("B679", 500, 679, -0.0007740056496652811, 0.99796, -0.0686, False),
    ("B1103", 800, 1103, -0.000472, 0.998267, -0.0714, True),
    ("B1355", 1000, 1355, -0.000388274895726013, 0.9985928315035899, -0.0674, True),
]
BASELINE_GAINS = [(0.2, 0.03), (0.5, 0.45), (0.67, 0.72), (1.0, 1.07), (2.0, 0.94)]
BASELINE_GAIN_BOUND = 0.004  # the figures are given to 0.01
BASELINE_BAND = (3.0, 0.96, 1.03)  # from 3 Hz on
BASELINE_TERMS = 17


def design_baseline(label, rate, length, first_tap, middle, total, centre_adjustment):
    """c = unit impulse at the centre minus kernel w; w = smooth cosine series (+ centre tap)."""
    m = (length - 1) // 2
    offsets = np.arange(m + 1)
    basis = np.cos(np.pi * np.outer(offsets / m, np.arange(BASELINE_TERMS))) * 1e-3
    n_gains = len(BASELINE_GAINS)
    # variables: series coefficients, centre adjustment (+, -), gain misses (+, -), deviation
    n_vars = BASELINE_TERMS + 2 + 2 * n_gains + 1
    dev = n_vars - 1

    def kernel_response(f):
        """Row giving W(f) of the kernel: s0 + adjustment + 2 sum s_k cos(2 pi f k / fs)."""
        cw = cosine_rows(f, rate, m) @ basis
        row = np.zeros((len(cw), n_vars))
        row[:, :BASELINE_TERMS] = cw
        row[:, BASELINE_TERMS] = 1
        row[:, BASELINE_TERMS + 1] = -1
        return row

    a_eq, b_eq = [], []
    edge = np.zeros(n_vars)
    edge[:BASELINE_TERMS] = basis[m]
    a_eq.append(edge)
    b_eq.append(-first_tap)
    centre = np.zeros(n_vars)
    centre[:BASELINE_TERMS] = basis[0]
    centre[BASELINE_TERMS:BASELINE_TERMS + 2] = [1, -1]
    a_eq.append(centre)
    b_eq.append(1 - middle)
    a_eq.append(kernel_response(0.0)[0])
    b_eq.append(1 - total)

    a_ub, b_ub = [], []
    for i, (f, gain) in enumerate(BASELINE_GAINS):
        # 1 - W(f) = gain + miss+ - miss-, |1 - W(f) - gain| <= bound
        row = kernel_response(f)[0]
        soft = row.copy()
        soft[BASELINE_TERMS + 2 + 2 * i] = 1
        soft[BASELINE_TERMS + 3 + 2 * i] = -1
        a_eq.append(soft)
        b_eq.append(1 - gain)
        a_ub += [row, -row]
        b_ub += [1 - gain + BASELINE_GAIN_BOUND, -(1 - gain - BASELINE_GAIN_BOUND)]
    # -3 dB between 0.655 and 0.665 Hz
    a_ub += [-kernel_response(0.655)[0], kernel_response(0.665)[0]]
    b_ub += [-(1 - R2), 1 - R2]
    start, low, high = BASELINE_BAND
    freqs = np.linspace(start, rate / 2, int((rate / 2 - start) * length / rate * 8) + 1)
    band = kernel_response(freqs)
    for sign in (1, -1):  # |W| <= deviation and 1 - high <= W <= 1 - low
        row = sign * band
        row[:, dev] = -1
        a_ub.append(row)
        b_ub.append(np.zeros(len(freqs)))
    a_ub += [band, -band]
    b_ub += [np.full(len(freqs), 1 - low), np.full(len(freqs), high - 1)]
    steps = np.hstack([basis[1:] - basis[:-1], np.zeros((m, n_vars - BASELINE_TERMS))])
    steps /= np.abs(steps).max(axis=1, keepdims=True)  # non-increasing outwards, rows of unit scale
    a_ub.append(steps)
    b_ub.append(np.zeros(m))

    cost = np.zeros(n_vars)
    cost[dev] = 1
    cost[BASELINE_TERMS + 2:dev] = 1
    cost[BASELINE_TERMS:BASELINE_TERMS + 2] = 100
    bounds = [(None, None)] * BASELINE_TERMS + [(0, None)] * (n_vars - BASELINE_TERMS)
    if not centre_adjustment:
        bounds[BASELINE_TERMS] = bounds[BASELINE_TERMS + 1] = (0, 0)
    a_ub = np.vstack([np.atleast_2d(r) for r in a_ub])
    b_ub = np.concatenate([np.atleast_1d(b) for b in b_ub])
    x = solve(cost, a_ub, b_ub, np.array(a_eq), np.array(b_eq), bounds, label)
    smooth = basis @ x[:BASELINE_TERMS]
    adjustment = x[BASELINE_TERMS] - x[BASELINE_TERMS + 1]
    kernel = np.minimum.accumulate(smooth)  # exactly non-increasing (the solver's rows hold to ~1e-9)
    table = -mirror(kernel)
    table[m] = middle
    table[0] = table[-1] = first_tap
    print(f"{label}: centre adjustment {adjustment:.3g}, max |A - 1| from 3 Hz {x[dev]:.4f}")
    return table


# --------------------------------------------------------------------------------------------
# Output.


def cpp_array(name, table):
    values = [repr(float(v)) for v in table]
    lines = []
    for i in range(0, len(values), 4):
        lines.append("    " + ", ".join(values[i:i + 4]) + ",")
    return f"constexpr double {name}[] = {{\n" + "\n".join(lines) + "\n};\n"


def identifier(label):
    return "k" + label.replace("-", "_")


def write(tables):
    parts = [
        f"// Generated by {SCRIPT} (run it after scripts/install-dev-deps); do not edit.\n",
        "// Every table is applied as y(n) = sum c[j] x(n + length/2 - j).\n",
        '#include "signal/ECGFilterCoefficients.h"\n\n',
        "namespace {\n\n",
    ]
    for label, table in tables:
        parts.append(f"// {label}: {len(table)} taps\n")
        parts.append(cpp_array(identifier(label), table))
        parts.append("\n")
    parts.append("struct NamedTable {\n    std::string_view label;\n    std::span<const double> coefficients;\n};\n\n")
    parts.append("constexpr NamedTable kTables[] = {\n")
    for label, _ in tables:
        parts.append(f'    {{"{label}", {identifier(label)}}},\n')
    parts.append("};\n\n}  // namespace\n\n")
    parts.append(
        "std::span<const double> ECGFilterCoefficients::table(std::string_view label)\n{\n"
        "    for (const auto& named : kTables)\n"
        "        if (named.label == label) return named.coefficients;\n"
        "    return {};\n}\n"
    )
    OUTPUT.write_text("".join(parts))


def main():
    tables = [(label, lowpass(label)) for label in LOWPASS_HALVES]
    tables.append(("B382", b382()))
    for label, rate, length, middle, gain0, stops, band, limits40, options in NOTCHES:
        tables.append((label, design_notch(label, rate, length, middle, gain0, stops, band, limits40, **options)))
    for baseline in BASELINES:
        tables.append((baseline[0], design_baseline(*baseline)))
    write(tables)
    print(f"wrote {OUTPUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
