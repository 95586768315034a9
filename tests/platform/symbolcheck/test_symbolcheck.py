#!/usr/bin/env python3
"""The check that each "only through this place" rule holds on the built objects.

Every row of forbidden_forms.cpp and forbidden_forms.c is compiled alone, with the flags the build
gives those files, into a scratch build whose sources sit in a program folder; the check must
refuse each, naming its object and its rule. The first row of each rule planted as the rule's own
place passes, and so does the tree's own build.

Usage: test_symbolcheck.py SOURCE_DIR BUILD_DIR
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

SOURCE, BUILD = (os.path.realpath(a) for a in sys.argv[1:3])
CHECK = os.path.join(SOURCE, "scripts", "check-symbols")
HERE = os.path.dirname(os.path.abspath(__file__))
ROW = re.compile(r"^(//|/\*) row: (\S+)(?: (\S+))?")
failures = []


def rows_of(table):
    """(preamble, [(rule, folder, text)]) of a table of forms."""
    with open(table, encoding="utf-8") as f:
        lines = f.read().split("\n")
    first = next(i for i, line in enumerate(lines) if ROW.match(line))
    rows = []
    for i in range(first, len(lines)):
        m = ROW.match(lines[i])
        if m:
            rows.append([m.group(2), m.group(3) or "manager", []])
        rows[-1][2].append(lines[i])
    return "\n".join(lines[:first]), [(r, d, "\n".join(t) + "\n") for r, d, t in rows]


def compile_command(table):
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        for e in json.load(f):
            if os.path.realpath(os.path.join(e["directory"], e["file"])) == table:
                return e
    sys.exit("%s is not in the build's compile_commands.json (build first)" % table)


def strip_dependencies(args):
    """The command without its dependency files: the real build's stay untouched."""
    command = list(args)
    for flag in ("-MD", "-MT", "-MF"):
        while flag in command:
            i = command.index(flag)
            del command[i:i + (1 if flag == "-MD" else 2)]
    return command


def rule_places():
    out = subprocess.run([CHECK, "--rules"], capture_output=True, text=True, check=True).stdout
    return {line.split("\t")[0]: line.split("\t")[1].split() for line in out.strip().split("\n")}


def main():
    places = rule_places()
    scratch = tempfile.mkdtemp(prefix="symbolcheck.")
    root, build = os.path.join(scratch, "root"), os.path.join(scratch, "build")
    planted = []  # (source relative to root, object, rule, expect refused)
    jobs = []
    first_of_rule = set()
    for table in ("forbidden_forms.cpp", "forbidden_forms.c"):
        path = os.path.join(HERE, table)
        entry = compile_command(path)
        args = shlex.split(entry["command"])
        preamble, rows = rows_of(path)
        ext = os.path.splitext(table)[1]
        # The table's includes once, precompiled with the same flags, so that each row alone
        # costs little to compile.
        header = os.path.join(scratch, "pre", table + ".h")
        os.makedirs(os.path.dirname(header), exist_ok=True)
        with open(header, "w", encoding="utf-8") as f:
            f.write("#pragma once\n" + preamble + "\n")
        pre = strip_dependencies(args)
        pre[pre.index("-o") + 1] = header + ".gch"
        pre[pre.index("-c") + 1] = header
        pre[pre.index("-c"):pre.index("-c")] = ["-x", "c++-header" if ext == ".cpp" else "c-header"]
        built = subprocess.run(pre, capture_output=True, text=True, cwd=BUILD)
        if built.returncode != 0:
            sys.exit("could not precompile the table's includes:\n%s" % built.stderr)
        preamble = '#include "%s"\n' % header
        for n, (rule, folder, text) in enumerate(rows):
            if rule not in places:
                failures.append("%s row %d: no rule %s in the check" % (table, n + 1, rule))
                continue
            plants = [("%s/planted/%s_row%d%s" % (folder, table[:-len(ext)], n + 1, ext), True)]
            # Its rule's own place takes it.
            if rule not in first_of_rule:
                first_of_rule.add(rule)
                plants.append((places[rule][0], False))
            for rel, refused in plants:
                src = os.path.join(root, rel)
                obj = os.path.join(build, os.path.dirname(rel), "CMakeFiles", "planted.dir",
                                   os.path.basename(rel) + ".o")
                os.makedirs(os.path.dirname(src), exist_ok=True)
                os.makedirs(os.path.dirname(obj), exist_ok=True)
                with open(src, "w", encoding="utf-8") as f:
                    f.write(preamble + "\n" + text)
                command = strip_dependencies(args) + ["-Winvalid-pch"]
                command[command.index("-o") + 1] = obj
                command[command.index("-c") + 1] = src
                jobs.append(command)
                planted.append({"directory": build, "file": src, "obj": obj, "rule": rule,
                                "refused": refused, "rel": rel,
                                "command": " ".join(shlex.quote(a) for a in command)})

    def build_one(command):
        r = subprocess.run(command, capture_output=True, text=True, cwd=BUILD)
        return r.returncode, r.stderr

    workers = int(os.environ.get("SOLVANE_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for command, (rc, err) in zip(jobs, pool.map(build_one, jobs)):
            if rc != 0:
                sys.exit("could not compile a planted row:\n%s\n%s" % (" ".join(command), err))
    with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump([{"directory": p["directory"], "file": p["file"], "command": p["command"]}
                   for p in planted], f)

    r = subprocess.run([CHECK, "--root", root, build], capture_output=True, text=True)
    if os.environ.get("SYMBOLCHECK_DEBUG"): print(r.stderr)
    if r.returncode == 0:
        failures.append("the check passed a build with every planted row")
    lines = r.stderr.split("\n")
    refused = sum(1 for p in planted if p["refused"])
    print("planted %d rows (%d in their rules' own places)" % (len(planted), len(planted) - refused))
    for p in planted:
        obj = os.path.relpath(p["obj"], build)
        named = [line for line in lines if line.endswith("(%s)" % obj)]
        mine = [line for line in named if "[%s]" % p["rule"] in line]
        if p["refused"] and not mine:
            failures.append("%s: not refused as %s:\n  %s" %
                            (p["rel"], p["rule"], "\n  ".join(named) or "(nothing said)"))
        if p["refused"] and mine and not any(line.startswith(p["rel"] + ":") or
                                             line.startswith("/") for line in mine):
            failures.append("%s: refused without a place: %s" % (p["rel"], mine[0]))
        if not p["refused"] and mine:
            failures.append("%s: refused in its own place:\n  %s" % (p["rel"], "\n  ".join(mine)))

    # The tree's own build passes.
    r = subprocess.run([CHECK, "--root", SOURCE, BUILD], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("the tree's build fails the check:\n" + r.stderr)
    subprocess.run(["rm", "-rf", scratch])
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
