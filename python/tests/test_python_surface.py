"""The module as a Python user meets it: short messages that name the
misspelt keyword, messages in the keywords' names, pickling, to_dict in
the command's vocabulary, datetimes, the conditions, the version and
pump_cards with a rate per card and cards without times."""
import datetime
import os
import pickle

import numpy as np
import pytest

import tervolin

from test_read_cards import folder  # noqa: F401 (the fixture)

WELL = dict(rods=[(600.0, 0.025), (400.0, 0.022)], pump_depth=1000.0, plunger=0.044, spm=6.0,
            fluid_density=900.0)
SIM = tervolin.simulate(**WELL, stroke=3.0, intake_pressure=1e6, condition="fluid_pound",
                        load_noise=200.0)
CARD = tervolin.Card(SIM.position / 3.0, SIM.load / 10, stroke=3.0, spm=6.0)


def without(d, key):
    return {k: v for k, v in d.items() if k != key}


@pytest.mark.parametrize("call, message", [
    (lambda: tervolin.pump_card(SIM.time, SIM.position, SIM.load, pump_dept=1000,
                                **without(WELL, "pump_depth")),
     r"^pump_card\(\) got an unexpected keyword argument 'pump_dept'; "
     r"did you mean 'pump_depth'\?$"),
    (lambda: tervolin.pump_cards([(SIM.time, SIM.position, SIM.load)], **WELL, thread=2),
     r"^pump_cards\(\) .* 'thread'; did you mean 'threads'\?$"),
    (lambda: tervolin.simulate(**WELL, stroke=3.0, conditon="full"), r"'conditon'; did you mean"),
    (lambda: tervolin.Card(SIM.position, SIM.load, stroek=3.0),
     r"^Card\(\) got an unexpected keyword argument 'stroek'; did you mean 'stroke'\?$"),
    (lambda: tervolin.read_cards(".", wel="W1"), r"'wel'; did you mean 'well'\?"),
    (lambda: tervolin.pump_card(SIM.time, SIM.position, SIM.load, **without(WELL, "spm")),
     r"^pump_card\(\) missing required argument 'spm'$"),
    (lambda: tervolin.pump_card(SIM.time, SIM.position, SIM.load, **dict(WELL, spm="6")),
     r"^pump_card\(\): spm must be a number, not str$"),
    (lambda: tervolin.Card(SIM.position, SIM.load, stroke=None),
     r"^Card\(\): stroke must be a number, not NoneType$"),
])
def test_a_refused_call_names_what_is_wrong_in_a_line(call, message):
    with pytest.raises(TypeError, match=message) as raised:
        call()
    text = str(raised.value)
    assert len(text) < 120 and "array" not in text and "\n" not in text
    assert raised.value.__context__ is None  # no chained dump of the arrays


@pytest.mark.parametrize("change, message", [
    ({"time": SIM.time[::-1]}, r"^time\[1\] is before"),
    ({"rods": [(600.0, -0.025), (400.0, 0.022)]}, r"^rods\[0\] diameter is not above 0"),
    ({"fluid_density": 0.0}, r"^fluid_density is not above 0"),
    ({"intake_pressure": -1.0}, r"^intake_pressure is negative"),
    ({"pump_depth": 2000.0}, r"^rods: the string .* does not reach the pump"),
])
def test_library_messages_speak_of_the_keywords(change, message):
    args = dict(WELL, time=SIM.time, position=SIM.position, load=SIM.load)
    args.update(change)
    with pytest.raises(ValueError, match=message) as raised:
        tervolin.pump_card(**args)
    assert not any(n in str(raised.value) for n in ("time_s", "_kg_m3", "_pa", "_m ", "load_n"))


def test_pump_cards_take_a_rate_per_card_and_cards_without_times():
    rates = [9.09, 9.16, 9.23]
    cards = [(None, SIM.position, SIM.load)] * 3
    together = tervolin.pump_cards(cards, **dict(WELL, spm=rates), intake_pressure=1e6)
    for rate, got in zip(rates, together):
        steps = np.arange(200) * (60 / rate) / 200
        alone = tervolin.pump_card(steps, SIM.position, SIM.load, **dict(WELL, spm=rate),
                                   intake_pressure=1e6)
        np.testing.assert_array_equal(got.load, alone.load)
        assert got.displacement_m3_per_day == alone.displacement_m3_per_day
    assert len({c.displacement_m3_per_day for c in together}) == 3
    with pytest.raises(ValueError, match="spm holds 2 rates for 3 cards"):
        tervolin.pump_cards(cards, **dict(WELL, spm=rates[:2]))
    with pytest.raises(ValueError, match=r"cards\[1\]: load"):
        tervolin.pump_cards([cards[0], (None, SIM.position, ["x"] * 200)], **WELL)


def test_pump_card_and_card_pickle_whole():
    pc = tervolin.pump_card(SIM.time, SIM.position, SIM.load, **WELL, intake_pressure=1e6)
    back = pickle.loads(pickle.dumps(pc))
    np.testing.assert_array_equal(back.load, pc.load)
    np.testing.assert_array_equal(back.position, pc.position)
    for name in ("gross_stroke_m", "net_stroke_m", "fillage", "fluid_load_n",
                 "displacement_m3_per_day", "condition", "confidence", "harmonics_used",
                 "reversed", "runner_up", "runner_up_confidence", "also_present", "evidence",
                 "damping", "damping_calibrated", "rods_assumed", "pump_assumed"):
        assert getattr(back, name) == getattr(pc, name), name
    assert back.features.to_dict() == pc.features.to_dict()
    assert (back.rod_check, back.doubts, back.incomplete_fill) == \
        (pc.rod_check, pc.doubts, pc.incomplete_fill)
    card = pickle.loads(pickle.dumps(CARD))
    np.testing.assert_array_equal(card.load, CARD.load)
    np.testing.assert_array_equal(card.position, CARD.position)
    assert (card.stroke, card.spm, card.max_load, card.min_position) == \
        (CARD.stroke, CARD.spm, CARD.max_load, CARD.min_position)


def test_to_dict_speaks_the_commands_vocabulary():
    pc = tervolin.pump_card(SIM.time, SIM.position, SIM.load, **WELL, intake_pressure=1e6)
    d = pc.to_dict()
    assert set(d) == {"gross_stroke_m", "net_stroke_m", "fillage", "fluid_load_kN",
                      "displacement_m3_per_day", "condition", "confidence", "runner_up",
                      "runner_up_confidence", "also_present", "evidence", "reversed",
                      "rods_assumed", "pump_assumed", "damping", "damping_calibrated",
                      "incomplete_fill", "rod_check", "doubts", "mended_points", "pump_card"}
    # The well checked against its card, as the command's JSON has it.
    assert set(d["rod_check"]) >= {"fitted", "assumed_weight_kN", "weight_kN", "card_weight_kN"}
    assert d["rod_check"]["weight_kN"] == pytest.approx(pc.rod_check["weight_n"] / 1000, abs=5e-4)
    assert [x["name"] for x in d["doubts"]] == [x["name"] for x in pc.doubts]
    assert d["fluid_load_kN"] == pytest.approx(pc.fluid_load_n / 1000, abs=5e-4)
    assert d["fluid_load_kN"] == pytest.approx(pc.fluid_load_kN, abs=5e-4)
    assert d["pump_card"][7] == {"position_m": pytest.approx(pc.position[7], abs=5e-5),
                                 "load_kN": pytest.approx(pc.load[7] / 1000, abs=5e-4)}
    c = CARD.to_dict()
    assert c["stroke_m"] == 3.0 and c["rate_spm"] == 6.0 and c["time"] is None
    assert c["points"][50] == {"position_m": pytest.approx(SIM.position[50], abs=1e-4),
                               "load_kN": pytest.approx(SIM.load[50] / 1000, abs=1e-3)}
    one = tervolin.Card([0.0, 1.0], [173.0, 0.0], stroke=1.73, spm=9.09)
    assert (one.to_dict()["stroke_m"], one.to_dict()["rate_spm"]) == (1.73, 9.09)  # no float32 tail


def test_stored_card_times_are_datetimes(folder):  # noqa: F811
    cards = tervolin.read_cards(folder, well="W1")
    assert [c.time for c in cards] == [datetime.datetime(2006, 3, 9, 8, 5),
                                       datetime.datetime(2006, 3, 10, 8, 5)]
    assert cards[0].to_dict()["time"] == "2006-03-09 08:05:00" == cards[0].time_text
    assert pickle.loads(pickle.dumps(cards[0])).time == cards[0].time


def test_conditions_and_version():
    assert tervolin.CONDITIONS[0] == "full" and "fluid_pound" in tervolin.CONDITIONS
    for name in tervolin.CONDITIONS[:-1]:
        if name == "full":
            continue
        tervolin.simulate(**WELL, stroke=3.0, intake_pressure=1e6, condition=name)
    expected = os.environ.get("TERVOLIN_VERSION")
    if expected:
        assert tervolin.__version__ == expected
    assert tervolin.__version__.count(".") == 2
