#!/usr/bin/env python3
"""The golden whole-script runner of the test suite: rgs-test itself (tools/rgs_test.py),
as installed for script authors; see its help for the files of a case.
Usage: run_golden.py --rgs BIN [--node] [--no-shell] [--update] DIR_OR_CASE...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from rgs_test import decode_keys, main, run_case  # noqa: E402,F401

if __name__ == "__main__":
    sys.exit(main())
