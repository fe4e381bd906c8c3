#!/usr/bin/env python3
"""Checks the tests a build registers: each has a time limit, so that a hang fails with its name
instead of running into the limit of the whole run, and each GoogleTest test counts a skip as a
skip, not as a pass.

Usage: check-test-limits.py CTEST BUILD_FOLDER
"""
import json
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
tests = json.loads(listing.stdout)["tests"]
faults = []
for test in tests:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if float(properties.get("TIMEOUT", 0)) <= 0:
        faults.append(f"{test['name']}: no time limit (TIMEOUT)")
    command = test.get("command") or []
    if any(arg.startswith("--gtest_filter=") for arg in command):
        skip = properties.get("SKIP_REGULAR_EXPRESSION") or []
        if "SKIPPED" not in (skip if isinstance(skip, str) else " ".join(skip)):
            faults.append(f"{test['name']}: a GoogleTest skip would count as a pass (SKIP_REGULAR_EXPRESSION)")
for fault in faults:
    print(fault)
print(f"{len(tests)} tests, {len(faults)} without a time limit or a skip expression")
sys.exit(1 if faults or not tests else 0)
