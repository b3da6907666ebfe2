"""Type hints of the tervolin module (the extension tervolin._tervolin)."""
import datetime
import os
from typing import Any, Literal, Mapping, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

# One-dimensional real numbers: an array of any integer or floating dtype
# (strided views too), a list or a tuple.
Numbers = Union[npt.ArrayLike, Sequence[float]]
TimeBound = Union[str, datetime.datetime, datetime.date, None]

__version__: str  # the loaded libtervolin.so's version, e.g. "0.1.0"
CONDITIONS: tuple[str, ...]  # the pump conditions' stable names, "full" first, "unknown" last

class DatabaseError(RuntimeError):
    """The database could not be reached, refused a read or holds a row that cannot be read."""

class Card:
    """A dynamometer card in time order, with stroke, rate and stored analysis:
    position_m and load_kN in m and kN; raw_position and raw_load (also
    position and load) as the library holds them, a fraction of the stroke
    and hundredths of a kN, which is what the constructor takes."""

    def __init__(self, position: Numbers, load: Numbers, stroke: float = 0.0,
                 spm: float = 0.0) -> None: ...
    @property
    def position_m(self) -> npt.NDArray[np.float64]: ...  # m above the lowest point
    @property
    def load_kN(self) -> npt.NDArray[np.float64]: ...  # kN
    @property
    def raw_position(self) -> npt.NDArray[np.float32]: ...  # a fraction of the stroke
    @property
    def raw_load(self) -> npt.NDArray[np.float32]: ...  # hundredths of a kN
    @property
    def position(self) -> npt.NDArray[np.float32]: ...  # as raw_position
    @property
    def load(self) -> npt.NDArray[np.float32]: ...  # as raw_load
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
    def time(self) -> datetime.datetime | None: ...  # local field time, no zone
    @property
    def time_text(self) -> str: ...  # as stored, "yyyy-mm-dd hh:mm:ss"
    def to_dict(self) -> dict[str, object]: ...  # the command's JSON names and units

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
    def check(self) -> None: ...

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
@overload
def read_cards(connection_or_folder: Union[str, "os.PathLike[str]"], well: str | None = None,
               start: TimeBound = None, end: TimeBound = None, *,
               pump_cards: Literal[False] = False) -> list[Card]: ...
@overload
def read_cards(connection_or_folder: Union[str, "os.PathLike[str]"], well: str | None = None,
               start: TimeBound = None, end: TimeBound = None, *,
               pump_cards: Literal[True]) -> list[tuple[Card, "PumpCard | None"]]: ...
def import_cards(path: Union[str, "os.PathLike[str]"], *, position_unit: str | None = None,
                 load_unit: str | None = None, shape: str = "auto",
                 columns: Mapping[str, str] | None = None, well: str | None = None,
                 time: str | None = None, spm: float = 0.0) -> list[Card]: ...
def store_cards(folder: Union[str, "os.PathLike[str]"], cards: list[Card]) -> dict[str, int]: ...

class PumpCardFeatures:
    """The measurements the diagnosis decides from (travels as shares of the gross stroke, N)."""

    upstroke_load_n: float
    downstroke_load_n: float
    expected_fluid_load_n: float
    fluid_load_ratio: float
    drop_travel: float
    drop_onset: float
    pickup_travel: float
    early_release: float
    early_pickup: float
    bottom_spike: float
    top_spike: float
    area_ratio: float
    mean_load_ratio: float
    def to_dict(self) -> dict[str, float]: ...

class PumpCard:
    """The pump (downhole) card and what is read from it, SI units."""

    @property
    def position(self) -> npt.NDArray[np.float64]: ...  # m above the plunger's lowest point
    @property
    def load(self) -> npt.NDArray[np.float64]: ...  # N
    gross_stroke_m: float
    net_stroke_m: float
    fillage: float
    fluid_load_n: float  # N
    @property
    def fluid_load_kN(self) -> float: ...
    displacement_m3_per_day: float
    condition: str  # one of CONDITIONS
    confidence: float
    features: PumpCardFeatures
    harmonics_used: int
    reversed: bool
    def to_dict(self) -> dict[str, object]: ...  # the command's JSON names and units

class SimulatedCard:
    @property
    def time(self) -> npt.NDArray[np.float64]: ...  # s
    @property
    def position(self) -> npt.NDArray[np.float64]: ...  # m
    @property
    def load(self) -> npt.NDArray[np.float64]: ...  # N
    @property
    def pump_position(self) -> npt.NDArray[np.float64]: ...
    @property
    def pump_load(self) -> npt.NDArray[np.float64]: ...
    expected_fluid_load_n: float

Rods = Sequence[tuple[float, float]]  # (length m, diameter m), from the surface down

def pump_card(time: Numbers | None, position: Numbers, load: Numbers, *, rods: Rods, pump_depth: float,
              plunger: float, spm: float, fluid_density: float, damping: float = 0.1,
              harmonics: int = 15, method: str = "gibbs", wellhead_pressure: float = 0.0,
              intake_pressure: float = 0.0, modulus: float = 2.1e11,
              rod_density: float = 7850.0) -> PumpCard: ...
def pump_card_of(card: Card, well: Union[Well, Mapping[str, float]], *, timing: str = "auto",
                 damping: float = 0.1, harmonics: int = 15, method: str = "gibbs") -> PumpCard: ...
def pump_cards(cards: Sequence[tuple[Numbers | None, Numbers, Numbers]], *, rods: Rods,
               pump_depth: float, plunger: float, spm: Union[float, Numbers],
               fluid_density: float,
               damping: float = 0.1, harmonics: int = 15, method: str = "gibbs",
               wellhead_pressure: float = 0.0, intake_pressure: float = 0.0,
               modulus: float = 2.1e11, rod_density: float = 7850.0,
               threads: int = 0) -> list[PumpCard]: ...
def simulate(*, rods: Rods, pump_depth: float, plunger: float, spm: float, fluid_density: float,
             stroke: float, condition: str | None = None, wellhead_pressure: float = 0.0,
             intake_pressure: float = 0.0, damping: float = 0.1, fill: float | None = None,
             gas: bool | None = None, travelling_valve_leak: float | None = None,
             standing_valve_leak: float | None = None, tag_bottom: float | None = None,
             tag_top: float | None = None, parted_depth: float | None = None, points: int = 200,
             load_noise: float = 0.0, position_noise: float = 0.0, seed: int = 1,
             surface_position: Numbers | None = None, modulus: float = 2.1e11,
             rod_density: float = 7850.0) -> SimulatedCard: ...

class Loading:
    rods_assumed: bool
    rods_note: str
    highest_goodman_loading: float
    bottom_min_load_n: float
    bottom_in_compression: bool
    compression_length_m: float
    polished_rod_power_w: float
    pump_power_w: float
    lift_efficiency: float
    intake_known: bool
    intake_note: str
    intake_pressure_pa: float
    discharge_pressure_pa: float
    fluid_level_above_pump_m: float
    depth_to_fluid_m: float
    torque_known: bool
    torque_note: str
    @property
    def crank_angle_rad(self) -> npt.NDArray[np.float64]: ...
    @property
    def net_torque_nm(self) -> npt.NDArray[np.float64]: ...
    peak_torque_nm: float
    gearbox_loading: float
    counterbalance_advice: str
    def to_dict(self) -> dict[str, Any]: ...

def loading(time: Numbers | None, position: Numbers, load: Numbers, *, rods: Rods,
            pump_depth: float, plunger: float, spm: float, fluid_density: float,
            wellhead_pressure: float = 0.0, damping: float = 0.1, harmonics: int = 15,
            rods_assumed: bool = False, pump_assumed: bool = False,
            rod_grades: Sequence[str] | None = None, tensile_strength: Numbers | None = None,
            service_factor: float = 1.0, tubing_pressure: float | None = None,
            casing_pressure: float | None = None,
            unit: Union[str, Mapping[str, Any], None] = None) -> Loading: ...
def unit_designations() -> list[str]: ...

class Advice:
    @property
    def kind(self) -> str: ...  # "pumping_off", "tagging", ..., "nothing_to_do"
    @property
    def urgency(self) -> str: ...  # "now", "today", "this_week", "watch", "none"
    action: str
    reason: str
    measures: list[str]
    @property
    def figures(self) -> list[dict[str, object]]: ...  # name, value, unit, basis
    def to_dict(self) -> dict[str, object]: ...

class WellAdvice:
    advice: list[Advice]  # most urgent first, never empty
    @property
    def urgency(self) -> str: ...
    @property
    def status(self) -> str: ...
    @property
    def no_data(self) -> bool: ...
    fillage: float
    fillage_trend_per_day: float
    def to_dict(self) -> dict[str, object]: ...

class Event:
    id: str  # "<well>/<card time>/<kind>", stable
    well: str
    kind: str
    text: str
    @property
    def time(self) -> str: ...
    @property
    def card(self) -> str: ...
    def to_dict(self) -> dict[str, object]: ...  # the record `tervolin watch` gives

AdviceCards = Sequence[Union[Card, tuple[Card, PumpCard | None]]]

def advise(cards: AdviceCards, well: Union[Well, Mapping[str, float], None] = None, *,
           now: Union[str, datetime.datetime, None] = None, target_fillage: float = 0.85,
           window_h: float = 24.0, silence_h: float = 3.0, min_confidence: float = 0.5,
           controller_run_min: float = 120.0, spacing_margin: float = 0.05) -> WellAdvice: ...
def events(cards: AdviceCards, well: str | None = None, *,
           now: Union[str, datetime.datetime, None] = None,
           since: Union[str, datetime.datetime, None] = None, window_h: float = 24.0,
           silence_h: float = 3.0, min_confidence: float = 0.5,
           confirm_cards: int = 2) -> list[Event]: ...
