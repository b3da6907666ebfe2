"""Benchmark of the Python module's pump cards (not a test: it asserts
nothing). Prints the time of one pump_card on a 200-point card from Python
against the same call in C++ (the overhead of the binding), and pump_cards
on 10,000 cards on every core against one thread.

Usage: PYTHONPATH=<build>/python python3 pump_bench.py <build>/python/bench/tervolin_py_pump_call_time
"""
import os
import subprocess
import sys
import time

import tervolin

WELL = dict(rods=[(600.0, 0.025), (400.0, 0.022)], pump_depth=1000.0, plunger=0.044, spm=6.0,
            fluid_density=900.0, intake_pressure=1e6)


def best_per_call(fn, calls, runs=5):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        for _ in range(calls):
            fn()
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def main():
    card = tervolin.simulate(**WELL, stroke=3.0, points=200)
    t, x, f = card.time, card.position, card.load
    py_ns = best_per_call(lambda: tervolin.pump_card(t, x, f, **WELL), 20000) * 1e9
    cpp_ns = float(subprocess.run([sys.argv[1], "20000"], check=True, capture_output=True,
                                  text=True).stdout)
    print(f"pump_card, 200 points: Python {py_ns / 1000:.2f} us, C++ {cpp_ns / 1000:.2f} us, "
          f"overhead {(py_ns - cpp_ns) / 1000:.2f} us per call")

    cards = [(c.time, c.position, c.load) for c in
             (tervolin.simulate(**WELL, stroke=3.0, load_noise=100.0, seed=s) for s in range(100))]
    batch = cards * 100  # 10,000 cards
    timings = {}
    for threads in (1, 0):
        start = time.perf_counter()
        tervolin.pump_cards(batch, **WELL, threads=threads)
        timings[threads] = time.perf_counter() - start
    cores = os.cpu_count()
    print(f"pump_cards, 10,000 cards: 1 thread {timings[1]:.3f} s, {cores} threads "
          f"{timings[0]:.3f} s, speed-up {timings[1] / timings[0]:.1f}x "
          f"(load average {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
