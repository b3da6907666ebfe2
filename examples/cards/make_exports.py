#!/usr/bin/env python3
"""Writes the sample card exports of this folder from simulated cards of the
sample field's wells (../field/wells.csv), one file per export shape:

  controller_week.csv  one card per row (pipe-delimited, positions and loads
                       as lists), well K-104 over the week after
                       the tour's simulated one, inches and
                       pounds-force with no units in the header, as a
                       controller writes them
  points.csv           one point per row, keyed by well and time, three
                       wells, millimetres and kilograms-force named in the
                       header (position_mm, load_kgf)
  card.csv             one card, with each point's time: time_s,
                       position_m, load_kN (also what `tervolin pump-card`
                       reads)

The motion is a pumping unit's, not a pure harmonic, sampled at equal time
steps as controllers sample. Run from the build tree:

  PYTHONPATH=build/python /usr/bin/python3 examples/cards/make_exports.py
"""
import csv
import math
import os

import tervolin

HERE = os.path.dirname(os.path.abspath(__file__))
IN, LBF, KGF = 0.0254, 4.4482216152605, 9.80665


def wells():
    with open(os.path.join(HERE, "..", "field", "wells.csv"), newline="") as f:
        return {row["JingM"]: row for row in csv.DictReader(f)}


def simulate(w, condition, seed, points=140):
    """A card of well row w: positions in m, loads in N, at equal steps."""
    f = {k: float(v) for k, v in w.items() if k not in ("JingM", "RQ")}
    rods = [(f["Gcd%d" % i], f["Gzj%d" % i] / 1000) for i in range(1, int(f["gjs"]) + 1)]
    density = (f["Yymd"] + f["Smd"] * f["Vw"]) / (1 + f["Vw"])
    submergence = max(0.0, f["Hd"] - (f["H"] - f["Lp"]))
    stroke = f["sl"]
    # A crank and beam: quicker up than down, not a pure cosine.
    motion = [stroke * (1 - math.cos(t + 0.18 * math.sin(t))) / 2
              for t in (2 * math.pi * k / points for k in range(points))]
    sim = tervolin.simulate(rods=rods, pump_depth=f["Lp"], plunger=f["Dp"] / 1000, spm=f["n"],
                            fluid_density=density, stroke=stroke, condition=condition,
                            wellhead_pressure=f["Pwh"] * 1e6,
                            intake_pressure=submergence * density * 9.80665,
                            surface_position=motion, points=points, load_noise=150,
                            seed=seed)
    return f["n"], list(sim.time), list(sim.position), list(sim.load)


def main():
    field = wells()
    with open(os.path.join(HERE, "controller_week.csv"), "w", newline="") as out:
        out.write("Well Name|Card Time|Card Type|SPM|Stroke Length|Surface Positions|"
                  "Surface Loads\n")
        for day in range(7):
            for hour in (2, 8, 14, 20):
                condition = "fluid_pound" if day >= 3 else "full"
                spm, _, p, l = simulate(field["K-104"], condition, 100 * day + hour)
                out.write("K-104|2026-12-%02dT%02d:00:00.0000000Z|Current|%g|%.1f|%s|%s\n" % (
                    8 + day, hour, spm, max(p) / IN, ",".join("%.1f" % (x / IN) for x in p),
                    ",".join("%.0f" % (x / LBF) for x in l)))
    with open(os.path.join(HERE, "points.csv"), "w", newline="") as out:
        out.write("well,time,point,position_mm,load_kgf\n")
        for i, (name, condition) in enumerate([("K-101", "full"), ("K-103", "gas_interference"),
                                               ("K-107", "travelling_valve_leak")]):
            for hour in (6, 18):
                _, _, p, l = simulate(field[name], condition, 1000 + 10 * i + hour)
                for k, (x, y) in enumerate(zip(p, l)):
                    out.write("%s,2026-12-07 %02d:30,%d,%.0f,%.0f\n" % (name, hour, k, x * 1000,
                                                                      y / KGF))
    with open(os.path.join(HERE, "card.csv"), "w", newline="") as out:
        out.write("time_s,position_m,load_kN\n")
        _, t, p, l = simulate(field["K-104"], "fluid_pound", 7)
        for x, y, z in zip(t, p, l):
            out.write("%.3f,%.4f,%.2f\n" % (x, y, z / 1000))


if __name__ == "__main__":
    main()
