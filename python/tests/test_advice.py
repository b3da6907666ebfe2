"""advise and events in Python give what the command gives on the same
stored cards: the digest's advice for the wells that need action, and the
events `tervolin watch` delivers, under the same ids."""
import csv
import json
import os
import pathlib
import subprocess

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
    command(folder, "simulate", "--wells", "8", "--days", "2", "--cards-per-day", "12",
            "--seed", "7", "-o", str(folder / "days.cap"))
    command(folder, "ingest", "--quiet", str(folder / "days.cap"))
    return folder


def wells(folder):
    with open(WELLS, newline="") as f:
        return {row["JingM"]: row for row in csv.DictReader(f)}


def test_advice_and_events_are_the_commands(field):
    digest = field / "digest.md"
    command(field, "digest", "-o", str(digest))
    text = digest.read_text()
    newest = max(c.time_text for c in tervolin.read_cards(field))
    watched = [json.loads(line) for line in
               command(field, "watch", "--once", "--since", "30d", "--now", newest,
                       "--state", str(field / "w.state")).splitlines()]
    records = {name: row for name, row in wells(field).items()}
    acting = 0
    events = []
    for name in sorted({c.well for c in tervolin.read_cards(field)}):
        cards = tervolin.read_cards(field, well=name, pump_cards=True)
        # What the advice reads of the record, in SI (the file holds mm).
        r = records[name]
        well = {"gjs": float(r["gjs"]), "Dp": float(r["Dp"]) / 1000, "n": float(r["n"]),
                **{f"Gcd{i}": float(r[f"Gcd{i}"]) for i in (1, 2, 3)},
                **{f"Gzj{i}": float(r[f"Gzj{i}"]) / 1000 for i in (1, 2, 3)}}
        advice = tervolin.advise(cards, well, now=newest)
        first = advice.advice[0]
        record = first.to_dict()
        assert record["kind"] == first.kind and record["action"] == first.action
        assert all(f["basis"] in ("measured", "assumed", "setting") for f in record["figures"])
        if advice.urgency in ("this_week", "today", "now"):
            acting += 1
            assert f"### {name}: " in text
            assert first.action in text, (name, first.action)
        events += [e.to_dict() for e in tervolin.events(cards, now=newest, since="2000-01-01")]
    # The wells of the record without cards need their link looked at.
    silent = set(records) - {c.well for c in tervolin.read_cards(field)}
    assert acting + len(silent) == text.count("\n### ")
    assert sorted(e["id"] for e in events) == sorted(e["id"] for e in watched)
    by_id = {e["id"]: e for e in watched}
    for e in events:
        assert e == by_id[e["id"]]


def test_bad_cards_are_refused_in_a_line():
    with pytest.raises(ValueError, match=r"cards\[0\] is not a Card"):
        tervolin.advise([42])
    with pytest.raises(ValueError, match="now"):
        tervolin.advise([], now=3.5)
    advice = tervolin.advise([])
    assert [a.kind for a in advice.advice] == ["no_data"]
