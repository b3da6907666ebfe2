"""Shared fixtures: the C++ side's reference figures (printed by the
tervolin_py_reference tool that CTest names in TERVOLIN_PY_REFERENCE) and
small made wells."""
import os
import subprocess

import numpy as np
import pytest

import tervolin

WELL_FIELDS = ["Dp", "Dn", "Lp", "Pwh", "Tjkwd", "Smd", "Tyqmd", "Yymd", "Bo", "Rp", "Vw",
               "Rs", "U1", "Ug", "Hd", "H", "Z", "Gcd1", "Gcd2", "Gcd3", "Gzj1", "Gzj2",
               "Gzj3", "n", "sl"]


def floats(hex_words):
    """float32 values of their bit patterns."""
    return np.array([int(h, 16) for h in hex_words], dtype=np.uint32).view(np.float32)


def bits(values):
    """The bit patterns of float32 values."""
    return np.asarray(values, dtype=np.float32).view(np.uint32)


def parse_reference(text):
    cards, card = [], None
    for line in text.splitlines():
        key, *rest = line.split()
        if key == "card":
            card = {"name": rest[0]}
            cards.append(card)
        elif key == "words":
            card["words"] = [int(w, 16) for w in rest]
        elif key == "well":
            well = {"gjs": int(rest[0])}
            well.update(zip(WELL_FIELDS, (float(v) for v in floats(rest[1:]))))
            card["well"] = well
        elif key == "decoded":
            card["ranges"] = floats(rest[:4])
            card["count"] = int(rest[4])
        elif key in ("W", "F"):
            card[key] = floats(rest)
        elif key == "analysis":
            stroke, spm, llcl, cl, bx = floats(rest[:5])
            card.update(stroke=stroke, spm=spm, llcl=llcl, cl=cl, bx=bx, refused=rest[5] == "1")
    return cards


@pytest.fixture(scope="session")
def reference():
    tool = os.environ.get("TERVOLIN_PY_REFERENCE")
    if not tool:
        pytest.skip("TERVOLIN_PY_REFERENCE names no reference tool (CTest sets it)")
    out = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
    cards = parse_reference(out)
    assert cards, "the reference tool printed no card"
    return cards


@pytest.fixture
def example_well():
    """One 22 mm rod section to a 1000 m pump, 56 mm plunger, 62 mm tubing."""
    return tervolin.Well(gjs=1, Dp=0.056, Dn=0.062, Lp=1000, Pwh=500000, Smd=1000, Tyqmd=0.8,
                         Yymd=860, Bo=1.1, Rp=30, Vw=0.5, Rs=20, U1=0.00005, Ug=0.00001,
                         Hd=300, H=1000, Z=0.9, Gcd1=1000, Gzj1=0.022, n=6, sl=3)
