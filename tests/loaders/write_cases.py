"""Writes every loader case into DIR: the synthetic recordings, and, given
the quorvel and fiffgen programs, real conversions checked against
MNE-Python's reading of the FIFF files.

    /usr/bin/python3 write_cases.py DIR [QUORVEL FIFFGEN]
"""
import os
import sys

from loader_cases import save_case
from synthetic_recordings import CASES, write_synthetic_fixtures


def write_cases(directory, quorvel=None, fiffgen=None):
    models = write_synthetic_fixtures(directory)
    cases = list(CASES)
    if quorvel:
        from real_conversions import REAL_CASES, write_real_fixtures
        models.update(write_real_fixtures(directory, quorvel, fiffgen))
        cases += REAL_CASES
    for case in cases:
        save_case(directory, case, models[case.fixture])
    return [case.name for case in cases]


if __name__ == "__main__":
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    names = write_cases(os.path.abspath(sys.argv[1]), *[os.path.abspath(p) for p in sys.argv[2:]])
    print(f"write_cases: {len(names)} cases in {sys.argv[1]}")
