-- Tables of the Tervolin library, PostgreSQL (names unquoted, so they fold
-- to lower case and host statements find them in any case).
-- Load with: psql -d <database> -f postgresql.sql
-- and name the server in Setting.ini:
--   [DbConnection]
--   pDb=Provider=PostgreSQL;Data Source=<host>;Port=5432;Initial Catalog=<database>;User ID=<user>
-- Leave the password out of Setting.ini: libpq takes it from ~/.pgpass
-- (or the file PGPASSFILE names) or from PGPASSWORD.
-- The library creates no table.

-- Well parameters, one row per well (read).
CREATE TABLE IF NOT EXISTS JingCS (
  JingM text NOT NULL,  -- well name
  RQ    text,
  gjs   text,           -- number of rod sections (leading integer)
  Dp    double precision,  -- plunger diameter, mm
  Dn    double precision,  -- tubing inner diameter, mm
  Lp    double precision,  -- pump depth, m
  Pwh   double precision,  -- wellhead pressure, MPa
  Tjkwd double precision,
  Smd   double precision,  -- water density, kg/m3
  Tyqmd double precision,  -- gas density, kg/m3
  Yymd  double precision,  -- oil density, kg/m3
  Bo    double precision,  -- oil volume factor
  Rp    double precision,  -- producing gas-oil ratio
  Vw    double precision,  -- water per unit of oil volume
  Rs    double precision,  -- dissolved gas-oil ratio
  U1    double precision,  -- liquid viscosity, millionths
  Ug    double precision,  -- gas viscosity, millionths
  Hd    double precision,  -- m
  H     double precision,  -- m
  Z     double precision,  -- gas deviation factor
  Gcd1  double precision,  -- rod section lengths, m
  Gcd2  double precision,
  Gcd3  double precision,
  Gzj1  double precision,  -- rod section diameters, mm
  Gzj2  double precision,
  Gzj3  double precision,
  n     double precision,  -- stroke rate
  sl    double precision   -- stroke length, m
);
CREATE INDEX IF NOT EXISTS JingCS_JingM ON JingCS (JingM);

-- Raw packets: the 514 bytes as 1028 hexadecimal digits.
CREATE TABLE IF NOT EXISTS dly (
  ID       text NOT NULL,  -- well name
  str      text,           -- packet text
  timedata text NOT NULL,  -- "20yy-m-d h:m:s"
  UNIQUE (ID, timedata)
);

-- Analysed cards.
CREATE TABLE IF NOT EXISTS Figure (
  ID         text NOT NULL,  -- well name
  RQ         text NOT NULL,  -- "20yy-mm-dd hh:mm:ss"
  MaxF       double precision,
  MinF       double precision,
  MaxW       double precision,
  MinW       double precision,
  PointCount integer,
  chongcheng double precision,
  chongci    double precision,
  llcl       double precision,
  cl         double precision,
  p          text,           -- card text: loads, then positions
  UNIQUE (ID, RQ)
);
-- A well's cards by time use the unique index; the field's newest card
-- and the cards of the last day (the web viewer's wells page) use this.
CREATE INDEX IF NOT EXISTS Figure_RQ ON Figure (RQ);

-- Card curves (may live in a database of their own, pDba).
CREATE TABLE IF NOT EXISTS GTCureData (
  井号       text NOT NULL,
  测试时间   text NOT NULL,
  冲程       double precision,
  冲次       double precision,
  示功图数据 text,
  UNIQUE (井号, 测试时间)
);

-- Pump (downhole) cards computed from the surface cards, one per card.
-- Points: n loads then n positions, each four upper-case hex digits (a
-- 16-bit word, high byte first): loads in hundredths of a kN, signed;
-- positions in mm above the plunger's lowest point. Condition names:
-- full, fluid_pound, gas_interference, gas_lock, travelling_valve_leak,
-- standing_valve_leak, hitting_down, hitting_up, rod_part, unknown.
CREATE TABLE IF NOT EXISTS PumpCard (
  ID           text NOT NULL,  -- well name
  RQ           text NOT NULL,  -- test time "20yy-mm-dd hh:mm:ss", as in Figure
  GrossStroke  double precision,  -- plunger stroke, m
  NetStroke    double precision,  -- effective plunger stroke, m
  Fillage      double precision,  -- net / gross, 0..1
  FluidLoad    double precision,  -- fluid load on the plunger, kN
  Displacement double precision,  -- pump displacement from the net stroke, m3/d
  Condition    text,  -- the pump's condition, by its stable name
  Confidence   double precision,  -- of the condition, 0..1
  PointCount   integer,
  p            text,  -- pump card points (see above)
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
  ID                   text NOT NULL,  -- well name
  RQ                   text NOT NULL,  -- test time, as in PumpCard
  GoodmanLoading       double precision,  -- the highest rod loading (modified Goodman), 1: at the limit
  GoodmanTaper         integer,  -- its taper, 1 at the top
  BottomMinLoad        double precision,  -- the lowest load at the pump end of the rods, kN
  CompressionLength    double precision,  -- length of the string in compression above the pump, m
  PolishedRodPower     double precision,  -- kW
  PumpPower            double precision,  -- kW
  IntakePressure       double precision,  -- MPa
  FluidLevel           double precision,  -- above the pump, m
  DepthToFluid         double precision,  -- from the surface, m
  PeakTorque           double precision,  -- peak net gearbox torque, kN m
  GearboxLoading       double precision,  -- peak torque / the gearbox rating
  CounterbalanceChange double precision,  -- to level the peaks: kN m on cranks, kN for air
  Assumed              text,  -- what was assumed ("grades, casing pressure"); empty: nothing
  UNIQUE (ID, RQ)
);
