#!/usr/bin/python3
"""Checks the companion's JSON Schema, then every JSON line recorded from its runs against it.

  check-json-lines.py --schema cli/peoffset-cli.schema.json RECORD...

The schema must be a valid draft 2020-12 schema whose version ("x-peoffset-cli-schema-version") is the one
in its $id. Each RECORD is a file of lines that the tests and the fuzz replay saw the companion write
(tests/support/json_record.h); each must hold at least one line, and every line must be UTF-8, one JSON
object without repeated members, valid against the schema, with its members in the order in which the
schema's properties list them. Together the records must show every member of every object kind and every
word of every enum at least once, so that a member the schema describes and the companion no longer
writes (or the tests no longer reach) is noticed too. Records that pass are removed, so that a run that
records nothing cannot pass on an older run's lines.

Needs Debian's python3-jsonschema (4.10 knows draft 2020-12).
"""

import argparse
import json
import os
import re
import sys

import jsonschema
from jsonschema.exceptions import ValidationError

SHOWN_FAILURES = 10


def ecma_regex(pattern):
    # ECMA-262's $ (without the m flag) matches only at the end of the text; Python's also matches before a
    # last newline, which would let "00401000\n" pass as 8 digits.
    return re.compile(re.sub(r"(?<!\\)\$", r"\\Z", pattern))


def pattern_keyword(validator, pattern, instance, schema):
    if validator.is_type(instance, "string") and not ecma_regex(pattern).search(instance):
        yield ValidationError(f"{instance!r} does not match {pattern!r}")


Validator = jsonschema.validators.extend(jsonschema.Draft202012Validator, {"pattern": pattern_keyword})


def load_schema(path):
    with open(path, encoding="utf-8") as f:
        schema = json.load(f)
    # Against the draft's meta-schema, with its formats checked too: every pattern is a regex.
    meta = jsonschema.Draft202012Validator(jsonschema.Draft202012Validator.META_SCHEMA,
                                           format_checker=jsonschema.FormatChecker())
    for error in meta.iter_errors(schema):
        raise jsonschema.exceptions.SchemaError.create_from(error)
    if schema.get("$schema") != "https://json-schema.org/draft/2020-12/schema":
        raise ValueError(f"{path}: $schema is not draft 2020-12's")
    version = schema.get("x-peoffset-cli-schema-version")
    if not isinstance(version, int) or f"/{version}/" not in schema.get("$id", ""):
        raise ValueError(f"{path}: x-peoffset-cli-schema-version {version!r} is not the version in its $id "
                         f"{schema.get('$id')!r}")
    return schema, version


def leaf_validators(schema):
    """The object kinds of the top-level oneOf, each with the order of its members."""
    leaves = []
    for choice in schema["oneOf"]:
        name = choice["$ref"].removeprefix("#/$defs/")
        leaf = {key: value for key, value in schema.items() if key != "oneOf"}
        leaf["$ref"] = choice["$ref"]
        leaves.append((name, Validator(leaf), list(schema["$defs"][name]["properties"])))
    return leaves


def unique_members(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError(f"member {repeated[0]!r} appears more than once")
    return dict(pairs)


def no_constant(name):
    raise ValueError(f"{name} is not JSON")


def problem_of(raw, whole, leaves, seen):
    """Why a recorded line is not a valid object, or None; a valid one adds its members to seen."""
    try:
        text = raw.decode("utf-8")
        instance = json.loads(text, object_pairs_hook=unique_members, parse_constant=no_constant)
    except (UnicodeDecodeError, ValueError) as error:
        return f"not one JSON object in UTF-8: {error}"
    if not whole.is_valid(instance):
        # Said as the object kind it misses least.
        name, errors = min(((name, list(validator.iter_errors(instance))) for name, validator, _ in leaves),
                           key=lambda leaf: len(leaf[1]))
        said = "; ".join(f"{error.message} (at {'/'.join(map(str, error.absolute_path)) or 'the object'})"
                         for error in errors)
        return f"as a {name} object: {said}"
    for name, validator, order in leaves:
        if validator.is_valid(instance):
            keys = list(instance)
            if keys != [key for key in order if key in instance]:
                return f"members of a {name} object out of order: {keys}, the schema's order {order}"
            seen.update((name, key, str(value)) for key, value in instance.items())
            seen.update((name, key, None) for key in instance)
            return None
    return "valid, yet no object kind of the schema takes it"


def unseen(schema, leaves, seen):
    """Each member, and each word of an enum, that no valid line showed."""
    missing = []
    for name, _, order in leaves:
        for key in order:
            if (name, key, None) not in seen:
                missing.append(f"{name}.{key}")
            for word in schema["$defs"][name]["properties"][key].get("enum", []):
                if (name, key, word) not in seen:
                    missing.append(f"{name}.{key} {word}")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--schema", required=True)
    parser.add_argument("records", nargs="+")
    arguments = parser.parse_args()

    try:
        schema, version = load_schema(arguments.schema)
    except (OSError, ValueError, jsonschema.exceptions.SchemaError) as error:
        print(f"{arguments.schema}: not a valid draft 2020-12 schema of the companion: {error}",
              file=sys.stderr)
        return 1
    whole = Validator(schema)
    leaves = leaf_validators(schema)
    checked = {}
    seen = set()
    failed = False
    for record in arguments.records:
        try:
            with open(record, "rb") as f:
                lines = f.read().split(b"\n")
        except OSError as error:
            print(f"{record}: no record: {error.strerror}", file=sys.stderr)
            failed = True
            continue
        if lines[-1] == b"":
            lines.pop()
        if not lines:
            print(f"{record}: no JSON line recorded", file=sys.stderr)
            failed = True
            continue
        bad = 0
        for number, raw in enumerate(lines, 1):
            if raw not in checked:
                checked[raw] = problem_of(raw, whole, leaves, seen)
            if checked[raw] is not None:
                bad += 1
                if bad <= SHOWN_FAILURES:
                    print(f"{record}:{number}: {checked[raw]}\n  {raw!r}", file=sys.stderr)
        distinct = len(set(lines))
        if bad:
            print(f"{record}: {bad} of {len(lines)} lines fail schema version {version}", file=sys.stderr)
            failed = True
        else:
            print(f"{record}: {len(lines)} JSON lines ({distinct} distinct) valid against schema version "
                  f"{version}")
    if failed:
        return 1
    missing = unseen(schema, leaves, seen)
    if missing:
        print(f"no recorded line shows: {', '.join(missing)}", file=sys.stderr)
        return 1
    for record in arguments.records:
        os.remove(record)
    return 0


if __name__ == "__main__":
    sys.exit(main())
