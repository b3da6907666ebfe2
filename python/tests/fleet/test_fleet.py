"""Reanalysis on a local Dask cluster of four worker processes over a
throwaway PostgreSQL: the rows it leaves against those one process leaves
(`tervolin reanalyze`), through a lost worker and a database restart; and
the cards as a Dask DataFrame against the command's JSON."""
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

import pytest

from conftest import CARDS, ROOT, command

import tervolin
from tervolin import fleet


def summary(out):
    return next(line for line in out.splitlines() if "cards without an analysis" in line)


def test_the_command_on_a_cluster_leaves_the_rows_one_process_leaves(fields, cluster):
    field = fields()
    scheduler = cluster[0].scheduler_address
    env = dict(os.environ, TERVOLIN_PYTHON=sys.executable)
    one = command(field.twin_folder, "reanalyze")
    many = command(field.folder, "reanalyze", "--dask", scheduler, "--partition-size", "100",
                   "--run", "first", env=env)
    assert summary(many.stdout) == summary(one.stdout) == \
        f"{CARDS} cards without an analysis: updated {CARDS}, still not analysed 0, failed 0"
    rows = field.rows(field.name)
    assert len(rows) == 3 * CARDS and rows == field.rows(field.twin)
    # The run again: every partition skipped, nothing read; a new run finds
    # nothing left to do.
    again = command(field.folder, "reanalyze", "--dask", scheduler, "--run", "first", env=env)
    assert f"run first: skipped 32 partitions done before ({CARDS} cards)" in again.stdout
    assert summary(again.stdout).startswith("0 cards")
    new = fleet.reanalyze(field.folder, scheduler=cluster[1])
    assert (new.cards, new.partitions, new.complete) == (0, 0, True)
    assert field.rows(field.name) == rows


def test_a_worker_killed_and_a_database_restart_lose_and_double_nothing(fields, cluster, server):
    field = fields()
    total = CARDS
    client = cluster[1]
    command(field.twin_folder, "reanalyze")
    outcome = {}

    def run():
        try:
            outcome["result"] = fleet.reanalyze(field.folder, scheduler=client,
                                                partition_size=5, run="faults", patience=60)
        except BaseException as error:  # noqa: BLE001 - for the test's thread to report
            outcome["error"] = error

    def done():
        try:
            return int(server.sql(field.name, "SELECT count(*) FROM FleetPartition WHERE "
                                              "Run = 'faults' AND DoneAt IS NOT NULL")[0])
        except (RuntimeError, IndexError):
            return 0

    thread = threading.Thread(target=run)
    thread.start()
    planned = 0
    deadline = time.monotonic() + 60
    while done() < 10 and time.monotonic() < deadline:
        time.sleep(0.05)
    planned = int(server.sql(field.name, "SELECT count(*) FROM FleetPartition")[0])
    victim = next(iter(client.run(os.getpid).values()))
    os.kill(victim, signal.SIGKILL)
    while done() < planned // 3 and time.monotonic() < deadline:
        time.sleep(0.05)
    before_crash = done()
    server.crash()
    time.sleep(1)
    server.resume()
    thread.join(180)
    assert not thread.is_alive()
    assert "error" not in outcome, outcome.get("error")
    assert before_crash < planned, "the run ended before the faults: make the field larger"
    got = outcome["result"]
    assert got.complete and got.failed == 0
    # A partition done twice is counted once, as its first commit counted it.
    assert (got.cards, got.updated) == (total, total)
    rows = field.rows(field.name)
    assert len(rows) == 3 * total and rows == field.rows(field.twin)


def test_bad_input_is_refused_clearly_and_changes_nothing(fields, cluster, server):
    field = fields()
    client = cluster[1]
    before = field.rows(field.name)
    refused = [
        (dict(partition_size=0), ValueError, "partition_size"),
        (dict(run="x" * 65), ValueError, "run"),
        (dict(since="2026-12-05", until="2026-12-01"), ValueError, "since lies after until"),
        (dict(since="2026-13-01"), ValueError, "since"),
    ]
    for kwargs, error, words in refused:
        with pytest.raises(error, match=words):
            fleet.reanalyze(field.folder, scheduler=client, **kwargs)
    with pytest.raises(ValueError, match="terminals"):
        fleet.reanalyze(server.connection(field.name), scheduler=client)
    with pytest.raises(ValueError, match="did you mean 'fillage'"):
        fleet.cards(field.folder, columns=["fillage_"])
    # A server that is not there: the error says so and repeats no
    # connection text (it may carry a password).
    secret = server.connection(field.name).replace(f"Port={server.port}", "Port=1") + \
        ";Password=hunter2"
    with pytest.raises(tervolin.DatabaseError, match="cannot connect") as caught:
        fleet.reanalyze(secret, scheduler=client, terminals=field.folder, patience=0)
    assert "hunter2" not in str(caught.value)
    # Names are values, never statement text.
    odd = ["K-101'; DROP TABLE Figure; --", "K-101\"", "%"]
    got = fleet.reanalyze(field.folder, scheduler=client, wells=odd)
    assert (got.cards, got.partitions) == (0, 0)
    assert fleet.cards(field.folder, wells=odd).compute().empty
    assert field.rows(field.name) == before
    usage = command(field.folder, "reanalyze", "--run", "x", check=False)
    assert usage.returncode != 0 and "go with --dask" in usage.stderr


def test_the_cards_as_a_dataframe_read_as_the_command_exports_them(fields, cluster):
    field = fields()
    command(field.folder, "reanalyze")
    frame = fleet.cards(field.folder, since="2026-12-02", partition_cards=700)
    assert frame.npartitions == 4 and list(frame.columns) == list(fleet.COLUMNS)
    got = frame.compute(scheduler="sync")
    exported = json.loads(command(field.folder, "export", "--format", "json", "--from",
                                  "2026-12-02").stdout)["cards"]
    assert len(got) == len(exported) == 8 * 3 * 96
    for (_, row), card in zip(got.iterrows(), exported):
        mine = row.to_dict()
        mine["time"] = mine["time"].strftime("%Y-%m-%d %H:%M:%S")
        assert {k: card[k] for k in fleet.COLUMNS} == mine
    some = fleet.cards(field.folder, columns=["well", "fillage"], wells=["K-102"]).compute()
    assert list(some.columns) == ["well", "fillage"] and set(some["well"]) == {"K-102"}
    # The example study runs on the cluster and reports each well.
    study = subprocess.run(
        [sys.executable, str(ROOT / "examples/fleet/fillage_vs_rate.py"), str(field.folder),
         "--scheduler", cluster[0].scheduler_address, "--since", "2026-12-01",
         "--until", "2026-12-31"], capture_output=True, text=True)
    assert study.returncode == 0, study.stderr
    assert [line.split()[0] for line in study.stdout.splitlines()[1:]] == \
        [f"K-10{i}" for i in range(1, 9)]


def test_a_scheduler_restart_loses_and_doubles_nothing(fields):
    field = fields()
    command(field.twin_folder, "reanalyze")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    address = f"tcp://127.0.0.1:{port}"
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start():
        # Workers leave with their scheduler; whatever restarts the one
        # (a service manager) restarts the others.
        scheduler = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler",
                                      "--host", "127.0.0.1", "--port", str(port),
                                      "--dashboard-address", ":0"], **quiet)
        workers = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker",
                                    address, "--nworkers", "2", "--nthreads", "1", "--host",
                                    "127.0.0.1", "--dashboard-address", ":0"], **quiet)
        return scheduler, workers

    started = start()
    outcome = {}

    def run():
        try:
            outcome["result"] = fleet.reanalyze(field.folder, scheduler=address, run="restart",
                                                partition_size=10, reconnect=120)
        except BaseException as error:  # noqa: BLE001 - for the test's thread to report
            outcome["error"] = error

    thread = threading.Thread(target=run)
    try:
        thread.start()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                if int(field.server.sql(field.name, "SELECT count(*) FROM FleetPartition WHERE "
                                                    "DoneAt IS NOT NULL")[0]) >= 20:
                    break
            except RuntimeError:
                pass
            time.sleep(0.05)
        for p in started:
            p.kill()
            p.wait()
        planned, done = field.server.sql(field.name, "SELECT count(*), count(DoneAt) FROM "
                                                     "FleetPartition")[0].split("|")
        started = start()
        thread.join(180)
    finally:
        for p in started:
            p.kill()
            p.wait()
    assert not thread.is_alive() and "error" not in outcome, outcome.get("error")
    assert int(done) < int(planned), "the run ended before the restart: make the field larger"
    got = outcome["result"]
    # Each partition is marked done in its updates' transaction: however
    # the workers went, every card is counted once.
    assert got.complete and (got.cards, got.updated, got.failed) == (CARDS, CARDS, 0)
    assert field.rows(field.name) == field.rows(field.twin)


def test_a_database_out_of_reach_stops_the_run_and_it_resumes(fields, cluster, server):
    field = fields()
    command(field.twin_folder, "reanalyze")
    client = cluster[1]
    outcome = {}
    thread = threading.Thread(target=lambda: outcome.update(first=fleet.reanalyze(
        field.folder, scheduler=client, partition_size=20, run="outage", patience=0.5)))
    thread.start()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            if int(server.sql(field.name, "SELECT count(DoneAt) FROM FleetPartition")[0]) >= 10:
                break
        except RuntimeError:
            pass
        time.sleep(0.05)
    server.crash()
    try:
        thread.join(120)
    finally:
        server.resume()
    first = outcome["first"]
    assert not first.complete and first.failed_partitions
    assert any("the database cannot be reached" in w for w in first.warnings)
    again = fleet.reanalyze(field.folder, scheduler=client, run="outage")
    assert again.complete and again.skipped_partitions >= 10
    assert field.rows(field.name) == field.rows(field.twin)


def test_reads_from_a_replica_behind_the_server_leave_the_rows_one_process_leaves(
        fields, cluster, server):
    # The replica stands for one that lags: a copy of the field's database
    # as it was before the server went on to reanalyse one well. The reads
    # come from it (K-101's cards still without an analysis there), the
    # updates go to the server (a write to the copy would leave the
    # server's rows short of the twin's).
    field = fields()
    command(field.twin_folder, "reanalyze")
    replica = field.name + "_r"
    server.sql("postgres", f"CREATE DATABASE {replica} TEMPLATE {field.name}")
    command(field.folder, "reanalyze", "--well", "K-101")
    got = fleet.reanalyze(field.folder, scheduler=cluster[1], partition_size=200,
                          replica=server.connection(replica))
    assert got.complete and (got.cards, got.updated, got.failed) == (CARDS, CARDS, 0)
    assert field.rows(field.name) == field.rows(field.twin)
    assert server.sql(replica, "SELECT count(*) FROM Figure WHERE llcl > 1e-07") == ["0"]
    assert server.sql(replica, "SELECT count(*) FROM pg_tables WHERE tablename = 'fleetpartition'") \
        == ["0"]
