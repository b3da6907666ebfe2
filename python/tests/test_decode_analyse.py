"""decode and analyse against the C++ side, bit for bit, and what they take
as input."""
import numpy as np
import pytest

import tervolin
from conftest import bits


def test_decode_and_analysis_match_the_library_bit_for_bit(reference):
    for ref in reference:
        card = tervolin.decode(ref["words"])
        name = ref["name"]
        assert len(card) == ref["count"], name
        np.testing.assert_array_equal(bits(card.position), bits(ref["W"]), err_msg=name)
        np.testing.assert_array_equal(bits(card.load), bits(ref["F"]), err_msg=name)
        ranges = [card.max_position, card.min_position, card.max_load, card.min_load]
        np.testing.assert_array_equal(bits(ranges), bits(ref["ranges"]), err_msg=name)

        card.stroke = ref["stroke"]
        card.spm = ref["spm"]
        result = tervolin.analyse(card, tervolin.Well(ref["well"]))
        got = [result.theoretical_m3_per_day, result.production_m3_per_day, result.efficiency]
        np.testing.assert_array_equal(bits(got), bits([ref["llcl"], ref["cl"], ref["bx"]]),
                                      err_msg=name)
        assert result.refused == ref["refused"], name
        assert result.refusal == ("功图参数有误，请重新获得" if ref["refused"] else ""), name
    assert any(r["refused"] for r in reference) and not all(r["refused"] for r in reference)


def test_decode_worked_example():
    card = tervolin.decode([0x4ABC, 0x1234, 0x2100])
    assert card.load.tolist() == [43968, 11072, 6144]
    assert card.load.dtype == np.float32 and card.position.dtype == np.float32
    assert card.position[1] == np.float32(0.74999982) and card.position[2] == np.float32(0.25000125)
    assert (card.max_load, card.min_load, card.max_position, card.min_position) == (43968, 6144, 1, 0)
    assert card.stroke == 0 and card.theoretical == 0 and card.well == ""
    with pytest.raises(ValueError):
        card.load[0] = 1  # a view of the card, read-only


WORDS = [0x4ABC, 0x1234, 0x2100, 0x4010, 0x8010]


@pytest.mark.parametrize("words", [
    pytest.param(WORDS, id="list"),
    pytest.param(np.array(WORDS, dtype=np.uint16), id="uint16"),
    pytest.param(np.array(WORDS, dtype=np.int64), id="int64"),
    pytest.param(np.array(WORDS, dtype=np.float64), id="float64"),
    pytest.param(np.array([w for w in WORDS for _ in (0, 1)], dtype=np.int32)[::2],
                 id="strided view"),
    pytest.param(tuple(WORDS), id="tuple"),
])
def test_decode_takes_any_numeric_sequence(words):
    expected = tervolin.decode(WORDS)
    card = tervolin.decode(words)
    np.testing.assert_array_equal(bits(card.position), bits(expected.position))
    np.testing.assert_array_equal(bits(card.load), bits(expected.load))


def test_analyse_takes_a_dict_and_card_from_arrays(example_well):
    n = 200
    phase = 2 * np.pi * np.arange(n) / n
    position = (1 - np.cos(phase)) / 2
    load = 2500 + 3000 * np.clip(np.where(np.arange(n) <= n // 2, position / 0.12,
                                          1 - (1 - position) / 0.12), 0, 1)
    card = tervolin.Card(position, load, stroke=3, spm=6)
    as_float32 = tervolin.Card(position.astype(np.float32), load.astype(np.float32), 3, 6)
    a = tervolin.analyse(card, example_well)
    b = tervolin.analyse(as_float32, example_well.to_dict())
    assert not a.refused and 0 < a.production_m3_per_day <= a.theoretical_m3_per_day
    assert bits(a.production_m3_per_day) == bits(b.production_m3_per_day)
    assert a.efficiency == pytest.approx(a.production_m3_per_day / a.theoretical_m3_per_day)
    assert card.max_load == np.float32(load.max()) and len(card) == n


def test_card_stroke_and_rate_win_over_the_wells(example_well):
    card = tervolin.decode(np.full(100, 0x4100))
    well = example_well.to_dict()
    from_well = tervolin.analyse(card, well)
    card.stroke, card.spm = 3, 6
    well.update(n=1, sl=1)
    from_card = tervolin.analyse(card, well)
    assert from_well.theoretical_m3_per_day == from_card.theoretical_m3_per_day > 0


@pytest.mark.parametrize("call, message", [
    (lambda: tervolin.decode([0, 65536]), r"words\[1\] is not a 16-bit word"),
    (lambda: tervolin.decode([-1]), r"words\[0\] is not a 16-bit word"),
    (lambda: tervolin.decode([1.5]), r"words\[0\] is not a 16-bit word"),
    (lambda: tervolin.decode(np.zeros(1025, dtype=np.uint16)), "at most 1024 words"),
    (lambda: tervolin.decode(np.zeros((2, 2))), "one-dimensional"),
    (lambda: tervolin.decode(["a", "b"]), "real numbers"),
    (lambda: tervolin.decode([True, False]), "real numbers"),
    (lambda: tervolin.decode([1j]), "real numbers"),
    (lambda: tervolin.decode(None), "real numbers"),
    (lambda: tervolin.Card([0, 1], [1]), "differ in length"),
    (lambda: tervolin.Card([0, np.nan], [1, 2]), r"position\[1\] is not finite"),
    (lambda: tervolin.Card(np.zeros(1025), np.zeros(1025)), "at most 1024 points"),
    (lambda: tervolin.Card([0], [1], stroke=-1), "stroke must be finite and not negative"),
    (lambda: setattr(tervolin.decode([1]), "spm", float("inf")), "spm must be finite"),
    (lambda: tervolin.Well(depth=3), "unknown well field 'depth'"),
    (lambda: tervolin.Well(gjs=1.5), "gjs must be a whole number"),
    (lambda: tervolin.Well({"Dp": "wide"}), "Dp must be a number"),
    (lambda: tervolin.analyse(tervolin.decode([1]), 3), "a well must be"),
    (lambda: tervolin.Card([0, 1e39], [1, 2]), r"position\[1\] lies beyond the range of a 32-bit"),
    (lambda: tervolin.Card([0], [-1e300]), r"load\[0\] lies beyond"),
    (lambda: tervolin.Card([0], [1], spm=1e39), "spm must be finite and not negative"),
    (lambda: tervolin.Well(Lp=0), r"Lp \(pump depth\) is 0: the analysis needs it"),
    (lambda: tervolin.Well(Lp=0.5), "pump depth.* is not plausible"),
    (lambda: tervolin.Well(Dp=56), "is it in mm"),
    (lambda: tervolin.Well(Pwh=0.5), "is it in MPa"),
    (lambda: tervolin.Well(Yymd=0.86), "is it in g/cm3"),
    (lambda: tervolin.Well(Dp=float("nan")), "Dp .* is not a finite number"),
    (lambda: tervolin.Well(Dp=float("inf")), "not a finite number"),
    (lambda: tervolin.Well(Dp=1e39), "beyond the range of a 32-bit float"),
    (lambda: tervolin.Well(Gcd1=-3), "negative"),
    (lambda: tervolin.Well(n=655.35), "stroke rate"),
    (lambda: tervolin.Well(gjs=4), "number of rod sections"),
    (lambda: setattr(tervolin.Well(), "Lp", 0), "pump depth"),
    (lambda: setattr(tervolin.Well(), "Dp", float("inf")), "not a finite number"),
])
def test_bad_input_raises_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_well_fields_round_trip(example_well):
    d = example_well.to_dict()
    assert len(d) == 26 and d["gjs"] == 1 and d["Dp"] == np.float32(0.056)
    assert tervolin.Well(**d) == tervolin.Well(d) == example_well
    example_well.Lp = 1200
    assert example_well.Lp == 1200 and example_well != tervolin.Well(d)


@pytest.mark.parametrize("change, message", [
    (dict(), None),
    (dict(Lp=None), r"Lp \(pump depth\) is 0"),  # left out
    (dict(Gcd1=500), "the rod string is 500 m long"),
    (dict(gjs=2), "rod section 2 has no length"),
    (dict(Smd=0), "Smd is 0"),
])
def test_a_whole_well_is_checked_on_request(example_well, change, message):
    fields = {k: v for k, v in dict(example_well.to_dict(), **change).items() if v is not None}
    well = tervolin.Well(fields)
    if message is None:
        well.check()
    else:
        with pytest.raises(ValueError, match=message):
            well.check()


def test_an_impossible_well_is_refused_by_the_analysis_with_its_cause(example_well):
    card = tervolin.decode(np.full(100, 0x4100))
    card.stroke, card.spm = 3, 6
    shallow = example_well.to_dict()
    del shallow["Lp"]  # left out: 0
    n = 200
    phase = 2 * np.pi * np.arange(n) / n
    position = (1 - np.cos(phase)) / 2
    load = 2500 + 3000 * np.clip(np.where(np.arange(n) <= n // 2, position / 0.12,
                                          1 - (1 - position) / 0.12), 0, 1)
    a = tervolin.analyse(tervolin.Card(position, load, stroke=3, spm=6), shallow)
    assert a.refused and a.production_m3_per_day == 0
    assert "Lp (pump depth) is 0" in a.refusal
    card.stroke = card.spm = 0
    no_motion = dict(example_well.to_dict(), n=0, sl=0)
    assert "no stroke length" in tervolin.analyse(card, no_motion).refusal


POSITION = [0, 1, 2, 3, 1]  # whole numbers: exact in every dtype below
LOAD = [2500, 3000, 5500, 4000, 2600]
WORDS_3 = [0x4ABC, 0x1234, 0x2100]


@pytest.mark.parametrize("dtype", [">f8", "<f8", ">f4", "<f4", ">i8", "<i4", ">u2"])
def test_arrays_of_either_byte_order_read_as_their_values(dtype):
    card = tervolin.Card(np.array(POSITION, dtype=dtype), np.array(LOAD, dtype=dtype))
    assert card.position.tolist() == POSITION and card.load.tolist() == LOAD
    assert (card.max_position, card.max_load, card.min_load) == (3, 5500, 2500)
    interleaved = np.array([v for v in LOAD for _ in (0, 1)], dtype=dtype)
    assert tervolin.Card(POSITION, interleaved[::2]).load.tolist() == LOAD
    np.testing.assert_array_equal(tervolin.decode(np.array(WORDS_3, dtype=dtype)).load,
                                  tervolin.decode(WORDS_3).load)
