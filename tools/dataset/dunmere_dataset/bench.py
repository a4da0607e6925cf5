"""Throughput of a local cluster for 1, 2, 4 ... N workers: hours of audio per hour of wall clock."""

import os
import shutil
import tempfile
import time

from distributed import wait

from .item_render import render_item

ITEMS_PER_WORKER = 6  # every count gets at least this many items per worker, so none waits on a lone straggler


def worker_counts(most):
    counts = []
    count = 1
    while count < most:
        counts.append(count)
        count *= 2
    counts.append(most)
    return counts


def _render_and_discard(item, scratch, renderer):
    """One bench item: rendered as a dataset item is, its files removed at once to keep the disk free."""
    result = render_item(item, scratch, renderer)
    for file in result.get("files", {}):
        os.remove(os.path.join(scratch, file))
    return result


def _bench_items(items, count):
    return [dict(items[i % len(items)], name=f"bench-{i:04d}") for i in range(count)]


def measure(items, out, cluster_factory, most_workers, renderer=None, report=print):
    """Renders the same item list with each worker count; returns [(workers, audio seconds, wall seconds)]."""
    counts = worker_counts(most_workers)
    bench_items = _bench_items(items, max(len(items), ITEMS_PER_WORKER * most_workers))
    os.makedirs(out, exist_ok=True)
    rows = []
    for workers in counts:
        scratch = tempfile.mkdtemp(prefix=f".bench-{workers}-", dir=out)
        cluster = cluster_factory(workers)
        try:
            cluster.client.wait_for_workers(workers)
            started = time.monotonic()
            futures = [cluster.client.submit(_render_and_discard, item, scratch, renderer, pure=False)
                       for item in bench_items]
            wait(futures)
            wall = time.monotonic() - started
            results = [f.result() for f in futures]
        finally:
            cluster.close()
            shutil.rmtree(scratch, ignore_errors=True)
        failed = [r for r in results if r["status"] != "done"]
        if failed:
            reasons = "; ".join(sorted({r["reason"] for r in failed}))
            raise RuntimeError(f"{len(failed)} of {len(results)} bench items failed with {workers} workers: {reasons}")
        audio = sum(r["audio_seconds"] for r in results)
        rows.append((workers, audio, wall))
        report(f"  {workers} workers: {audio / 3600:.3f} h of audio in {wall:.2f} s")
    return rows


def table(rows):
    one = rows[0][1] / rows[0][2]
    lines = ["workers  h audio/h wall  per worker  x one worker  efficiency"]
    for workers, audio, wall in rows:
        throughput = audio / wall
        lines.append(f"{workers:7d}  {throughput:13.0f}  {throughput / workers:10.0f}  {throughput / one:12.2f}"
                     f"  {throughput / one / workers:10.2f}")
    return "\n".join(lines)
