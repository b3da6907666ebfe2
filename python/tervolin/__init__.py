"""Dynamometer cards of sucker-rod pumping wells: decoding, analysis, pump
cards and stored cards, on numpy arrays (the extension tervolin._tervolin
over libtervolin.so)."""
from tervolin._tervolin import *  # noqa: F401,F403
from tervolin._tervolin import __doc__  # noqa: F401
