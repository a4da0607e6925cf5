"""Versions written into every dataset's results manifest."""

import os

TOOL_VERSION = "1.0.0"

# The clone this package sits in, at tools/dataset/dunmere_dataset.
CLONE_FOLDER = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__)))))
IDENTITY_FILE = os.path.join(CLONE_FOLDER, "IDENTITY")


def read_identity(path=IDENTITY_FILE):
    """The KEY="value" lines of the instrument's IDENTITY file; empty when it is not there."""
    values = {}
    try:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                line = line.strip()
                if not line or line.startswith("#") or "=" not in line:
                    continue
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip().strip('"')
    except OSError:
        pass
    return values


def instrument_version():
    identity = read_identity()
    return {
        "product": identity.get("PRODUCT_NAME", "unknown"),
        "plugin_version": identity.get("PLUGIN_VERSION", "unknown"),
    }
