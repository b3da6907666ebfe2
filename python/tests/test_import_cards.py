"""Cards of one's own from Python: import_cards reads an export as the
command does, store_cards stores them in a field folder, and read_cards
gives each card back with the pump card stored beside it; a card read back
gives the same pump card as the card as it was stored, for decoded and for
imported cards."""
import pathlib
import sqlite3

import numpy as np
import pytest

import tervolin

SCHEMA = pathlib.Path(__file__).resolve().parents[2] / "share/tervolin/schema/sqlite.sql"
IN, LBF = 0.0254, 4.4482216152605
ROD = dict(rods=[(1000, 0.022)], pump_depth=1000, plunger=0.056, spm=6, fluid_density=900,
           intake_pressure=1e6)
WELL = dict(gjs=1, Dp=0.056, Dn=0.062, Lp=1000, Pwh=5e5, Smd=900, Yymd=900, Bo=1.1, Vw=0,
            Hd=113.3, H=1000, Z=0.9, Gcd1=1000, Gzj1=0.022, n=6, sl=3)


@pytest.fixture
def folder(tmp_path):
    """A field of one well W1 at the address 1:5, with its parameters."""
    db = sqlite3.connect(tmp_path / "tervolin.db")
    db.executescript(SCHEMA.read_text())
    db.execute("INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, "
               "Rp, Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES "
               "('W1', '2026-01-01', '1', 56, 62, 1000, 0.5, 0, 900, 0.8, 900, 1.1, 30, 0, 20, 20, "
               "10, 113.3, 1000, 0.9, 1000, 0, 0, 22, 0, 0, 6, 3)")
    db.commit()
    db.close()
    (tmp_path / "Setting.ini").write_text("[DbConnection]\npDb=Provider=SQLite;Data Source="
                                          "tervolin.db\npDba=Provider=SQLite;Data Source="
                                          "tervolin.db\n")
    (tmp_path / "GT.cfg").write_bytes("1\r\nW1;1;T;5;使能\r\n".encode("gbk"))
    return tmp_path


def export(tmp_path, conditions, backwards=()):
    """A controller-like export of simulated cards in inches and pounds-force."""
    lines = ["Well Name|Card Time|SPM|Surface Positions|Surface Loads"]
    sims = []
    for i, condition in enumerate(conditions):
        sim = tervolin.simulate(**ROD, stroke=3.0, condition=condition, load_noise=200, seed=i)
        sims.append(sim)
        p, l = sim.position / IN, sim.load / LBF
        if i in backwards:
            p, l = p[::-1], l[::-1]
        lines.append("W1|2026-12-01 %02d:00|6|%s|%s" % (
            i, ",".join("%.2f" % x for x in p), ",".join("%.0f" % x for x in l)))
    path = tmp_path / "export.csv"
    path.write_text("\n".join(lines) + "\n")
    return path, sims


def nrms(a, b):
    return np.sqrt(np.mean((a.load - b.load) ** 2)) / (a.load.max() - a.load.min())


def test_import_store_and_read_back(folder):
    path, sims = export(folder, ["full", "fluid_pound", "gas_interference"], backwards=(1,))
    with pytest.raises(ValueError, match="give position_unit= m|cm|mm|in|ft"):
        tervolin.import_cards(path, load_unit="lbf")
    with pytest.warns(UserWarning, match="are the positions in inches"):
        assert tervolin.import_cards(path, position_unit="m", load_unit="kN") == []
    cards = tervolin.import_cards(path, position_unit="in", load_unit="lbf")
    assert [(c.well, c.time_text) for c in cards] == [("W1", "2026-12-01 %02d:00:00" % i)
                                                  for i in range(3)]
    # Measured positions kept to a millimetre, loads to a hundredth of a kN.
    first = cards[0]
    np.testing.assert_allclose(first.position * first.stroke, sims[0].position - sims[0].position.min(),
                               atol=0.0015)
    np.testing.assert_allclose(first.load * 10, sims[0].load, atol=10)

    counts = tervolin.store_cards(folder, cards)
    assert counts == dict(cards=3, analysed=3, stored=3, already_stored=0, refused=0, failed=0)
    assert tervolin.store_cards(folder, cards)["already_stored"] == 3  # nothing twice

    back = tervolin.read_cards(folder, pump_cards=True)
    assert len(back) == 3
    for (card, stored), imported in zip(back, cards):
        assert stored is not None
        again = tervolin.pump_card_of(card, WELL)
        assert again.condition == stored.condition
        assert nrms(stored, again) < 0.01
        fresh = tervolin.pump_card_of(imported, WELL)
        assert fresh.condition == stored.condition
        assert nrms(fresh, again) < 0.01
    # The card written backwards comes back as the card it is.
    assert back[1][1].condition == tervolin.pump_card(sims[1].time, sims[1].position,
                                                       sims[1].load, **ROD).condition


def test_decoded_card_read_back_gives_its_pump_card(tmp_path):
    """A decoded card as table Figure holds it (positions truncated to a
    millimetre) gives the pump card of the decoded card: the harmonic
    timing no longer breaks at the turning points."""
    db = sqlite3.connect(tmp_path / "cards.db")
    db.executescript(SCHEMA.read_text())
    decoded = []
    for i, condition in enumerate(["full", "fluid_pound", "gas_interference", "hitting_down"]):
        sim = tervolin.simulate(**ROD, stroke=3.0, condition=condition, load_noise=200, seed=i)
        codes = np.clip(np.round(sim.load / 10 / 16), 0, 4095).astype(int)
        card = tervolin.decode([0x4000 | c for c in codes])
        card.stroke, card.spm = 3.0, 6.0
        decoded.append(card)
        mm = np.trunc(card.position.astype(np.float64) * 1000 * 3.0).astype(int)
        text = "".join(f"{int(v) & 0xFFFF:04X}" for v in list(card.load) + list(mm))
        db.execute("INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, "
                   "chongci, llcl, cl, p) VALUES ('W1', ?, 0, 0, 1, 0, ?, 3, 6, 0, 0, ?)",
                   ("2026-12-01 %02d:00:00" % i, len(card), text))
    db.commit()
    db.close()
    (tmp_path / "Setting.ini").write_text("[DbConnection]\npDb=Provider=SQLite;Data Source="
                                          "cards.db\n")
    for card, stored in zip(decoded, tervolin.read_cards(tmp_path)):
        before, after = tervolin.pump_card_of(card, WELL), tervolin.pump_card_of(stored, WELL)
        assert after.condition == before.condition
        assert after.gross_stroke_m == pytest.approx(before.gross_stroke_m, rel=0.01)
        assert nrms(before, after) < 0.01
