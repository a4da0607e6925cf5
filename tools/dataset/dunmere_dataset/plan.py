"""The variation plan: which settings each item is rendered with, drawn from a seed.

A plan is a JSON object:

    {
      "seed": 7,                      // the dataset's seed (default 0)
      "variants": 2,                  // renders of every source file (default 1)
      "render": {"rate": 48000, "channels": 1, "bits": 24, "tail": 2},
      "state": ["clean.state", "crunch.state"],  // saved states to start from, beside the plan
      "parameters": {                 // any ID dunmere-render --set takes, set after the state
        "tuning": [0, 0, 2, 6],       // a list: one of them, equally likely
        "capo": {"choice": [0, 2, 5], "weights": [4, 1, 1]},
        "pickup": {"integer": [0, 2]},
        "bridge_tone": {"uniform": [4, 10]},
        "strum": 0                    // a single value: always that
      },
      "tempo_scale": {"uniform": [0.9, 1.1]},
      "humanise": {"velocity_spread": 6, "timing_spread_ms": 4}
    }

A parameter the renderer gains later is a new key under "parameters". Every
setting is drawn from its own stream, seeded by the dataset's seed, the item's
name and the setting's key, so an item's settings do not change when items or
keys are added, and a dataset is the same every time it is made from its plan.
"""

import hashlib
import json
import os
import random

PLAN_KEYS = {"seed", "variants", "render", "state", "parameters", "tempo_scale", "humanise"}
RENDER_OPTIONS = {"rate", "channels", "bits", "tail", "block"}
HUMANISE_KEYS = {"velocity_spread", "timing_spread_ms"}
DEFAULT_RENDER = {"rate": 48000, "channels": 1, "bits": 24, "tail": 2}
DRAWN_DIGITS = 4  # uniform draws are rounded, so the settings file and the renderer see one value


class PlanError(Exception):
    pass


def _check_variation(key, variation):
    if isinstance(variation, bool) or isinstance(variation, (int, float, str)):
        return
    if isinstance(variation, list):
        if not variation:
            raise PlanError(f"'{key}': an empty list has nothing to choose from")
        return
    if isinstance(variation, dict) and len(variation.keys() - {"weights"}) == 1:
        kind = next(iter(variation.keys() - {"weights"}))
        values = variation[kind]
        if kind == "choice" and isinstance(values, list) and values:
            weights = variation.get("weights")
            if weights is None or (isinstance(weights, list) and len(weights) == len(values)
                                   and all(isinstance(w, (int, float)) and w >= 0 for w in weights)
                                   and sum(weights) > 0):
                return
            raise PlanError(f"'{key}': weights must be one non-negative number per choice")
        if kind in ("uniform", "integer") and "weights" not in variation and isinstance(values, list) and len(values) == 2 \
                and all(isinstance(v, (int, float)) for v in values) and values[0] <= values[1]:
            return
    raise PlanError(f"'{key}': a value is a number or text, a list to choose from, "
                    "{\"choice\": [...], \"weights\": [...]}, {\"uniform\": [low, high]} or {\"integer\": [low, high]}")


def _draw(variation, rng):
    if isinstance(variation, list):
        return rng.choice(variation)
    if isinstance(variation, dict):
        if "choice" in variation:
            return rng.choices(variation["choice"], weights=variation.get("weights"))[0]
        if "uniform" in variation:
            return round(rng.uniform(*variation["uniform"]), DRAWN_DIGITS)
        low, high = variation["integer"]
        return rng.randint(int(low), int(high))
    return variation


def stream_seed(*parts):
    """A 64-bit seed from the parts' text: the same on every machine and every Python."""
    digest = hashlib.sha256("\0".join(str(p) for p in parts).encode("utf-8")).digest()
    return int.from_bytes(digest[:8], "little")


class VariationPlan:
    def __init__(self, plan=None, folder="."):
        plan = {} if plan is None else plan
        if not isinstance(plan, dict):
            raise PlanError("a plan is a JSON object")
        self.document = plan  # as written, for the results manifest
        unknown = plan.keys() - PLAN_KEYS
        if unknown:
            raise PlanError(f"unknown plan keys: {', '.join(sorted(unknown))} (known: {', '.join(sorted(PLAN_KEYS))})")
        self.seed = plan.get("seed", 0)
        self.variants = plan.get("variants", 1)
        if not isinstance(self.variants, int) or isinstance(self.variants, bool) or self.variants < 1:
            raise PlanError("'variants' must be a whole number from 1")
        self.render = dict(DEFAULT_RENDER, **plan.get("render", {}))
        if self.render.keys() - RENDER_OPTIONS:
            raise PlanError(f"unknown render options: {', '.join(sorted(self.render.keys() - RENDER_OPTIONS))}")
        self.parameters = plan.get("parameters", {})
        self.state = plan.get("state")
        self.folder = os.path.abspath(folder)  # where the plan's state files are named from
        self.tempo_scale = plan.get("tempo_scale", 1.0)
        self.humanise = dict({"velocity_spread": 0, "timing_spread_ms": 0}, **plan.get("humanise", {}))
        if not isinstance(self.parameters, dict):
            raise PlanError("'parameters' is an object of parameter IDs")
        if self.humanise.keys() - HUMANISE_KEYS:
            raise PlanError(f"unknown humanise keys: {', '.join(sorted(self.humanise.keys() - HUMANISE_KEYS))}")
        for key, variation in self.parameters.items():
            _check_variation(key, variation)
        _check_variation("tempo_scale", self.tempo_scale)
        if self.state is not None:
            _check_variation("state", self.state)
        for key, variation in self.humanise.items():
            _check_variation(key, variation)

    @classmethod
    def load(cls, path):
        if path is None:
            return cls()
        try:
            with open(path, encoding="utf-8") as stream:
                return cls(json.load(stream), os.path.dirname(path))
        except (OSError, UnicodeDecodeError, ValueError) as error:
            raise PlanError(f"the plan {path} cannot be read: {error}") from error

    def items(self, source_items):
        """The settings of every item to render, in a stable order."""
        drawn = []
        for source in source_items:
            variants = source.overrides.get("variants", self.variants)
            for variant in range(1, variants + 1):
                name = source.name if variants == 1 else f"{source.name}-v{variant:02d}"
                drawn.append(self._settings(name, source))
        return drawn

    def _settings(self, name, source):
        item_seed = stream_seed(self.seed, name)

        def drawn(key, variation):
            if key in source.overrides:
                variation = source.overrides[key]
                _check_variation(key, variation)
            return _draw(variation, random.Random(stream_seed(item_seed, key)))

        plan_keys = {"variants", "tempo_scale", "state"} | HUMANISE_KEYS
        parameter_variations = dict(self.parameters)
        parameter_variations.update({k: v for k, v in source.overrides.items() if k not in plan_keys})
        tempo_scale = drawn("tempo_scale", self.tempo_scale)
        if not isinstance(tempo_scale, (int, float)) or tempo_scale <= 0:
            raise PlanError(f"{name}: tempo_scale must be a positive number")
        settings = {
            "name": name,
            "source": source.midi_path,
            "seed": item_seed,
            "render": dict(self.render),
            "parameters": {key: drawn(key, variation) for key, variation in sorted(parameter_variations.items())},
            "tempo_scale": tempo_scale,
            "humanise": {key: drawn(key, variation) for key, variation in sorted(self.humanise.items())},
        }
        if "state" in source.overrides or self.state is not None:
            state = drawn("state", self.state)
            if not isinstance(state, str):
                raise PlanError(f"{name}: a state is the name of a saved state file, not {state!r}")
            settings["state"] = os.path.join(self.folder, state)  # a manifest's states are absolute already
        return settings
