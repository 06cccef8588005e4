"""The coils the converter's table places, held against MNE-Python's reading
of the same FIFF files: for types placed by FieldTrip's rules, FieldTrip's
formula on MNE-Python's channel locations with its device-to-head
transformation applied (0.3 mm along the normal, 8.4 mm along x, 50 mm for
the babySQUID); for the others, MNE-Python's own point definitions. Files
written by fiffgen and by MNE-Python with every kind of coil.

    /usr/bin/python3 coil_geometry_mne_test.py DRIVER FIFFGEN
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import mne
    import numpy as np
    from mne.forward._make_forward import _create_meg_coils
    from mne.io.tag import _loc_to_coil_trans
    from mne.transforms import Transform, apply_trans
except ImportError as error:  # a missing reference is a failure, never a skip
    sys.exit(f"coil_geometry_mne_test: MNE-Python is needed ({error}); scripts/setup.sh installs python3-mne")

DRIVER = FIFFGEN = None
F = mne.io.constants.FIFF

# FieldTrip's rules: (offset along x, offset along the normal, weight) of each coil
FIELDTRIP = {
    3022: [(0, 0.0003, 1)], 3023: [(0, 0.0003, 1)], 3024: [(0, 0.0003, 1)], 8101: [(0, 0.0003, 1)],
    2: [(-0.0084, 0.0003, -1), (0.0084, 0.0003, 1)], 3012: [(-0.0084, 0.0003, -1), (0.0084, 0.0003, 1)],
    3013: [(-0.0084, 0.0003, -1), (0.0084, 0.0003, 1)], 3014: [(-0.0084, 0.0003, -1), (0.0084, 0.0003, 1)],
    7001: [(0, 0, 1), (0, 0.050, -1)],
}
# Every MEG coil type MNE-Python defines, with the FIFF kind of its channel;
# accuracy 0 is its point definitions.
REFERENCES = {4003, 4004, 4005, 5002, 5003, 5004, 6002, 7004, 7502, 7503}
COIL_TYPES = [2, 2000, 3012, 3013, 3014, 3015, 3022, 3023, 3024, 3025, 4001, 4002, 4003, 4004, 4005, 5001,
              5002, 5003, 5004, 6001, 6002, 7001, 7002, 7003, 7004, 7501, 7502, 7503, 8001, 8002, 8101, 8201,
              9001, 9101, 9102]
# CTF gradiometers at compensation grade 3 (MNE-Python wants one grade on all
# MEG channels) and their references.
GRADED = [5001 + 3 * 65536] * 3 + [5002, 5003, 5004]


class CoilPlacing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def place(self, path):
        run = subprocess.run([DRIVER, path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return {c["name"]: c for c in json.loads(run.stdout)}

    def assert_agrees(self, path):
        raw = mne.io.read_raw_fif(path, verbose="error")
        info = raw.info
        to_head = info["dev_head_t"]["trans"] if info["dev_head_t"] is not None else np.eye(4)
        placed = self.place(path)
        meg = [ch for ch in info["chs"] if ch["kind"] in (F.FIFFV_MEG_CH, F.FIFFV_REF_MEG_CH)]
        self.assertEqual(sorted(placed), sorted(ch["ch_name"] for ch in meg))
        for ch, mne_coil in zip(meg, _create_meg_coils(meg, 0)):
            got = np.array(placed[ch["ch_name"]]["coils"])
            t = to_head @ _loc_to_coil_trans(ch["loc"])
            with self.subTest(channel=ch["ch_name"], coil_type=ch["coil_type"]):
                np.testing.assert_allclose(got[:, 3:6], np.tile(t[:3, 2], (len(got), 1)), atol=1e-12)
                rule = FIELDTRIP.get(int(ch["coil_type"]))
                if rule is not None:
                    self.assertEqual(placed[ch["ch_name"]]["source"], "fieldtrip")
                    want = [t[:3, 3] + x * t[:3, 0] + z * t[:3, 2] for x, z, _ in rule]
                    np.testing.assert_allclose(got[:, :3], want, atol=1e-12)
                    np.testing.assert_array_equal(got[:, 6], [w for _, _, w in rule])
                else:
                    # MNE-Python's points, in its order; planar weights as
                    # field differences
                    self.assertEqual(placed[ch["ch_name"]]["source"], "mne")
                    points = apply_trans(to_head, mne_coil["rmag"])
                    weights = np.sign(mne_coil["w"])
                    order = np.argsort(weights) if len(got) == 2 and got[0, 6] < 0 else slice(None)
                    np.testing.assert_allclose(got[:, :3], points[order], atol=1e-12)
                    np.testing.assert_array_equal(got[:, 6], weights[order])

    def test_fiffgen_layouts(self):
        for args in [["--hpi"], ["--mag-coil", "3024"], ["--meg", "axial", "--hpi"]]:
            with self.subTest(args=args):
                path = os.path.join(self.dir.name, "coils_raw.fif")
                run = subprocess.run([FIFFGEN, "--seconds", "1", "--eeg", "4", *args, path],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_agrees(path)

    def test_every_coil_type_mne_python_defines(self):
        for name, coil_types in [("every_coil_raw.fif", COIL_TYPES), ("graded_raw.fif", GRADED)]:
            with self.subTest(file=name):
                self.assert_agrees(self.write_coils(name, coil_types))

    def write_coils(self, name, coil_types):
        names = [f"MEG {k:03d}" for k in range(len(coil_types))] + ["EEG 001", "STI 014"]
        info = mne.create_info(names, 1000.0, ["mag"] * len(coil_types) + ["eeg", "stim"])
        rng = np.random.default_rng(5)
        with info._unlock():
            for ch, coil_type in zip(info["chs"], coil_types):
                ch["coil_type"] = coil_type
                ch["kind"] = F.FIFFV_REF_MEG_CH if coil_type & 0xFFFF in REFERENCES else F.FIFFV_MEG_CH
                # a rotated sensor frame somewhere around the head
                q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
                ch["loc"] = np.concatenate([rng.normal(0, 0.08, 3), q.T.ravel()])
            angle = 0.4
            trans = np.eye(4)
            trans[:2, :2] = [[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]]
            trans[:3, 3] = [0.003, -0.012, 0.041]
            info["dev_head_t"] = Transform("meg", "head", trans)
        path = os.path.join(self.dir.name, name)
        mne.io.RawArray(np.zeros((len(names), 100)), info, verbose="error").save(path, verbose="error")
        return path


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    FIFFGEN = os.path.abspath(sys.argv.pop(2))
    DRIVER = os.path.abspath(sys.argv.pop(1))
    mne.set_log_level("error")
    unittest.main()
