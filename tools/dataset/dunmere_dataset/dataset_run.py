"""A dataset run: skip what is finished, render the rest on the cluster, write the results manifest."""

import fcntl
import json
import os
import shutil

from distributed import as_completed

from .identity import TOOL_VERSION, instrument_version
from .item_render import PARTIAL_FOLDER, finished_item, render_item
from .progress import ProgressBar

MANIFEST_NAME = "results-manifest"
LOCK_NAME = ".dunmere-dataset.lock"


class RunError(Exception):
    pass


class OutputFolder:
    """OUT, held by one run at a time."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        try:
            os.makedirs(self.path, exist_ok=True)
            self._lock = open(os.path.join(self.path, LOCK_NAME), "w")
        except OSError as error:
            raise RunError(f"{self.path} cannot hold the dataset: {error.strerror or error}") from error
        try:
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError as error:
            self._lock.close()
            raise RunError(f"another run is writing {self.path}") from error

    def remove_partial_work(self):
        shutil.rmtree(os.path.join(self.path, PARTIAL_FOLDER), ignore_errors=True)

    def write_manifest(self, document):
        path = os.path.join(self.path, MANIFEST_NAME + ".json")
        temporary = path + ".partial"
        with open(temporary, "w", encoding="utf-8") as stream:
            json.dump(document, stream, indent=1, sort_keys=True)
            stream.write("\n")
        os.replace(temporary, path)
        return path

    def close(self):
        self._lock.close()


def manifest(plan, results, complete):
    done = sorted((r for r in results.values() if r["status"] == "done"), key=lambda r: r["name"])
    failed = sorted((r for r in results.values() if r["status"] != "done"), key=lambda r: r["name"])
    return {
        "tool": {"name": "dunmere-dataset", "version": TOOL_VERSION},
        "instrument": dict(instrument_version(),
                           renderer_sha256=sorted({r["renderer_sha256"] for r in done if "renderer_sha256" in r})),
        "plan": plan,
        "complete": complete,
        "audio_seconds": round(sum(r["audio_seconds"] for r in done), 6),
        "items": [{"name": r["name"], "audio_seconds": r["audio_seconds"], "files": r["files"]} for r in done],
        "failures": [{"name": r["name"], "reason": r["reason"]} for r in failed],
    }


def _failure(name, error):
    return {"name": name, "status": "failed", "reason": f"{type(error).__name__}: {error}"}


def run_dataset(items, plan_document, out, cluster_factory, renderer=None, stream=None, report=print):
    """Renders every item not finished yet; returns the results manifest's path and the number of failures."""
    if any(item["name"] == MANIFEST_NAME for item in items):
        raise RunError(f"an item may not be named {MANIFEST_NAME}")
    folder = OutputFolder(out)
    results = {}
    try:
        pending = []
        for item in items:
            finished = finished_item(item, folder.path)
            if finished is not None:
                results[item["name"]] = finished
            else:
                pending.append(item)
        report(f"{len(items)} items: {len(results)} already finished, {len(pending)} to render")
        if pending:
            _render(pending, folder, cluster_factory, renderer, results, stream, report)
        folder.remove_partial_work()
        path = folder.write_manifest(manifest(plan_document, results, complete=True))
        return path, sum(1 for r in results.values() if r["status"] != "done")
    except KeyboardInterrupt:
        # Items whose workers finished them before the client heard are complete on disk.
        for item in items:
            if item["name"] not in results:
                finished = finished_item(item, folder.path)
                if finished is not None:
                    results[item["name"]] = finished
        folder.remove_partial_work()
        path = folder.write_manifest(manifest(plan_document, results, complete=False))
        report(f"stopped: {len(results)} of {len(items)} items recorded in {path}; run again to finish")
        raise
    finally:
        folder.close()


def _render(pending, folder, cluster_factory, renderer, results, stream, report):
    cluster = cluster_factory()
    try:
        report(f"workers: {cluster.worker_count()}")
        dashboard = cluster.dashboard()
        report(f"dashboard: {dashboard}" if dashboard
               else "dashboard: none served (Dask draws it with bokeh, which is not installed)")
        progress = ProgressBar(len(pending), **({"stream": stream} if stream else {}))
        futures = {
            cluster.client.submit(render_item, item, folder.path, renderer, key=f"render-{item['name']}", pure=False):
                item["name"]
            for item in pending
        }
        try:
            for future in as_completed(futures):
                name = futures[future]
                if future.status == "error":
                    result = _failure(name, future.exception())
                else:
                    result = future.result()
                results[name] = result
                progress.add(result)
        finally:
            progress.close()
            for future in futures:
                future.cancel()
    finally:
        cluster.close()
