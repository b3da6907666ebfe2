"""Fillage against pumping rate, per well, over a month of stored cards.

Does a well pump off (its pump fill falling) when it is run faster? For each
well: its cards, its mean rate and fillage, and how the two move together
(the correlation and the fillage change per stroke a minute). Read from the
database on a Dask cluster's workers:

    python3 fillage_vs_rate.py FIELD_FOLDER --scheduler tcp://host:8786 \
        --since 2026-12-01 --until 2026-12-31

Without --scheduler, a cluster of this machine's cores is started for the run.
"""
import argparse

import dask.dataframe  # noqa: F401 - the frame's engine
import distributed

from tervolin import fleet


def study(frame):
    """Per well: cards, mean rate and fillage, correlation and slope."""
    frame = frame.dropna(subset=["fillage"])
    frame = frame.assign(rate_x_fillage=frame["rate_spm"] * frame["fillage"],
                         rate_2=frame["rate_spm"] ** 2, fillage_2=frame["fillage"] ** 2)
    sums = frame.groupby("well")[["rate_spm", "fillage", "rate_x_fillage", "rate_2",
                                  "fillage_2"]].sum()
    sums["cards"] = frame.groupby("well")["fillage"].count()
    out = sums.compute().sort_index()
    n = out["cards"]
    rate, fill = out["rate_spm"] / n, out["fillage"] / n
    cov = out["rate_x_fillage"] / n - rate * fill
    var_rate = out["rate_2"] / n - rate ** 2
    var_fill = out["fillage_2"] / n - fill ** 2
    out["mean_rate_spm"] = rate
    out["mean_fillage"] = fill
    # A rate that never changed says nothing of how fillage follows it.
    steady = var_rate <= 1e-12
    out["correlation"] = (cov / (var_rate * var_fill) ** 0.5).where(~steady & (var_fill > 1e-12))
    out["fillage_per_spm"] = (cov / var_rate).where(~steady)
    return out[["cards", "mean_rate_spm", "mean_fillage", "correlation", "fillage_per_spm"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("connection", help="a field folder or a connection text")
    parser.add_argument("--scheduler", help="a Dask scheduler (default: a local cluster)")
    parser.add_argument("--since", default=None, help="first day, YYYY-MM-DD")
    parser.add_argument("--until", default=None, help="last day, YYYY-MM-DD")
    args = parser.parse_args()
    if args.scheduler:
        client = distributed.Client(args.scheduler)
    else:
        client = distributed.Client(distributed.LocalCluster(host="127.0.0.1",
                                                             dashboard_address=":0"))
    with client:
        frame = fleet.cards(args.connection, columns=["well", "rate_spm", "fillage"],
                            since=args.since, until=args.until)
        table = study(frame)
    print(f"{'well':10} {'cards':>6} {'rate/min':>9} {'fillage':>8} {'corr.':>7} "
          f"{'fill/spm':>9}")
    for well, r in table.iterrows():
        corr = "-" if r["correlation"] != r["correlation"] else f"{r['correlation']:.3f}"
        slope = "-" if r["fillage_per_spm"] != r["fillage_per_spm"] else \
            f"{r['fillage_per_spm']:.4f}"
        print(f"{well:10} {int(r['cards']):6d} {r['mean_rate_spm']:9.2f} "
              f"{r['mean_fillage']:8.4f} {corr:>7} {slope:>9}")


if __name__ == "__main__":
    main()
