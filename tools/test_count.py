#!/usr/bin/env python3
"""Counts the tests that ran from the XML result files the test programs wrote (one file for
each suite's process) and prints "N passed, F failed"; tests that skipped themselves are named on
standard error. ctest itself counts suites."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def count(folder: Path) -> tuple[int, int, list[str]]:
    passed = failed = 0
    skipped: list[str] = []
    for path in sorted(folder.glob("*.xml")):
        for case in ET.parse(path).getroot().iter("testcase"):
            if case.find("failure") is not None or case.find("error") is not None:
                failed += 1
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped.append(f"{case.get('classname')}.{case.get('name')}")
            elif case.get("status", "run") == "run":
                passed += 1
    return passed, failed, skipped


def main() -> int:
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "build/asan/test-results")
    if not folder.is_dir():
        print(f"no test results in {folder}", file=sys.stderr)
        return 1
    passed, failed, skipped = count(folder)
    # A test that skips itself (a check that cannot be made here, such as a read-only file
    # when running as root) is named, not counted as passed.
    for name in skipped:
        print(f"skipped: {name}", file=sys.stderr)
    print(f"{passed} passed, {failed} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
