"""Type hints of the tervolin module (the extension tervolin._tervolin)."""
import datetime
import os
from typing import Any, Mapping, Sequence, Union

import numpy as np
import numpy.typing as npt

# One-dimensional real numbers: an array of any integer or floating dtype
# (strided views too), a list or a tuple.
Numbers = Union[npt.ArrayLike, Sequence[float]]
TimeBound = Union[str, datetime.datetime, datetime.date, None]

class DatabaseError(RuntimeError):
    """The database could not be reached, refused a read or holds a row that cannot be read."""

class Card:
    """A dynamometer card: position as a fraction of the stroke and load in
    hundredths of a kN, in time order, with stroke, rate and stored analysis."""

    def __init__(self, position: Numbers, load: Numbers, stroke: float = 0.0,
                 spm: float = 0.0) -> None: ...
    @property
    def position(self) -> npt.NDArray[np.float32]: ...
    @property
    def load(self) -> npt.NDArray[np.float32]: ...
    def __len__(self) -> int: ...
    @property
    def max_position(self) -> float: ...
    @property
    def min_position(self) -> float: ...
    @property
    def max_load(self) -> float: ...
    @property
    def min_load(self) -> float: ...
    stroke: float  # m
    spm: float  # strokes per minute
    @property
    def theoretical(self) -> float: ...
    @property
    def production(self) -> float: ...
    @property
    def efficiency(self) -> float: ...
    @property
    def well(self) -> str: ...
    @property
    def time(self) -> str: ...

class Well:
    """The 26 parameters of a well (JingParam), SI units."""

    gjs: int
    Dp: float
    Dn: float
    Lp: float
    Pwh: float
    Tjkwd: float
    Smd: float
    Tyqmd: float
    Yymd: float
    Bo: float
    Rp: float
    Vw: float
    Rs: float
    U1: float
    Ug: float
    Hd: float
    H: float
    Z: float
    Gcd1: float
    Gcd2: float
    Gcd3: float
    Gzj1: float
    Gzj2: float
    Gzj3: float
    n: float
    sl: float
    def __init__(self, fields: Mapping[str, float] = ..., **kwargs: float) -> None: ...
    def to_dict(self) -> dict[str, float]: ...

class Analysis:
    @property
    def theoretical_m3_per_day(self) -> float: ...
    @property
    def production_m3_per_day(self) -> float: ...
    @property
    def efficiency(self) -> float: ...
    @property
    def refused(self) -> bool: ...
    @property
    def refusal(self) -> str: ...

def decode(words: Numbers) -> Card: ...
def analyse(card: Card, well: Union[Well, Mapping[str, float]]) -> Analysis: ...
def read_cards(connection_or_folder: Union[str, "os.PathLike[str]"], well: str | None = None,
               start: TimeBound = None, end: TimeBound = None) -> list[Card]: ...
