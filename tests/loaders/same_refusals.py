"""Each refusal of the loader cases in the same words from both loaders:
the Python loader's message against the one run_loader_cases.m wrote for
the MATLAB/Octave loader into DIR/refusals/CASE.txt.

    /usr/bin/python3 same_refusals.py DIR SOURCE_DIR
"""
import glob
import os
import sys

from loader_cases import read_case


def main(directory, source_dir):
    sys.path.insert(0, os.path.join(source_dir, "python"))
    import quorvel
    compared, differing = 0, []
    for path in sorted(glob.glob(os.path.join(directory, "cases", "*.mat"))):
        target, options, fieldtrip, refusal, _ = read_case(path)
        if refusal is None or fieldtrip:
            continue
        case = os.path.basename(path)[:-len(".mat")]
        with open(os.path.join(directory, "refusals", case + ".txt"), encoding="utf-8") as f:
            octave = f.read()
        try:
            quorvel.load(target, **options)
            python = "(not refused)"
        except quorvel.TLoadError as error:
            python = str(error)
        compared += 1
        if python != octave:
            differing.append(f"{case}:\n  Octave: {octave}\n  Python: {python}")
    if differing or not compared:
        sys.exit("refusals in other words:\n" + "\n".join(differing) if differing else "no refusal compared")
    print(f"same_refusals: {compared} refusals in the same words in both loaders")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
