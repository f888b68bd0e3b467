# Reads a CSV file as a spreadsheet user's tools do (Python's csv module,
# default dialect, the Japanese code page) and compares the rows named in
# the expected-cells file (JSON: {"rows": n, "cells": {"<row>": [...]}};
# rows 0 = no count check) with what it read. Exit code 0 when they match.
import csv
import json
import sys

with open(sys.argv[1], encoding="cp932", newline="") as f:
    rows = list(csv.reader(f))
with open(sys.argv[2], encoding="utf-8") as f:
    expected = json.load(f)

failed = False
if expected["rows"] and len(rows) != expected["rows"]:
    print(f"{sys.argv[1]}: {len(rows)} rows, expected {expected['rows']}", file=sys.stderr)
    failed = True
for index, cells in expected["cells"].items():
    row = rows[int(index)] if int(index) < len(rows) else None
    if row != cells:
        print(f"{sys.argv[1]} row {index}:\n  read     {row}\n  expected {cells}", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
