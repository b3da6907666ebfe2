"""Benchmark of the Python module's pump cards (not a test: it asserts
nothing). Prints the time of one pump_card on a 200-point card from Python
against ComputePumpCard on the same input timed in C++ in the same process
(the difference is the binding's overhead), and pump_cards on 10,000 cards
on every core against one thread. Each figure is the best of many runs, so
that other work on the machine falls out; the load average is printed.

Usage (from the build folder):
  PYTHONPATH=python:python/bench python3 ../../python/bench/pump_bench.py
"""
import os
import time
import timeit

import cpp_pump_timer
import tervolin

WELL = dict(rods=[(600.0, 0.025), (400.0, 0.022)], pump_depth=1000.0, plunger=0.044, spm=6.0,
            fluid_density=900.0, intake_pressure=1e6)


def overhead(calls=200, runs=100, rounds=5):
    card = tervolin.simulate(**WELL, stroke=3.0, points=200)
    t, x, f = card.time, card.position, card.load
    py = cpp = float("inf")
    for _ in range(rounds):  # alternating, so both see the same machine
        py = min(py, min(timeit.repeat(lambda: tervolin.pump_card(t, x, f, **WELL),
                                       number=calls, repeat=runs)) / calls * 1e9)
        cpp = min(cpp, cpp_pump_timer.best_ns_per_call(
            list(t), list(x), list(f), WELL["rods"], WELL["pump_depth"], WELL["plunger"],
            WELL["spm"], WELL["fluid_density"], WELL["intake_pressure"], calls, runs))
    print(f"pump_card, 200 points: Python {py / 1000:.2f} us, C++ {cpp / 1000:.2f} us, "
          f"overhead {(py - cpp) / 1000:.2f} us per call")


def speed_up():
    cards = [(c.time, c.position, c.load) for c in
             (tervolin.simulate(**WELL, stroke=3.0, load_noise=100.0, seed=s) for s in range(100))]
    batch = cards * 100  # 10,000 cards
    timings = {1: float("inf"), 0: float("inf")}
    for _ in range(3):  # the best of three, alternating
        for threads in (1, 0):
            start = time.perf_counter()
            tervolin.pump_cards(batch, **WELL, threads=threads)
            timings[threads] = min(timings[threads], time.perf_counter() - start)
    print(f"pump_cards, 10,000 cards: 1 thread {timings[1]:.3f} s, {os.cpu_count()} threads "
          f"{timings[0]:.3f} s, speed-up {timings[1] / timings[0]:.1f}x "
          f"(load average {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    overhead()
    speed_up()
