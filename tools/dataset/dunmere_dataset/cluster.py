"""The Dask client a run works through: a local cluster of worker processes, or a running scheduler."""

import importlib.util
import logging
import os
import signal
import tempfile
import urllib.request
import zipfile

from distributed import Client, LocalCluster

PACKAGE_FOLDER = os.path.dirname(os.path.realpath(__file__))
LOCAL_DASHBOARD_ADDRESS = ":8787"  # Dask moves to a free port when another run holds this one
DASHBOARD_PROBE_SECONDS = 2.0


def _package_archive(folder):
    """The package as a zip a remote worker can import: workers on other machines need not have the clone."""
    handle, path = tempfile.mkstemp(prefix="dunmere_dataset-", suffix=".zip")
    os.close(handle)
    with zipfile.ZipFile(path, "w") as archive:
        for file in sorted(os.listdir(PACKAGE_FOLDER)):
            if file.endswith(".py"):
                archive.write(os.path.join(PACKAGE_FOLDER, file), os.path.join("dunmere_dataset", file))
    return path


class DatasetCluster:
    def __init__(self, workers=None, scheduler=None):
        self.cluster = None
        if scheduler:
            self.client = Client(scheduler)
            archive = _package_archive(PACKAGE_FOLDER)
            try:
                self.client.upload_file(archive)
            finally:
                os.remove(archive)
        else:
            # The workers import this package: the folder above it goes to their path.
            tools_folder = os.path.dirname(PACKAGE_FOLDER)
            path = os.environ.get("PYTHONPATH", "")
            if tools_folder not in path.split(os.pathsep):
                os.environ["PYTHONPATH"] = tools_folder + (os.pathsep + path if path else "")
            dashboard = LOCAL_DASHBOARD_ADDRESS if importlib.util.find_spec("bokeh") else None
            # Ctrl+C reaches the whole process group: the workers (and the renderers they start) inherit
            # an ignored SIGINT, so that only this process hears it and shuts them down in order.
            previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
            try:
                self.cluster = LocalCluster(n_workers=workers or os.cpu_count(), threads_per_worker=1,
                                            processes=True, dashboard_address=dashboard,
                                            silence_logs=logging.CRITICAL)
            finally:
                signal.signal(signal.SIGINT, previous)
            self.client = Client(self.cluster)

    def dashboard(self):
        """The dashboard's address, if the scheduler serves one there (Dask draws it with bokeh)."""
        link = self.client.dashboard_link
        try:
            with urllib.request.urlopen(link, timeout=DASHBOARD_PROBE_SECONDS) as response:
                return link if response.status == 200 else None
        except (OSError, ValueError):
            return None

    def worker_count(self):
        return len(self.client.scheduler_info().get("workers", {}))

    def close(self):
        try:
            self.client.close()
        finally:
            if self.cluster is not None:
                self.cluster.close()
