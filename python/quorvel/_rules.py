"""The rules both loaders follow: rules.json, the same file as the one
beside the MATLAB loader, names the variables to read, the file names to
look for, the numbers to decide by and the words of every refusal."""
import json
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
PLACEHOLDER = re.compile(r"\{(\w+)\}")


def read_table(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


RULES = read_table("rules.json")


class TLoadError(ValueError):
    """A recording that cannot be loaded as asked, with the reason and the
    files concerned."""


def text_of_value(value):
    """A value as the rules put it into words: a text as it is, a whole
    number in digits, another number as %g, a list joined by the list
    separator."""
    if isinstance(value, str):
        return value
    if isinstance(value, (list, tuple)):
        return RULES["separators"]["list"].join(text_of_value(v) for v in value)
    number = float(value)
    if math.isnan(number):
        return "NaN"
    if math.isinf(number):
        return "Inf" if number > 0 else "-Inf"
    if number == math.floor(number):
        return str(int(number))
    return f"{number:g}"


def words(template, /, **values):
    return PLACEHOLDER.sub(lambda found: text_of_value(values[found.group(1)]), template)


def piece(key, /, **values):
    return words(RULES["pieces"][key], **values)


def groups(texts):
    return RULES["separators"]["groups"].join(texts)


def refuse(key, /, **values):
    raise TLoadError(words(RULES["refusals"][key], **values))


def round_half_away(value):
    """The nearest whole number, halves away from zero (as MATLAB's round)."""
    if not math.isfinite(value):
        return value
    size = abs(value)
    whole = math.floor(size)
    whole += 1 if size - whole >= 0.5 else 0
    return math.copysign(whole, value)
