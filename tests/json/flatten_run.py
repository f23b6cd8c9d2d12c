#!/usr/bin/env python3
"""Checks one object of unmint --json or remint --json against the schema
and prints it flattened, a fact a line, for a test to compare with what
its model of the run expects:

    python3 flatten_run.py SCHEMA OBJECT

Exit code 0 after printing; 1 when the object is no JSON or breaks the
schema; 3 when python3-jsonschema is missing (scripts/setup --all installs
it)."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing: scripts/setup --all installs it", file=sys.stderr)
    sys.exit(3)


def token(value):
    return "null" if value is None else str(value)


def main():
    schema_path, object_path = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(object_path, "rb") as f:
        text = f.read().decode("utf-8")
    try:
        run = json.loads(text)
        jsonschema.validate(run, schema, cls=jsonschema.Draft7Validator)
    except (ValueError, jsonschema.ValidationError) as error:
        print(f"not a valid object: {error}", file=sys.stderr)
        sys.exit(1)
    out = [f"exit_code {run['exit_code']}", f"written {token(run['written'])}",
           f"refusal {token(run['refusal'])}", f"records {token(run['records'])}"]
    stop = run["error_stop"]
    out.append("error_stop null" if stop is None else f"error_stop {stop['code']} {stop['at']}")
    for key in ("covered", "lost"):
        if key not in run:
            continue
        if run[key] is None:
            out.append(f"{key} null")
        for first, last in run[key] or []:
            out.append(f"{key} {first} {last}")
    for change in run.get("changes", []):
        checksum = change["checksum"] or [None, None]
        line = f" line {change['line']}" if "line" in change else ""
        out.append(f"change {change['offset']} {change['start']} {token(change['end'])} "
                   f"{token(checksum[0])} {token(checksum[1])}{line}")
        out.extend(f"byte {a} {old} {new}" for a, old, new in change["bytes"])
    out.extend(f"warning {w['id']}" for w in run["warnings"])
    if "fill_guess" in run:
        out.append(f"fill_guess {token(run['fill_guess'])}")
    print("\n".join(out))


main()
