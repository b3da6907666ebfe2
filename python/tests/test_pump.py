"""pump_card, pump_cards and simulate: a forward-model card comes back with
its pump's fillage and condition; many cards at once equal one by one; any
numeric input; bad input raises ValueError with the library's message."""
import numpy as np
import pytest

import tervolin

WELL = dict(rods=[(600.0, 0.025), (400.0, 0.022)], pump_depth=1000.0, plunger=0.044, spm=6.0,
            fluid_density=900.0)


def simulated(**model):
    return tervolin.simulate(**WELL, stroke=3.0, intake_pressure=1e6, **model)


def pump_card_of(card, **extra):
    return tervolin.pump_card(card.time, card.position, card.load, **WELL, intake_pressure=1e6,
                              **extra)


@pytest.mark.parametrize("model, condition, fillage", [
    ({}, "full", 1.0),
    ({"condition": "fluid_pound", "fill": 0.6}, "fluid_pound", 0.6),
])
def test_forward_model_card_gives_back_its_pump(model, condition, fillage):
    card = simulated(**model)
    assert len(card.time) == len(card.position) == len(card.load) == 200
    pc = pump_card_of(card)
    assert pc.condition == condition
    assert pc.runner_up != condition and 0 <= pc.runner_up_confidence < pc.confidence
    assert {"name", "value", "unit", "threshold"} <= set(pc.evidence[0])
    assert pc.fillage == pytest.approx(fillage, abs=0.08)
    assert 0 < pc.confidence <= 1
    assert len(pc.position) == len(pc.load) == 200
    assert pc.gross_stroke_m == pytest.approx(np.ptp(pc.position))
    assert pc.net_stroke_m == pytest.approx(pc.fillage * pc.gross_stroke_m)
    assert pc.fluid_load_n > 0 and pc.displacement_m3_per_day > 0
    assert pc.features.expected_fluid_load_n == pytest.approx(card.expected_fluid_load_n,
                                                              rel=0.05)
    assert set(pc.features.to_dict()) >= {"fluid_load_ratio", "drop_travel"}


def test_pump_cards_equal_one_by_one():
    cards = [simulated(condition=c, load_noise=200.0, seed=s)
             for s, c in enumerate(["full", "fluid_pound", "gas_interference", "hitting_down"])]
    triples = [(c.time, c.position, c.load) for c in cards]
    together = tervolin.pump_cards(triples * 5, **WELL, intake_pressure=1e6, threads=4)
    assert len(together) == 20
    for i, got in enumerate(together):
        alone = pump_card_of(cards[i % 4])
        np.testing.assert_array_equal(got.load, alone.load)
        np.testing.assert_array_equal(got.position, alone.position)
        assert (got.fillage, got.condition, got.confidence) == \
            (alone.fillage, alone.condition, alone.confidence)


def test_any_numeric_input_gives_the_same_card():
    card = simulated()
    base = pump_card_of(card)
    wide = np.zeros((3, 200))
    wide[1] = card.load
    forms = [
        (list(card.time), list(card.position), list(card.load)),
        (card.time, card.position, wide[1]),  # a row of a 2-D array
        (card.time, card.position, np.repeat(card.load, 2)[::2]),  # a strided view
    ]
    for time, position, load in forms:
        got = tervolin.pump_card(time, position, load, **WELL, intake_pressure=1e6)
        np.testing.assert_array_equal(got.load, base.load)
    as_int = np.round(card.load).astype(np.int32)
    np.testing.assert_array_equal(
        tervolin.pump_card(card.time, card.position, as_int, **WELL, intake_pressure=1e6).load,
        tervolin.pump_card(card.time, card.position, as_int.astype(float), **WELL,
                           intake_pressure=1e6).load)


def test_the_two_methods_agree_roughly():
    card = simulated(condition="fluid_pound", fill=0.6)
    gibbs = pump_card_of(card)
    fd = pump_card_of(card, method="finite_difference")
    assert not np.array_equal(fd.load, gibbs.load)  # the method reached the library
    assert fd.condition == gibbs.condition
    assert fd.fillage == pytest.approx(gibbs.fillage, abs=0.1)


CARD = simulated()


@pytest.mark.parametrize("change, message", [
    ({"load": CARD.load[:-1]}, "load"),
    ({"load": np.where(np.arange(200) == 5, np.nan, CARD.load)}, "load"),
    ({"time": CARD.time[::-1]}, "time"),
    ({"load": CARD.load[:3], "time": CARD.time[:3], "position": CARD.position[:3]}, "point"),
    ({"spm": 0.0}, "rate|spm|strokes"),
    ({"rods": []}, "rod"),
    ({"rods": [(100.0, 0.022)]}, "reach|rod"),
    ({"rods": [(600.0, 0.025, 1.0)]}, r"\(length, diameter\) pairs"),
    ({"rods": "rods"}, r"\(length, diameter\) pairs"),
    ({"plunger": -0.044}, "plunger"),
    ({"method": "guess"}, "method must be"),
    ({"load": ["a"] * 200}, "real numbers"),
    ({"load": np.zeros((200, 2))}, "one-dimensional"),
])
def test_bad_input_raises_value_error(change, message):
    args = dict(WELL, time=CARD.time, position=CARD.position, load=CARD.load)
    args.update(change)
    with pytest.raises(ValueError, match=message):
        tervolin.pump_card(**args)


@pytest.mark.parametrize("call, message", [
    (lambda: tervolin.pump_cards([(CARD.time, CARD.position)], **WELL),
     r"cards\[0\] must be a \(time, position, load\) triple"),
    (lambda: tervolin.pump_cards([(CARD.time, CARD.position, CARD.load),
                                  (CARD.time, CARD.position, CARD.load[:9])], **WELL),
     r"cards\[1\]"),
    (lambda: tervolin.pump_cards([], **WELL, threads=-1), "threads"),
    (lambda: simulated(condition="broken"), "unknown pump condition \"broken\""),
    (lambda: tervolin.simulate(**WELL, stroke=0.0), "stroke"),
])
def test_bad_batches_and_models_raise(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_pump_card_of_a_card_and_its_well():
    sim = tervolin.simulate(**WELL, stroke=3.0)
    # The library's units: positions as fractions of the stroke, loads in hundredths of a kN.
    card = tervolin.Card(sim.position / 3.0, sim.load / 10, stroke=3.0, spm=6.0)
    well = tervolin.Well(gjs=2, Gcd1=600, Gcd2=400, Gzj1=0.025, Gzj2=0.022, Lp=1000, Dp=0.044,
                         Yymd=900, Smd=900)
    got = tervolin.pump_card_of(card, well, timing="equal_steps")
    direct = tervolin.pump_card(sim.time, card.position.astype(float) * 3.0,
                                card.load.astype(float) * 10, **WELL)
    assert got.condition == direct.condition == "full"
    assert got.fillage == pytest.approx(direct.fillage, abs=0.02)
    with pytest.raises(ValueError, match="timing must be"):
        tervolin.pump_card_of(card, well, timing="later")
    with pytest.raises(ValueError):
        tervolin.pump_card_of(card, tervolin.Well())  # no rods, no pump



def test_pump_card_reads_big_endian_arrays_as_their_values():
    sim = simulated()
    native = pump_card_of(sim)
    swapped = tervolin.pump_card(*(np.asarray(a, dtype=">f8") for a in
                                   (sim.time, sim.position, sim.load)),
                                 **WELL, intake_pressure=1e6)
    assert (swapped.condition, swapped.fillage) == (native.condition, native.fillage)


def test_assumed_flags_and_the_calibrated_damping_come_back():
    # The model's damping is 0.25; the call says 0.1 and the card's energy
    # balance finds the model's, unless the pump is a guess.
    card = tervolin.simulate(**WELL, stroke=3.0, intake_pressure=1e6, damping=0.25)
    known = pump_card_of(card)
    assert known.damping_calibrated and known.damping == pytest.approx(0.25, abs=0.05)
    assert not known.rods_assumed and not known.pump_assumed
    guessed = pump_card_of(card, rods_assumed=True, pump_assumed=True)
    assert guessed.rods_assumed and guessed.pump_assumed
    assert not guessed.damping_calibrated and guessed.damping == 0.1
    fixed = pump_card_of(card, calibrate_damping=False)
    assert not fixed.damping_calibrated and fixed.damping == 0.1
