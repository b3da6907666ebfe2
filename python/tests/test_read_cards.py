"""read_cards over a SQLite database made from the shipped schema: by
folder and by connection text, with well and time bounds that reach the
database as values, never as statement text."""
import datetime
import pathlib
import sqlite3

import numpy as np
import pytest

import tervolin

SCHEMA = pathlib.Path(__file__).resolve().parents[2] / "share/tervolin/schema/sqlite.sql"


def card_text(loads, positions_mm):
    """Table Figure's p: every load, then every position, 16 bits high byte first."""
    return "".join(f"{int(v) & 0xFFFF:04X}" for v in list(loads) + list(positions_mm))


ROWS = [  # well, time, loads, positions (mm), stroke, llcl, cl
    ("W1", "2006-03-09 08:05:00", [256, 43968], [0, 3000], 3.0, 20.0, 10.0),
    ("W1", "2006-03-10 08:05:00", [512, 1024, 2048], [0, 999, 2000], 2.0, 0.0, 5.0),
    ("O'Brien", "2006-03-09 09:00:00", [100, 200], [0, 1500], 1.5, 8.0, 6.0),
    ("井一", "2006-03-11 00:00:00", [300, 400], [0, 10], 1.0, 4.0, 1.0),
]


@pytest.fixture
def folder(tmp_path):
    db = sqlite3.connect(tmp_path / "cards.db")
    db.executescript(SCHEMA.read_text())
    for well, time, loads, mm, stroke, llcl, cl in ROWS:
        db.execute("INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, "
                   "chongci, llcl, cl, p) VALUES (?, ?, ?, ?, 1, 0, ?, ?, 6, ?, ?, ?)",
                   (well, time, max(loads), min(loads), len(loads), stroke, llcl, cl,
                    card_text(loads, mm)))
    db.commit()
    db.close()
    (tmp_path / "Setting.ini").write_text(
        "[DbConnection]\npDb=Provider=SQLite;Data Source=cards.db\n")
    return tmp_path


def test_all_cards_come_back_with_their_figures(folder):
    cards = tervolin.read_cards(folder)
    assert [(c.well, c.time_text) for c in cards] == sorted((r[0], r[1]) for r in ROWS)
    first = next(c for c in cards if c.time_text == "2006-03-09 08:05:00")
    assert first.load.tolist() == [256, 43968]
    np.testing.assert_allclose(first.position, [0, 1], rtol=1e-6)
    assert (first.stroke, first.spm, first.theoretical, first.production) == (3, 6, 20, 10)
    assert first.efficiency == 0.5
    second = next(c for c in cards if c.time_text == "2006-03-10 08:05:00")
    assert second.efficiency == 0  # llcl 0
    np.testing.assert_allclose(second.position, [0, 0.4995, 1], rtol=1e-6)


@pytest.mark.parametrize("filters, expected", [
    ({"well": "W1"}, ["2006-03-09 08:05:00", "2006-03-10 08:05:00"]),
    ({"well": "O'Brien"}, ["2006-03-09 09:00:00"]),
    ({"well": "井一"}, ["2006-03-11 00:00:00"]),
    ({"well": "W1' OR '1'='1"}, []),
    ({"well": "W1\" OR 1=1 --"}, []),
    ({"start": "2006-03-10"}, ["2006-03-10 08:05:00", "2006-03-11 00:00:00"]),
    ({"end": "2006-03-09"}, ["2006-03-09 08:05:00", "2006-03-09 09:00:00"]),
    ({"start": "2006-03-09 08:30:00", "end": datetime.date(2006, 3, 10)},
     ["2006-03-09 09:00:00", "2006-03-10 08:05:00"]),
    ({"well": "W1", "start": datetime.datetime(2006, 3, 9, 8, 5)}, ["2006-03-09 08:05:00",
                                                                    "2006-03-10 08:05:00"]),
])
def test_filters_select_by_value(folder, filters, expected):
    assert sorted(c.time_text for c in tervolin.read_cards(folder, **filters)) == expected


def test_a_connection_text_reads_the_same(folder):
    text = f"Provider=SQLite;Data Source={folder / 'cards.db'}"
    assert [c.time_text for c in tervolin.read_cards(text, well="W1")] == \
        [c.time_text for c in tervolin.read_cards(str(folder), well="W1")]


@pytest.mark.parametrize("filters, error, message", [
    ({"start": "2006-3-9"}, ValueError, "start \"2006-3-9\" is not a time"),
    ({"end": "2006-03-09 25:00:00"}, ValueError, "end .* is not a time"),
    ({"start": "2006-03-09' OR '1'='1"}, ValueError, "is not a time"),
    ({"start": 20060309}, ValueError, "start must be a text, a datetime or a date"),
    ({"well": ""}, ValueError, "well name \"\" is empty"),
    ({"well": 7}, ValueError, "well must be a text"),
])
def test_bad_filters_raise(folder, filters, error, message):
    with pytest.raises(error, match=message):
        tervolin.read_cards(folder, **filters)


def test_unreadable_places_raise(tmp_path, folder):
    empty = tmp_path / "empty"
    empty.mkdir()
    with pytest.raises(FileNotFoundError, match="no Setting.ini"):
        tervolin.read_cards(empty)
    with pytest.raises(FileNotFoundError, match="no folder"):
        tervolin.read_cards(tmp_path / "absent")
    with pytest.raises(ValueError, match="does not parse"):
        tervolin.read_cards("Provider=Nothing")
    with pytest.raises(tervolin.DatabaseError, match="cannot connect"):
        tervolin.read_cards(f"Provider=SQLite;Data Source={tmp_path / 'absent.db'}")
    db = sqlite3.connect(folder / "cards.db")
    db.execute("UPDATE Figure SET p = 'ABC' WHERE ID = 'W1'")
    db.commit()
    db.close()
    with pytest.raises(tervolin.DatabaseError, match="row 2 of table Figure"):
        tervolin.read_cards(folder)
