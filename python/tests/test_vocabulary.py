"""The same cards through the tervolin command's JSON and through the
module: the same names, units and rounding for the same figure. Runs the
command CTest names in TERVOLIN_APP_BIN on a field it makes."""
import csv
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import tervolin

WELLS = pathlib.Path(__file__).resolve().parents[2] / "examples/field/wells.csv"


def command(folder, *args):
    tool = os.environ.get("TERVOLIN_APP_BIN")
    if not tool:
        pytest.skip("TERVOLIN_APP_BIN names no tervolin command (CTest sets it)")
    run = subprocess.run([tool, "-C", str(folder), *args], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return run.stdout


@pytest.fixture(scope="module")
def field(tmp_path_factory):
    folder = tmp_path_factory.mktemp("field")
    command(folder, "init")
    command(folder, "wells", "import", str(WELLS))
    command(folder, "simulate", "--wells", "3", "--days", "1", "--cards-per-day", "4",
            "-o", str(folder / "day.cap"))
    command(folder, "ingest", "--quiet", str(folder / "day.cap"))
    return folder


def test_stored_cards_read_the_same_in_the_export_and_in_python(field):
    exported = json.loads(command(field, "export", "--format", "json", "--points"))["cards"]
    cards = tervolin.read_cards(field)
    assert len(cards) == len(exported) == 12
    for card, row in zip(cards, exported):
        mine = card.to_dict()
        assert set(mine) <= set(row)
        for key, value in mine.items():
            assert row[key] == value, key
        assert row["fillage"] is not None and row["condition"] in tervolin.CONDITIONS


def test_a_cards_points_in_si_are_the_exports(field):
    # position_m and load_kN are the command's position_m and load_kN (to
    # its rounding); the raw arrays are the library's share of the stroke
    # and hundredths of a kN.
    exported = json.loads(command(field, "export", "--format", "json", "--points"))["cards"]
    for card, row in zip(tervolin.read_cards(field), exported):
        points = row["points"]
        np.testing.assert_allclose(card.position_m, [p["position_m"] for p in points], atol=6e-5)
        np.testing.assert_allclose(card.load_kN, [p["load_kN"] for p in points], atol=6e-4)
        np.testing.assert_allclose(card.position_m, card.raw_position * card.stroke, rtol=1e-6)
        np.testing.assert_allclose(card.load_kN * 100, card.raw_load, rtol=1e-6)
        # A card's travel is its stroke.
        assert card.position_m.max() - card.position_m.min() == pytest.approx(card.stroke, rel=0.01)


def test_a_pump_card_reads_the_same_from_the_command_and_from_python(field):
    points = json.loads(command(field, "export", "--format", "json", "--points", "--well",
                                "K-101"))["cards"][0]["points"]
    with open(field / "card.csv", "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["position_m", "load_kN"])
        out.writerows((p["position_m"], p["load_kN"]) for p in points)
    rods = dict(rods=[(1000.0, 0.022)], pump_depth=1000.0, plunger=0.044, spm=6.0,
                fluid_density=1000.0)
    text = command(field, "pump-card", str(field / "card.csv"), "--rods", "1000:0.022",
                   "--pump-depth", "1000", "--plunger", "0.044", "--spm", "6", "--format",
                   "json")
    from_command = json.loads(text)
    from_command.pop("loading")  # compared below
    position = np.array([p["position_m"] for p in points])
    load = np.array([p["load_kN"] for p in points]) * 1000
    from_python = tervolin.pump_card(None, position, load, **rods).to_dict()
    # The same input text, the same computation, the same rounding.
    assert from_command == from_python


def test_a_cards_loading_reads_the_same_from_the_command_and_from_python(field):
    points = json.loads(command(field, "export", "--format", "json", "--points", "--well",
                                "K-101"))["cards"][0]["points"]
    with open(field / "card.csv", "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["position_m", "load_kN"])
        out.writerows((p["position_m"], p["load_kN"]) for p in points)
    text = command(field, "pump-card", str(field / "card.csv"), "--rods", "1000:0.022",
                   "--pump-depth", "1000", "--plunger", "0.044", "--spm", "6", "--rod-grades",
                   "C", "--tubing-pressure", "0.8", "--casing-pressure", "0.3", "--unit",
                   "C-80D-133-48", "--counterbalance-moment", "20", "--format", "json")
    from_command = json.loads(text)["loading"]
    position = np.array([p["position_m"] for p in points])
    load = np.array([p["load_kN"] for p in points]) * 1000
    from_python = tervolin.loading(
        None, position, load, rods=[(1000.0, 0.022)], pump_depth=1000.0, plunger=0.044,
        spm=6.0, fluid_density=1000.0, rod_grades=["C"], tubing_pressure=0.8e6,
        casing_pressure=0.3e6,
        unit={"designation": "C-80D-133-48", "counterbalance_moment": 20000.0}).to_dict()
    assert from_command == from_python
    assert from_python["torque"]["known"] and from_python["intake"]["known"]
