"""dunmere-dataset SOURCE OUT [--plan PLAN.json] [--workers N | --scheduler tcp://HOST:8786] [--bench]"""

import argparse
import os
import sys

from . import bench
from .cluster import DatasetCluster
from .dataset_run import RunError, run_dataset
from .identity import TOOL_VERSION
from .item_render import find_renderer
from .plan import PlanError, VariationPlan
from .sources import SourceError, read_source

EXIT_FAILURES = 1
EXIT_BAD_INPUT = 2
EXIT_INTERRUPTED = 130


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="dunmere-dataset",
        description="Renders a labelled dataset (WAV, tablature CSV, JAMS, settings) from MIDI files "
        "through dunmere-render, on a Dask cluster.")
    parser.add_argument("source", metavar="SOURCE", help="a folder of MIDI files, or a CSV or JSON manifest of them")
    parser.add_argument("out", metavar="OUT", help="the dataset folder (every worker must see it at this path)")
    parser.add_argument("--plan", metavar="PLAN.json", help="the variation plan (default: every item as it is)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N", help="local worker processes (default: one per core)")
    where.add_argument("--scheduler", metavar="tcp://HOST:8786", help="a running Dask scheduler to work through")
    parser.add_argument("--renderer", metavar="PATH",
                        help="dunmere-render to use (default: beside this program, the clone's build/bin, or PATH; "
                        "workers of a remote scheduler look on their own machine)")
    parser.add_argument("--bench", action="store_true",
                        help="measure throughput for 1, 2, 4 ... N local workers instead of making the dataset")
    parser.add_argument("--version", action="version", version=f"dunmere-dataset {TOOL_VERSION}")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers must be at least 1")
    if arguments.bench and arguments.scheduler:
        parser.error("--bench measures a local cluster: it takes --workers, not --scheduler")
    return arguments


def _local_renderer(explicit):
    """The renderer for workers on this machine: beside the program that was started, if nothing else says."""
    if explicit is None and not os.environ.get("DUNMERE_RENDER"):
        beside = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "dunmere-render")
        if os.path.isfile(beside) and os.access(beside, os.X_OK):
            return beside
    return find_renderer(explicit)


def main(argv=None):
    arguments = _arguments(argv)
    report = lambda text: print(f"dunmere-dataset: {text}", file=sys.stderr, flush=True)
    try:
        plan = VariationPlan.load(arguments.plan)
        items = plan.items(read_source(arguments.source))
        if not items:
            raise SourceError(f"{arguments.source} holds no MIDI files")
        renderer = arguments.renderer if arguments.scheduler else _local_renderer(arguments.renderer)

        if arguments.bench:
            most = arguments.workers or os.cpu_count()
            rows = bench.measure(items, arguments.out, lambda n: DatasetCluster(workers=n), most, renderer, report)
            print(bench.table(rows))
            return 0

        path, failures = run_dataset(items, plan.document, arguments.out,
                                     lambda: DatasetCluster(arguments.workers, arguments.scheduler), renderer,
                                     report=report)
        report(f"results: {path}" + (f" ({failures} items failed: see its failures)" if failures else ""))
        return EXIT_FAILURES if failures else 0
    except (SourceError, PlanError, RunError, FileNotFoundError) as error:
        report(str(error))
        return EXIT_BAD_INPUT
    except KeyboardInterrupt:
        return EXIT_INTERRUPTED
