"""A throwaway PostgreSQL cluster of this suite's own (its tests crash it),
a local Dask cluster of several worker processes on loopback, and simulated
fields whose cards are stored without an analysis, each with a copy that
one process reanalyses for the tests to compare with."""
import os
import pathlib
import shutil
import subprocess
import uuid

import pytest

distributed = pytest.importorskip(
    "distributed", reason="Dask is not installed (Debian: python3-dask python3-distributed)")

ROOT = pathlib.Path(__file__).resolve().parents[3]
WELLS = ROOT / "examples/field/wells.csv"
PG_SERVER = ROOT / "tests/storage/pg_server.sh"


def tervolin_bin():
    tool = os.environ.get("TERVOLIN_APP_BIN")
    if not tool:
        pytest.skip("TERVOLIN_APP_BIN names no tervolin command (CTest sets it)")
    return tool


def command(folder, *args, check=True, env=None):
    run = subprocess.run([tervolin_bin(), "-C", str(folder), *args], capture_output=True,
                         text=True, env=env)
    if check:
        assert run.returncode == 0, run.stderr[-2000:]
    return run


class Server:
    def __init__(self, state):
        self.state = state
        info = dict(line.split("=", 1) for line in (state / "pg.info").read_text().split())
        self.host, self.port, self.user = info["host"], info["port"], info["user"]

    def connection(self, database):
        return (f"Provider=PostgreSQL;Data Source={self.host};Port={self.port};"
                f"Initial Catalog={database};User ID={self.user}")

    def sql(self, database, statement):
        """The rows of one statement (psql, unaligned), as lines."""
        run = subprocess.run(
            ["psql", "-X", "-q", "-At", "-h", self.host, "-p", self.port, "-U", self.user,
             "-d", database, "-v", "ON_ERROR_STOP=1", "-c", statement],
            capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError(run.stderr)
        return run.stdout.splitlines()

    def crash(self):
        subprocess.run([str(PG_SERVER), "crash", str(self.state)], check=True)

    def resume(self):
        subprocess.run([str(PG_SERVER), "resume", str(self.state)], check=True)


@pytest.fixture(scope="session")
def server(tmp_path_factory):
    if shutil.which("psql") is None:
        pytest.skip("no psql (Debian: postgresql-client)")
    state = tmp_path_factory.mktemp("pg")
    subprocess.run([str(PG_SERVER), "start", str(state)], check=True, capture_output=True)
    try:
        yield Server(state)
    finally:
        subprocess.run([str(PG_SERVER), "stop", str(state)], capture_output=True)


@pytest.fixture(scope="session")
def cluster():
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=":0",
                                  silence_logs=50) as c:
        with distributed.Client(c, set_as_default=False) as client:
            yield c, client


class Field:
    """A field folder on its own database, and its twin for one process."""

    def __init__(self, server, root, name):
        self.server, self.name, self.twin = server, name, name + "_one"
        self.folder, self.twin_folder = root / name, root / self.twin

    def rows(self, database):
        """Every Figure, PumpCard and CardLoading row, in key order."""
        return (self.server.sql(database, "SELECT ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, "
                                          "chongcheng, chongci, llcl, cl, md5(p) FROM Figure "
                                          "ORDER BY ID, RQ") +
                self.server.sql(database, "SELECT * FROM PumpCard ORDER BY ID, RQ") +
                self.server.sql(database, "SELECT * FROM CardLoading ORDER BY ID, RQ"))


def make_field(server, root, capture):
    """The capture's cards stored while JingCS was empty (so without an
    analysis), then the wells' parameters imported; the twin a copy of its
    database."""
    field = Field(server, root, "f" + uuid.uuid4().hex[:10])
    server.sql("postgres", f"CREATE DATABASE {field.name}")
    field.folder.mkdir()
    command(field.folder, "init", "--connection", server.connection(field.name))
    command(field.folder, "wells", "import", str(WELLS))
    server.sql(field.name, "DELETE FROM JingCS")
    command(field.folder, "ingest", "--quiet", str(capture))
    command(field.folder, "wells", "import", str(WELLS))
    server.sql("postgres", f"CREATE DATABASE {field.twin} TEMPLATE {field.name}")
    field.twin_folder.mkdir()
    shutil.copy(field.folder / "GT.cfg", field.twin_folder / "GT.cfg")
    text = (field.folder / "Setting.ini").read_bytes()
    (field.twin_folder / "Setting.ini").write_bytes(
        text.replace(f"Catalog={field.name};".encode(), f"Catalog={field.twin};".encode()))
    return field


# The simulated field: 8 wells, 4 days of a card every quarter hour.
CARDS = 8 * 4 * 96


@pytest.fixture(scope="session")
def fields(server, tmp_path_factory):
    """Makes a field of the same simulated cards on a database of its own
    (simulating is the slow part: once)."""
    root = tmp_path_factory.mktemp("fields")
    simulator = root / "simulator"
    simulator.mkdir()
    command(simulator, "init")
    command(simulator, "wells", "import", str(WELLS))
    capture = root / "cards.cap"
    command(simulator, "simulate", "--wells", "8", "--days", "4", "--cards-per-day", "96",
            "-o", str(capture))
    return lambda: make_field(server, root, capture)
