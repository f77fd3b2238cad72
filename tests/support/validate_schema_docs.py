#!/usr/bin/env python3
"""Checks mirelprobe's schema with an independent validator (python3-jsonschema):
the schema itself against the draft-04 meta-schema, then every document the tests
left in FOLDER (named <definition>-...json) against its definition.

usage: validate_schema_docs.py SCHEMA FOLDER [DEFINITION...]
The DEFINITIONs named must each have at least one document."""
import json
import os
import sys

import jsonschema


def main():
    schema_path, folder, required = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft4Validator.check_schema(schema)
    problems = []
    seen = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        definition = name.split("-", 1)[0]
        if definition not in schema["definitions"]:
            problems.append(f"{name}: no definition {definition!r}")
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            document = json.load(f)
        root = {"definitions": schema["definitions"], "$ref": f"#/definitions/{definition}"}
        errors = sorted(jsonschema.Draft4Validator(root).iter_errors(document), key=str)
        for e in errors[:3]:
            where = "/".join(str(p) for p in e.absolute_path)
            problems.append(f"{name}: at /{where}: {e.message}")
        seen[definition] = seen.get(definition, 0) + 1
    for definition in required:
        if not seen.get(definition):
            problems.append(f"no {definition} document was left by the tests")
    for p in problems:
        print(p)
    print(", ".join(f"{n} {d}" for d, n in sorted(seen.items())) or "no documents")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
