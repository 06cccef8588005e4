"""Loads a recording that quorvel converted into MAT-files: every numbered
part and every file of a split set found, checked and joined.

    import quorvel
    rec = quorvel.load("run1.mat")            # or run1_03.mat, run1.fif, run1.fif.gz
    rec.data, rec.time, rec.label, rec.unit    # channels x samples in fT/cm, fT, uV, ...
"""
from ._load import TAnnotations, TDigitisedPoints, TRecording, load
from ._rules import TLoadError

__all__ = ["load", "TRecording", "TAnnotations", "TDigitisedPoints", "TLoadError"]
