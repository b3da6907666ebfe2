"""Dynamometer cards of sucker-rod pumping wells: decoding, analysis, pump
cards and stored cards, on numpy arrays (the extension tervolin._tervolin
over libtervolin.so)."""
import difflib as _difflib
import functools as _functools
import numbers as _numbers
import re as _re

from tervolin._tervolin import *  # noqa: F401,F403
from tervolin._tervolin import __doc__, __version__, CONDITIONS  # noqa: F401
from tervolin import _tervolin


def _parameters(message):
    """The (name, type, required) of each parameter of each overload a
    pybind11 "incompatible arguments" message lists, or None when one of
    them takes any keyword."""
    overloads = []
    for line in _re.findall(r"^\s*\d+\. [\w.]*\((.*)\)(?: -> \S+)?$", message, _re.M):
        if "**" in line:
            return None
        found = list(_re.finditer(r"(?:^|, )(\w+): ", line))
        params = []
        for i, m in enumerate(found):
            end = found[i + 1].start() if i + 1 < len(found) else len(line)
            declared = line[m.end():end]
            params.append((m.group(1), declared.split(" = ")[0], " = " not in declared))
        overloads.append([p for p in params if p[0] != "self"])
    return overloads


def _short_message(name, message, args, kwargs):
    """What went wrong in a call pybind11 refused, in a line: the keyword
    that is not one (with the likeliest meant), the argument missing, or
    the argument of the wrong type; never the values given."""
    overloads = _parameters(message)
    if not overloads:
        return None
    known = {p[0] for params in overloads for p in params}
    for keyword in kwargs:
        if keyword not in known:
            text = f"{name}() got an unexpected keyword argument {keyword!r}"
            close = _difflib.get_close_matches(keyword, sorted(known), n=1)
            return text + (f"; did you mean {close[0]!r}?" if close else "")
    params = overloads[0]
    given = dict(zip((p[0] for p in params), args))
    given.update(kwargs)
    if len(args) > len(params):
        return f"{name}() takes at most {len(params)} arguments ({len(args)} given)"
    for pname, _, required in params:
        if required and pname not in given:
            return f"{name}() missing required argument {pname!r}"
    for pname, declared, _ in params:
        if pname not in given:
            continue
        value = given[pname]
        if declared in ("float", "int") and (isinstance(value, (str, bytes, bool)) or
                                              not isinstance(value, _numbers.Real)):
            return f"{name}(): {pname} must be a number, not {type(value).__name__}"
        if declared == "str" and not isinstance(value, str):
            return f"{name}(): {pname} must be a text, not {type(value).__name__}"
    kinds = ", ".join(f"{k}={type(v).__name__}" for k, v in given.items())
    return f"{name}(): an argument has the wrong type ({kinds})"


def _shortened(name, call, method=False):
    @_functools.wraps(call)
    def checked(*args, **kwargs):
        try:
            return call(*args, **kwargs)
        except TypeError as error:
            text = str(error)
            if "incompatible" not in text:
                raise
            short = _short_message(name, text, args[1:] if method else args, kwargs)
            if short is None:
                raise
        raise TypeError(short)
    return checked


# pybind11's own message for a call it cannot match lists every value
# given (a card's arrays: thousands of characters) and never names the
# keyword that was misspelt: every function and constructor of the
# extension answers through _shortened instead.
for _name, _value in vars(_tervolin).items():
    if _name.startswith("_"):
        continue
    if type(_value).__name__ == "builtin_function_or_method":
        globals()[_name] = _shortened(_name, _value)
    elif isinstance(_value, type) and "__init__" in vars(_value):
        _value.__init__ = _shortened(_name, vars(_value)["__init__"], method=True)
del _name, _value
