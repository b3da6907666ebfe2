#!/usr/bin/env bash
# Runs the road host in a fresh folder: a SQLite database made from the
# installed schema with one well in JingCS, GT.cfg naming it, Setting.ini
# pointing at the database. Usage: run.sh <install-prefix> <tervolin_road>
set -euo pipefail
prefix=$1 road=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
sqlite3 tervolin.db < "$prefix/share/tervolin/schema/sqlite.sql"
sqlite3 tervolin.db "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd,
  Bo, Rp, Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES
  ('W1', '2006-01-01', '1', 56, 62, 1000, 0.5, 0, 1000, 0.8, 860, 1.1, 30, 0.5, 20, 50, 10,
   300, 1000, 0.9, 1000, 0, 0, 22, 0, 0, 6, 3)"
printf '1\nW1;1;T;5;x\n' > GT.cfg
printf '[DbConnection]\npDb=Provider=SQLite;Data Source=tervolin.db\npDba=Provider=SQLite;Data Source=tervolin.db\n' > Setting.ini
"$road"
echo "rows: dly $(sqlite3 tervolin.db 'SELECT count(*) FROM dly')," \
  "Figure $(sqlite3 tervolin.db 'SELECT count(*) FROM Figure')," \
  "GTCureData $(sqlite3 tervolin.db 'SELECT count(*) FROM GTCureData')"
