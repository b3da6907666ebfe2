-- Tables of the Tervolin library, SQLite.
-- Create the database file with: sqlite3 tervolin.db < sqlite.sql
-- and name it in Setting.ini:
--   [DbConnection]
--   pDb=Provider=SQLite;Data Source=tervolin.db
--   pDba=Provider=SQLite;Data Source=tervolin.db
-- The library opens an existing file only; it creates no table.

-- Pages of 16 KB suit rows of 2-8 KB (a card's points); this takes effect
-- only on a new, empty file.
PRAGMA page_size = 16384;

-- Well parameters, one row per well (read).
CREATE TABLE IF NOT EXISTS JingCS (
  JingM TEXT NOT NULL,  -- well name
  RQ    TEXT,
  gjs   TEXT,           -- number of rod sections (leading integer)
  Dp    REAL,           -- plunger diameter, mm
  Dn    REAL,           -- tubing inner diameter, mm
  Lp    REAL,           -- pump depth, m
  Pwh   REAL,           -- wellhead pressure, MPa
  Tjkwd REAL,
  Smd   REAL,           -- water density, kg/m3
  Tyqmd REAL,           -- gas density, kg/m3
  Yymd  REAL,           -- oil density, kg/m3
  Bo    REAL,           -- oil volume factor
  Rp    REAL,           -- producing gas-oil ratio
  Vw    REAL,           -- water per unit of oil volume
  Rs    REAL,           -- dissolved gas-oil ratio
  U1    REAL,           -- liquid viscosity, millionths
  Ug    REAL,           -- gas viscosity, millionths
  Hd    REAL,           -- m
  H     REAL,           -- m
  Z     REAL,           -- gas deviation factor
  Gcd1  REAL,           -- rod section lengths, m
  Gcd2  REAL,
  Gcd3  REAL,
  Gzj1  REAL,           -- rod section diameters, mm
  Gzj2  REAL,
  Gzj3  REAL,
  n     REAL,           -- stroke rate
  sl    REAL            -- stroke length, m
);
CREATE INDEX IF NOT EXISTS JingCS_JingM ON JingCS (JingM);

-- Raw packets: the 514 bytes as 1028 hexadecimal digits.
CREATE TABLE IF NOT EXISTS dly (
  ID       TEXT NOT NULL,  -- well name
  str      TEXT,           -- packet text
  timedata TEXT NOT NULL,  -- "20yy-m-d h:m:s"
  UNIQUE (ID, timedata)
);

-- Analysed cards.
CREATE TABLE IF NOT EXISTS Figure (
  ID         TEXT NOT NULL,  -- well name
  RQ         TEXT NOT NULL,  -- "20yy-mm-dd hh:mm:ss"
  MaxF       REAL,
  MinF       REAL,
  MaxW       REAL,
  MinW       REAL,
  PointCount INTEGER,
  chongcheng REAL,
  chongci    REAL,
  llcl       REAL,
  cl         REAL,
  p          TEXT,           -- card text: loads, then positions
  UNIQUE (ID, RQ)
);
-- A well's cards by time use the unique index; the field's newest card
-- and the cards of the last day (the web viewer's wells page) use this.
CREATE INDEX IF NOT EXISTS Figure_RQ ON Figure (RQ);

-- Card curves (may live in a database of their own, pDba).
CREATE TABLE IF NOT EXISTS GTCureData (
  井号       TEXT NOT NULL,
  测试时间   TEXT NOT NULL,
  冲程       REAL,
  冲次       REAL,
  示功图数据 TEXT,
  UNIQUE (井号, 测试时间)
);

-- Pump (downhole) cards computed from the surface cards, one per card.
-- Points: n loads then n positions, each four upper-case hex digits (a
-- 16-bit word, high byte first): loads in hundredths of a kN, signed;
-- positions in mm above the plunger's lowest point. Condition names:
-- full, fluid_pound, gas_interference, gas_lock, travelling_valve_leak,
-- standing_valve_leak, hitting_down, hitting_up, rod_part, unknown.
CREATE TABLE IF NOT EXISTS PumpCard (
  ID           TEXT NOT NULL,  -- well name
  RQ           TEXT NOT NULL,  -- test time "20yy-mm-dd hh:mm:ss", as in Figure
  GrossStroke  REAL,  -- plunger stroke, m
  NetStroke    REAL,  -- effective plunger stroke, m
  Fillage      REAL,  -- net / gross, 0..1
  FluidLoad    REAL,  -- fluid load on the plunger, kN
  Displacement REAL,  -- pump displacement from the net stroke, m3/d
  Condition    TEXT,  -- the pump's condition, by its stable name
  Confidence   REAL,  -- of the condition, 0..1
  PointCount   INTEGER,
  p            TEXT,  -- pump card points (see above)
  UNIQUE (ID, RQ)
);
-- The viewer reads pump cards by time across wells.
CREATE INDEX IF NOT EXISTS PumpCard_RQ ON PumpCard (RQ);
-- A well's pump figures by time without its points (the rows are large):
-- the viewer's statuses and card lists read this index alone.
CREATE INDEX IF NOT EXISTS PumpCard_Figures
  ON PumpCard (ID, RQ, Condition, Confidence, Fillage, Displacement, FluidLoad, NetStroke);

-- A card's loading figures beside its pump card, one row per card, written
-- in the same transaction as the pump card. NULL: not computed for the
-- card (no rod string given, no intake from the well's figures, no unit).
CREATE TABLE IF NOT EXISTS CardLoading (
  ID                   TEXT NOT NULL,  -- well name
  RQ                   TEXT NOT NULL,  -- test time, as in PumpCard
  GoodmanLoading       REAL,  -- the highest rod loading (modified Goodman), 1: at the limit
  GoodmanTaper         INTEGER,  -- its taper, 1 at the top
  BottomMinLoad        REAL,  -- the lowest load at the pump end of the rods, kN
  CompressionLength    REAL,  -- length of the string in compression above the pump, m
  PolishedRodPower     REAL,  -- kW
  PumpPower            REAL,  -- kW
  IntakePressure       REAL,  -- MPa
  FluidLevel           REAL,  -- above the pump, m
  DepthToFluid         REAL,  -- from the surface, m
  PeakTorque           REAL,  -- peak net gearbox torque, kN m
  GearboxLoading       REAL,  -- peak torque / the gearbox rating
  CounterbalanceChange REAL,  -- to level the peaks: kN m on cranks, kN for air
  Assumed              TEXT,  -- what was assumed ("grades, casing pressure"); empty: nothing
  UNIQUE (ID, RQ)
);
