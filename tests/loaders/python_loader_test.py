"""The Python loader over every loader case (write_cases.py), the README's
example, and the package installed into a virtual environment as the
README says. It fails,
never skips, without numpy, scipy or MNE-Python.

    /usr/bin/python3 python_loader_test.py QUORVEL FIFFGEN SOURCE_DIR VERSION
"""
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
QUORVEL = FIFFGEN = SOURCE_DIR = VERSION = None

try:
    import numpy as np
    import scipy.io  # noqa: F401 (the loader's own dependency, named here so its absence fails first)
except ImportError as error:
    sys.exit(f"python_loader_test: numpy and scipy are needed ({error}); scripts/setup.sh installs them")


def texts(cell):
    return [str(item[0]) if item.size else "" for item in np.asarray(cell, dtype=object).reshape(-1)]


def numbers(value):
    return np.asarray(value, dtype=float).reshape(-1)


def readme_example(language):
    """The first block of LANGUAGE in the README's section on the loaders."""
    lines, inside, taking = [], False, None
    with open(os.path.join(SOURCE_DIR, "README.md")) as readme:
        for line in readme:
            if line.startswith("## "):
                inside = line.strip() == "## Loading a converted recording"
            elif inside and taking is None and line.strip() == "```" + language:
                taking = True
            elif taking and line.strip() == "```":
                break
            elif taking:
                lines.append(line)
    return "".join(lines)


# expected field -> what of the loaded recording it describes, and how it compares
# Annotation onsets and durations are singles in a FIFF file; readers that
# add the file's start before or after the rounding differ by this much.
SECONDS_IN_SINGLES = 1e-6

COMPARED = {
    "data": (lambda r: r.data, "matrix"),
    "time": (lambda r: r.time, "vector"),
    "label": (lambda r: r.label, "texts"),
    "type": (lambda r: r.type, "texts"),
    "unit": (lambda r: r.unit, "texts"),
    "coil": (lambda r: r.coil, "vector"),
    "fsample": (lambda r: r.fsample, "vector"),
    "first_sample": (lambda r: r.first_sample, "vector"),
    "gaps": (lambda r: r.gaps, "matrix"),
    "annot_onset": (lambda r: r.annotations.onset, "vector"),
    "annot_duration": (lambda r: r.annotations.duration, "vector"),
    "annot_label": (lambda r: r.annotations.label, "texts"),
    "events": (lambda r: r.events, "matrix"),
    "dig_points": (lambda r: r.dig.points, "matrix"),
    "dig_kind": (lambda r: r.dig.kind, "vector"),
    "dig_number": (lambda r: r.dig.number, "vector"),
    "meas_date_utc": (lambda r: r.meas_date_utc, "text"),
    "meg2head": (lambda r: r.meg2head, "transformation"),
    "head2mri": (lambda r: r.head2mri, "transformation"),
    "bads": (lambda r: r.bads, "texts"),
}


class LoaderCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.dir.cleanup)
        from write_cases import write_cases
        write_cases(cls.dir.name, QUORVEL, FIFFGEN)
        cls.case_files = sorted(glob.glob(os.path.join(cls.dir.name, "cases", "*.mat")))

    def test_every_case(self):
        import quorvel
        from loader_cases import read_case
        self.assertTrue(self.case_files)
        for path in self.case_files:
            with self.subTest(case=os.path.basename(path)):
                target, options, fieldtrip, refusal, expected = read_case(path)
                if fieldtrip:
                    continue  # FieldTrip's structure is the MATLAB loader's alone
                if refusal is not None:
                    with self.assertRaises(quorvel.TLoadError) as refused:
                        quorvel.load(target, **options)
                    for word in refusal:
                        self.assertIn(word, str(refused.exception))
                else:
                    self.check_recording(quorvel.load(target, **options), expected)

    def test_readme_python_example(self):
        # Run as printed, but for the folder the tree lies in, on the
        # recording of the README's name.
        if QUORVEL is None:
            self.skipTest("the README's recording is a real conversion; none without quorvel")
        example = readme_example("python").replace("/opt/quorvel", SOURCE_DIR)
        self.assertIn("quorvel.load(", example)
        ran = subprocess.run([sys.executable, "-c", example], capture_output=True, text=True,
                             cwd=os.path.join(self.dir.name, "fixtures", "readme"),
                             env=dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "python")))
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn("(311, 25000) ['fT/cm', 'fT/cm', 'fT']", ran.stdout)

    def check_recording(self, recording, expected):
        compared = [name for name in COMPARED if name in expected]
        self.assertIn("data", compared)
        for name in compared:
            read, how = COMPARED[name]
            actual, wanted = read(recording), expected[name]
            message = f"field {name}"
            if how == "texts":
                self.assertEqual(list(actual), texts(wanted), message)
            elif how == "text":
                self.assertEqual(actual, str(wanted[0]) if wanted.size else None, message)
            elif how == "transformation" and wanted.size == 0:
                self.assertIsNone(actual, message)
            elif how == "vector":
                np.testing.assert_allclose(numbers(actual), numbers(wanted), rtol=1e-12,
                                           atol=SECONDS_IN_SINGLES if name.startswith("annot_") else 0,
                                           err_msg=message)
            else:
                self.assertEqual(np.shape(actual), wanted.shape, message)
                np.testing.assert_allclose(actual, wanted, rtol=1e-12, atol=0, equal_nan=True,
                                           err_msg=message)


class DamagedFiles(unittest.TestCase):
    """Damaged MAT-files as a load meets them: beside a recording, named
    like one of its parts, they are passed over; named themselves, they
    load or are refused with the loader's own error, never another."""

    @staticmethod
    def damage(data, rng, trial):
        damaged = bytearray(data)
        if trial % 3 == 0:      # cut anywhere
            return damaged[:rng.randrange(len(damaged))]
        if trial % 3 == 1:      # a few bytes anywhere
            for _ in range(rng.randrange(1, 6)):
                damaged[rng.randrange(len(damaged))] = rng.randrange(256)
            return damaged
        at = rng.randrange(128, len(damaged) - 8) // 8 * 8    # a word where tags lie
        damaged[at:at + 4] = rng.randrange(2 ** 32).to_bytes(4, "little")
        return damaged

    def test_damaged_files_beside_a_recording_and_named(self):
        import quorvel
        from synthetic_recordings import write_synthetic_fixtures
        with tempfile.TemporaryDirectory() as scratch:
            write_synthetic_fixtures(scratch)
            folder = os.path.join(scratch, "fixtures", "parts")
            whole = quorvel.load(os.path.join(folder, "run1.fif")).data
            # Another FIFF file's conversion: what its Manifest says never concerns run1.fif.
            with open(os.path.join(scratch, "fixtures", "names.v2", "rec.mat"), "rb") as f:
                other = f.read()
            damaged = os.path.join(folder, "run1_09.mat")
            rng = random.Random(7)
            for trial in range(150):
                with open(damaged, "wb") as f:
                    f.write(self.damage(other, rng, trial))
                with self.subTest(trial=trial):
                    for name in ("run1.fif", "run1_01.mat"):
                        np.testing.assert_array_equal(quorvel.load(os.path.join(folder, name)).data, whole)
                    try:
                        quorvel.load(damaged)
                    except quorvel.TLoadError:
                        pass


class RuleTable(unittest.TestCase):
    """The rules both loaders follow, and the converter's list of variables,
    are one file each, copied into both packages."""

    def table(self, package, name):
        folder = {"python": ("python", "quorvel"), "matlab": ("matlab", "+quorvel", "+internal")}[package]
        with open(os.path.join(SOURCE_DIR, *folder, name), "rb") as f:
            return f.read()

    def test_both_loaders_carry_the_same_tables(self):
        for name in ("rules.json", "variables.json"):
            with self.subTest(table=name):
                self.assertEqual(self.table("python", name), self.table("matlab", name))

    def test_the_variables_read_are_the_converters(self):
        rules = json.loads(self.table("python", "rules.json"))
        written = {v["name"]: v for v in json.loads(self.table("python", "variables.json"))["variables"]}
        read = rules["read"]
        for name in [rules["manifest"]["variable"], read["samples"]] + read["placement"] + read["measurement"] + \
                read["annotations"] + read["events"]:
            self.assertIn(name, written)
        # Read from one part of each file: every part must hold the same.
        for name in read["measurement"] + read["annotations"] + read["events"]:
            self.assertEqual(written[name]["part"], "repeated", name)
        self.assertEqual(written[rules["manifest"]["variable"]]["part"], "own")

    def test_each_refusal_is_made_by_both_loaders(self):
        rules = json.loads(self.table("python", "rules.json"))
        keys = set(rules["refusals"]) | set(rules["pieces"])
        # The keys each loader names in its code, as quoted words.
        sources = {"python": ("python/quorvel/*.py", r'"(\w+)"'), "matlab": ("matlab/+quorvel/**/*.m", r"'(\w+)'")}
        for language, (pattern, quoted) in sources.items():
            named = set()
            for path in glob.glob(os.path.join(SOURCE_DIR, pattern), recursive=True):
                with open(path, encoding="utf-8") as f:
                    named.update(re.findall(quoted, f.read()))
            with self.subTest(language=language):
                self.assertEqual(keys - named, set())


class Installation(unittest.TestCase):
    """The package as a user installs it: pip into a virtual environment
    that sees Debian's numpy and scipy, from a copy of the python folder."""

    def test_pip_installs_the_package_into_a_venv(self):
        with tempfile.TemporaryDirectory() as scratch:
            source = shutil.copytree(os.path.join(SOURCE_DIR, "python"), os.path.join(scratch, "python"))
            venv = os.path.join(scratch, "venv")
            subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
            python = os.path.join(venv, "bin", "python")
            # No index: the build needs only the system's setuptools, so no network either.
            install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                                      source], capture_output=True, text=True,
                                     env=dict(os.environ, PIP_DISABLE_PIP_VERSION_CHECK="1"))
            self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
            shown = subprocess.run([python, "-c", "import importlib.metadata as m, quorvel; "
                                    "print(m.version('quorvel'), quorvel.load.__module__, quorvel.__file__)"],
                                   capture_output=True, text=True, cwd=scratch)
            self.assertEqual(shown.returncode, 0, shown.stderr)
            version, module, location = shown.stdout.split()
            self.assertEqual((version, module), (VERSION, "quorvel._load"))
            self.assertTrue(location.startswith(venv), location)

    def test_the_package_version_is_the_projects(self):
        with open(os.path.join(SOURCE_DIR, "python", "pyproject.toml"), "rb") as f:
            project = tomllib.load(f)["project"]
        self.assertEqual(project["version"], VERSION)
        self.assertEqual(sorted(project["dependencies"]), ["numpy", "scipy"])


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    VERSION = sys.argv.pop(4)
    SOURCE_DIR = os.path.abspath(sys.argv.pop(3))
    # "-" for both leaves out the real conversions (a quick run while developing).
    FIFFGEN, QUORVEL = [None if p == "-" else os.path.abspath(p) for p in (sys.argv.pop(2), sys.argv.pop(1))]
    sys.path.insert(0, HERE)
    sys.path.insert(0, os.path.join(SOURCE_DIR, "python"))
    unittest.main()
