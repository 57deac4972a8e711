#!/usr/bin/env python3
"""The installed window: started from the path its desktop entry names, it
shows its controls and finds its Chinese translation (Language=1) wherever it
was installed. Usage: installed_scenarios.py PROGRAM"""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsplink_e2e import E2EError, run_scenarios  # noqa: E402


def has_chinese(text):
    return any("\u4e00" <= ch <= "\u9fff" for ch in text)


def chinese_window(app):
    app.find("CH1 mute")
    tree = io.StringIO()
    app.dump(tree)
    if not has_chinese(tree.getvalue()):
        raise E2EError("no Chinese text in the window started with Language=1: the translation "
                       "was not found. The window showed:\n%s" % tree.getvalue()[:2000])
    app.close()


SCENARIOS = [
    ("chinese_window", chinese_window, {"language": 1}),
]

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
