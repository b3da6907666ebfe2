"""Cards beyond one machine, on a Dask cluster over one database.

reanalyze() analyses again, on the cluster's workers, the cards stored
without an analysis, as `tervolin reanalyze` does on one machine: the work
is split by well and time into partitions, each worker reads its
partition's cards, analyses them with the library and updates them in one
transaction. A partition that fails (its worker lost, the database gone a
while) is tried again whole; it is marked done in the transaction of its
updates, and only cards still without an analysis are read, so a
partition done twice changes nothing the second time and is counted once. Each run keeps its partitions in a table of its
own (FleetPartition), so that a run stopped part way is resumed where it
stopped.

cards() gives the stored cards as a Dask DataFrame for studies.

    python3 -m tervolin.fleet reanalyze FOLDER --scheduler tcp://host:8786

Needs Dask (Debian: python3-dask, python3-distributed, python3-pandas).
"""
import argparse
import concurrent.futures
import datetime
import difflib
import json
import math
import os
import sys
import time
import uuid

from tervolin import _tervolin

_TIME = "%Y-%m-%d %H:%M:%S"

# The columns of cards(), named and rounded as in the command's JSON.
COLUMNS = ("well", "time", "stroke_m", "rate_spm", "theoretical_m3_per_day",
           "production_m3_per_day", "efficiency", "max_load_kN", "min_load_kN", "fillage",
           "condition", "confidence", "gross_stroke_m", "net_stroke_m", "fluid_load_kN",
           "displacement_m3_per_day")


def _dask():
    try:
        import dask  # noqa: F401
        import distributed
    except ImportError as error:
        raise ImportError("tervolin.fleet needs Dask: install python3-dask and "
                          "python3-distributed (Debian) on this machine and every worker") \
            from error
    return distributed


class _Job:
    """What every task of a run needs: the database and the terminals' wells."""

    def __init__(self, connection, terminals, reads):
        self.connection = connection  # the database written (and its run table)
        self.terminals = terminals  # address -> well name (UTF-8)
        self.reads = reads  # where the cards are read: a replica, or connection


def _connection_text(connection):
    if not isinstance(connection, (str, os.PathLike)):
        raise ValueError("connection must be a field folder or a connection text")
    text = os.fspath(connection)
    if os.path.isdir(text):
        return _tervolin._fleet_folder_connection(text)
    return text


def _terminals(connection, terminals):
    """address -> well of the terminals: given, or the folder's GT.cfg."""
    if terminals is None:
        if isinstance(connection, (str, os.PathLike)) and os.path.isdir(os.fspath(connection)):
            terminals = connection
        else:
            raise ValueError("terminals must be given with a connection text: a field folder "
                             "(its GT.cfg) or a mapping of terminal address to well")
    if isinstance(terminals, (str, os.PathLike)):
        return dict(_tervolin._fleet_folder_terminals(terminals))
    try:
        return {int(a): str(w) for a, w in dict(terminals).items()}
    except (TypeError, ValueError):
        raise ValueError("terminals must map a terminal address to a well name") from None


def _moment(text):
    return datetime.datetime.strptime(text, _TIME)


def _plan(connection, wells, since, until, partition_size):
    """(well, since, until, cards) of each partition: a well's cards
    without an analysis cut in spans of time of about partition_size cards
    each (at a steady rate of cards)."""
    partitions = []
    for well, count, first, last in _tervolin._fleet_well_spans(connection, wells, since, until,
                                                               True):
        pieces = max(1, math.ceil(count / partition_size))
        start, end = _moment(first), _moment(last)
        seconds = int((end - start).total_seconds())
        pieces = min(pieces, seconds + 1)
        bounds = [start + datetime.timedelta(seconds=seconds * i // pieces) for i in range(pieces)]
        for i, b in enumerate(bounds):
            to = end if i + 1 == pieces else bounds[i + 1] - datetime.timedelta(seconds=1)
            if to < b:
                continue
            share = count // pieces + (1 if i < count % pieces else 0)
            partitions.append((well, b.strftime(_TIME), to.strftime(_TIME), share))
    return partitions


def _retrying(call, patience):
    """call() until it does not raise tervolin.DatabaseError, for at most
    patience seconds (a database restarting, a connection lost)."""
    deadline = time.monotonic() + patience
    delay = 0.25
    while True:
        try:
            return call()
        except _tervolin.DatabaseError:
            if time.monotonic() + delay > deadline:
                raise
            time.sleep(delay)
            delay = min(delay * 2, 5.0)


def _reanalyse_task(job, run, well, since, until, patience):
    """One partition, on a worker: analysed, updated and marked done in one
    transaction (another attempt's counts when it was done first)."""
    def attempt():
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime(_TIME)
        return _tervolin._fleet_reanalyse(job.connection, job.reads, job.terminals, run, well,
                                          since, until, stamp)
    return _retrying(attempt, patience)


class Reanalysis:
    """What a run did. cards counts the cards read without an analysis;
    skipped_* what an earlier attempt of the run had done; failed_partitions
    those that could not be done (the run is then to be resumed)."""

    def __init__(self, run):
        self.run = run
        self.partitions = 0
        self.cards = self.updated = self.still_unanalysed = self.failed = 0
        self.skipped_partitions = self.skipped_cards = 0
        self.failed_partitions = []
        self.warnings = []
        self.seconds = 0.0
        self.read_s = self.analyse_s = self.write_s = 0.0

    @property
    def complete(self):
        return not self.failed_partitions

    def summary(self):
        return (f"{self.cards} cards without an analysis: updated {self.updated}, still not "
                f"analysed {self.still_unanalysed}, failed {self.failed}")

    def __repr__(self):
        return f"<Reanalysis {self.run}: {self.summary()}>"


class _Progress:
    """A line on stderr while it is a terminal: cards done, per second, time left."""

    def __init__(self, total, enabled):
        self.total = total
        self.enabled = enabled and total > 0
        self.start = self.last = time.monotonic()
        self.drawn = False

    def update(self, done):
        now = time.monotonic()
        if not self.enabled or (self.drawn and now - self.last < 0.1 and done < self.total):
            return
        self.last = now
        seconds = now - self.start
        rate = done / seconds if seconds > 0 else 0
        left = round((self.total - done) / rate) if rate > 0 else 0
        filled = int(30 * done / self.total)
        bar = ("=" * filled).ljust(30)
        sys.stderr.write(f"\r[{bar}] {done}/{self.total} cards  {rate:.0f} cards/s  "
                         f"{left // 60}:{left % 60:02d} left\033[K")
        sys.stderr.flush()
        self.drawn = True

    def close(self):
        if self.drawn:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()


def _scheduler_lost(client, error):
    return (isinstance(error, (concurrent.futures.CancelledError, OSError, TimeoutError)) or
            client.status not in ("running", "connecting"))


def _database_gone(job, error):
    """Whether a partition failed because the database cannot be reached
    (and still cannot be, asked once more)."""
    if not isinstance(error, _tervolin.DatabaseError) or "cannot connect" not in str(error):
        return False
    try:
        _tervolin._fleet_run_partitions(job.connection, "")
        return False
    except _tervolin.DatabaseError:
        return True


def reanalyze(connection, scheduler=None, wells=None, since=None, until=None,
              partition_size=2000, run=None, terminals=None, replica=None, patience=120.0,
              progress=None, on_warning=None, reconnect=300.0):
    """Analyses again on a Dask cluster the cards stored without an
    analysis, as `tervolin reanalyze` does, and returns a Reanalysis.

    connection: a field folder (its Setting.ini names the database, its
    GT.cfg the terminals' wells) or a connection text of that form, then
    with terminals (a folder whose GT.cfg to read, or a mapping of terminal
    address to well name). replica: a connection text of a read replica
    of that database, for the workers to read the cards from (the updates
    and the run's table stay on connection). scheduler: a
    distributed.Client, the address of a scheduler ("tcp://host:8786"), or
    None for the current client.
    wells (a list of names), since and until (texts "yyyy-mm-dd[ hh:mm[:ss]]",
    datetimes or dates; inclusive) choose the cards. partition_size: about
    how many cards a partition holds. run: the name of a run to resume (its
    partitions done are skipped) or to start under that name; by default a
    new one. patience: how many seconds a task keeps trying a database that
    fails before its partition is given up (tried again later in the run).
    reconnect: how long to wait for a scheduler that went away. progress:
    a line on stderr (default: when stderr is a terminal). on_warning: a
    callable given each card's warning (default: kept in the result).
    Every value reaches the database as a bound parameter."""
    distributed = _dask()
    if not isinstance(partition_size, int) or isinstance(partition_size, bool) or \
            partition_size < 1:
        raise ValueError("partition_size must be a whole number of cards, at least 1")
    if run is not None and (not isinstance(run, str) or not 0 < len(run) <= 64):
        raise ValueError("run must be a text of 1 to 64 characters")
    if isinstance(wells, str):
        wells = [wells]
    job = _Job(_connection_text(connection), _terminals(connection, terminals), None)
    job.reads = job.connection if replica is None else _connection_text(replica)
    result = Reanalysis(run or datetime.datetime.now(datetime.timezone.utc).strftime(
        "%Y%m%dT%H%M%S-") + uuid.uuid4().hex[:8])
    started = time.monotonic()

    stored = _tervolin._fleet_run_partitions(job.connection, result.run)
    if stored:
        plan = [(p["well"], p["since"], p["until"], p["cards"]) for p in stored]
        done = {(p["well"], p["since"]) for p in stored if p["done_at"] is not None}
        for p in stored:
            if p["done_at"] is not None:
                result.skipped_partitions += 1
                result.skipped_cards += p["cards"]
    else:
        plan = _plan(job.reads, wells, since, until, partition_size)
        _tervolin._fleet_store_plan(job.connection, result.run, plan)
        done = set()
    result.partitions = len(plan)
    warn = on_warning if on_warning is not None else result.warnings.append
    meter = _Progress(sum(p[3] for p in plan if (p[0], p[1]) not in done),
                      sys.stderr.isatty() if progress is None else progress)
    cards_done = 0

    own_client = not isinstance(scheduler, distributed.Client)

    def connect(timeout):
        if not own_client:
            return scheduler
        if scheduler is None:
            return distributed.get_client()
        return distributed.Client(scheduler, set_as_default=False, timeout=timeout)

    if all((p[0], p[1]) in done for p in plan):
        result.seconds = time.monotonic() - started
        return result
    try:
        client = connect(30)
    except (OSError, TimeoutError) as error:
        raise OSError(f"cannot reach the scheduler {scheduler}: {error}") from None
    attempts = {}
    stopped = False
    try:
        while not stopped:
            remaining = [p for p in plan if (p[0], p[1]) not in done and
                         attempts.get((p[0], p[1]), 0) < 3]
            if not remaining:
                break
            futures = {}
            for p in remaining:
                attempts[(p[0], p[1])] = attempts.get((p[0], p[1]), 0) + 1
                futures[client.submit(_reanalyse_task, job, result.run, p[0], p[1], p[2],
                                      patience, pure=False, retries=1)] = p
            try:
                for future in distributed.as_completed(futures, loop=client.loop):
                    p = futures[future]
                    try:
                        got = future.result()
                    except Exception as error:  # noqa: BLE001 - a partition's failure of any kind
                        if _scheduler_lost(client, error):
                            raise ConnectionError("the scheduler went away") from error
                        if _database_gone(job, error):
                            # Every partition would wait out its patience in
                            # turn: the run stops, to be resumed.
                            warn(f"the database cannot be reached ({error}); run "
                                 f"{result.run} stops, to be resumed")
                            client.cancel(list(futures))
                            stopped = True
                            break
                        again = attempts[(p[0], p[1])] < 3
                        warn(f"{p[0]} {p[1]}..{p[2]}: the partition failed ({error}); " +
                             ("it is tried again" if again else "given up for this run"))
                        continue
                    done.add((p[0], p[1]))
                    for w in got["warnings"]:
                        warn(w)
                    result.cards += got["cards"]
                    result.updated += got["updated"]
                    result.still_unanalysed += got["still_unanalysed"]
                    result.failed += got["failed"]
                    result.read_s += got["read_s"]
                    result.analyse_s += got["analyse_s"]
                    result.write_s += got["write_s"]
                    cards_done += p[3]
                    meter.update(min(cards_done, meter.total))
            except (ConnectionError, OSError, TimeoutError):
                # The scheduler went away (restarted, say): what the workers
                # finished is in the run's table; the rest goes again.
                if not own_client:
                    raise
                warn("the scheduler went away: waiting for it and its workers to come back")
                for f in futures:
                    f.release()
                deadline = time.monotonic() + reconnect
                while True:
                    try:
                        client.close()
                    except Exception:  # noqa: BLE001 - a client of a lost scheduler
                        pass
                    try:
                        client = connect(reconnect)
                        break
                    except (OSError, TimeoutError):
                        if time.monotonic() > deadline:
                            raise
                        time.sleep(1)
                stored = _retrying(lambda: _tervolin._fleet_run_partitions(job.connection,
                                                                           result.run), patience)
                for q in stored:
                    key = (q["well"], q["since"])
                    if q["done_at"] is None or key in done:
                        continue
                    # Done by a worker while the scheduler went away: its
                    # counts are the table's.
                    done.add(key)
                    result.updated += q["updated"]
                    result.still_unanalysed += q["still_unanalysed"]
                    result.failed += q["failed"]
                    result.cards += q["updated"] + q["still_unanalysed"] + q["failed"]
                    cards_done += q["cards"]
                for key in list(attempts):
                    if key not in done:
                        attempts[key] -= 1  # a lost scheduler's attempt does not count
    finally:
        meter.close()
        if own_client and scheduler is not None:
            client.close()
    result.failed_partitions = [p for p in plan if (p[0], p[1]) not in done]
    result.seconds = time.monotonic() - started
    return result


def cards(connection, columns=None, wells=None, since=None, until=None, partition_cards=50000):
    """The stored cards as a Dask DataFrame, one partition per range of
    wells of about partition_cards cards, ordered by well and time within
    it: each card's figures, its pump card's figures and condition, named
    and rounded as in the command's JSON (COLUMNS; time as a datetime, a
    figure missing as NaN, a condition missing as None). connection: a
    field folder or a connection text; columns: which (default all);
    wells, since, until: as for reanalyze. Reading starts when computed."""
    _dask()
    import dask.dataframe as dd
    import pandas as pd
    if columns is None:
        columns = list(COLUMNS)
    else:
        columns = list(columns)
        for c in columns:
            if c not in COLUMNS:
                close = difflib.get_close_matches(str(c), COLUMNS, n=1)
                raise ValueError(f"no column {c!r}" + (f"; did you mean {close[0]!r}?"
                                                       if close else ""))
    if isinstance(wells, str):
        wells = [wells]
    text = _connection_text(connection)
    groups, group, size = [], [], 0
    for well, count, _, _ in _tervolin._fleet_well_spans(text, wells, since, until, False):
        if group and size + count > partition_cards:
            groups.append(group)
            group, size = [], 0
        group.append(well)
        size += count
    if group:
        groups.append(group)
    meta = _card_frame(pd, {c: [] for c in COLUMNS})[columns]
    if not groups:
        return dd.from_pandas(meta, npartitions=1)
    return dd.from_map(_read_wells, groups, text=text, since=since, until=until,
                       columns=columns, meta=meta, enforce_metadata=False)


def _card_frame(pd, data):
    frame = pd.DataFrame(data, columns=list(COLUMNS))
    frame["time"] = pd.to_datetime(frame["time"], format=_TIME)
    for c in COLUMNS[2:]:
        if c != "condition":
            frame[c] = frame[c].astype("float64")
    frame["well"] = frame["well"].astype(object)
    frame["condition"] = frame["condition"].astype(object)
    return frame


def _read_wells(wells, text, since, until, columns):
    import pandas as pd
    return _card_frame(pd, _tervolin._fleet_card_columns(text, wells, since, until))[columns]


def _main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m tervolin.fleet")
    commands = parser.add_subparsers(dest="command", required=True)
    r = commands.add_parser("reanalyze", help="analyse cards stored without figures on a Dask "
                                              "cluster")
    r.add_argument("connection", nargs="?",
                   help="a field folder (default: the current one) or a connection text")
    r.add_argument("--job-stdin", action="store_true",
                   help="read the connection and terminals as JSON from stdin")
    r.add_argument("--scheduler", required=True, help="the scheduler, e.g. tcp://host:8786")
    r.add_argument("--well", action="append", help="a well (again for more; default: all)")
    r.add_argument("--from", dest="since", help="first test time, YYYY-MM-DD[ HH:MM[:SS]]")
    r.add_argument("--to", dest="until", help="last test time; a day runs to its end")
    r.add_argument("--partition-size", type=int, default=2000, help="cards per partition")
    r.add_argument("--run", help="the run to resume, or the name of a new one")
    r.add_argument("--patience", type=float, default=120.0,
                   help="seconds a partition waits for a failing database")
    r.add_argument("--quiet", action="store_true", help="no progress line")
    args = parser.parse_args(argv)
    try:
        if args.job_stdin:
            given = json.load(sys.stdin)
            connection = given["connection"]
            terminals = {int(a): w for a, w in given["terminals"]}
        else:
            connection, terminals = args.connection or os.getcwd(), None
        got = reanalyze(connection, scheduler=args.scheduler, wells=args.well,
                        since=args.since, until=args.until, partition_size=args.partition_size,
                        run=args.run, terminals=terminals, patience=args.patience,
                        progress=False if args.quiet else None,
                        on_warning=lambda w: print(f"tervolin: warning: {w}", file=sys.stderr))
    except (ValueError, OSError, ImportError, KeyError, _tervolin.DatabaseError) as error:
        print(f"tervolin: error: {error}", file=sys.stderr)
        return 2 if isinstance(error, (ValueError, KeyError)) else 1
    if got.skipped_partitions:
        print(f"run {got.run}: skipped {got.skipped_partitions} partitions done before "
              f"({got.skipped_cards} cards)")
    print(got.summary())
    rate = got.cards / got.seconds if got.seconds > 0 else 0
    print(f"run {got.run}: {got.partitions} partitions in {got.seconds:.1f} s ({rate:.0f} "
          f"cards/s); database {got.read_s + got.write_s:.1f} s, analysis "
          f"{got.analyse_s:.1f} s over the workers")
    if got.failed_partitions:
        print(f"tervolin: error: {len(got.failed_partitions)} partitions could not be done; "
              f"resume with --run {got.run}", file=sys.stderr)
        return 1
    return 0 if got.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(_main())
