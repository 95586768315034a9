#!/usr/bin/env python3
"""The check that each "only through this place" rule holds on the built objects.

The objects the build made of forbidden_forms.cpp and forbidden_forms.c are planted in a scratch
build as sources of program folders; the check must refuse each row, naming the row's line under
its rule. A row whose call shows only outside its lines (a function the compiler kept apart) is
compiled alone, with the build's flags, and must be refused so. The same objects planted as each
rule's own place pass that rule, and the tree's own build passes.

Usage: test_symbolcheck.py SOURCE_DIR BUILD_DIR
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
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


def plant(root, build, rel, obj_from, rule, refused, planted, command=""):
    """Puts an object into the scratch build as the object of source rel."""
    obj = os.path.join(build, os.path.dirname(rel), "CMakeFiles", "planted.dir",
                       os.path.basename(rel) + ".o")
    os.makedirs(os.path.dirname(obj), exist_ok=True)
    os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
    if obj_from:
        shutil.copyfile(obj_from, obj)
    planted.append({"directory": build, "file": os.path.join(root, rel), "obj": obj,
                    "rule": rule, "refused": refused, "rel": rel,
                    "command": command or "c++ -o %s -c %s" % (obj, os.path.join(root, rel))})
    return obj


def run_check(root, build, planted):
    with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump([{"directory": p["directory"], "file": p["file"], "command": p["command"]}
                   for p in planted], f)
    r = subprocess.run([CHECK, "--root", root, build], capture_output=True, text=True)
    if os.environ.get("SYMBOLCHECK_DEBUG"):
        print(r.stderr)
    return r.returncode, r.stderr.split("\n")


def main():
    places = rule_places()
    scratch = tempfile.mkdtemp(prefix="symbolcheck.")
    root, build = os.path.join(scratch, "root"), os.path.join(scratch, "build")
    planted, alone = [], []
    # First the table's objects as the build made them, each in the folders its rows name and
    # in each rule's own place: a row is refused when the check names its line under its rule.
    tables = []
    for table in ("forbidden_forms.cpp", "forbidden_forms.c"):
        path = os.path.join(HERE, table)
        entry = compile_command(path)
        args = shlex.split(entry["command"])
        obj = os.path.join(entry["directory"], args[args.index("-o") + 1])
        preamble, rows = rows_of(path)
        first = open(path, encoding="utf-8").read().split("\n").index(rows[0][2].split("\n")[0])
        spans, line = [], first + 1
        for rule, folder, text in rows:
            count = text.count("\n")
            spans.append((line, line + count - 1))
            line += count
        tables.append((table, path, args, obj, preamble, rows, spans))
        for folder in sorted({d for _, d, _ in rows}):
            plant(root, build, "%s/planted/%s" % (folder, table), obj, None, True, planted)
        for rule in sorted(places):
            plant(root, build, places[rule][0], obj, rule, False, planted)
    rc, lines = run_check(root, build, planted)
    if rc == 0:
        failures.append("the check passed a build with every planted row")
    for table, path, args, obj, preamble, rows, spans in tables:
        for n, ((rule, folder, text), (low, high)) in enumerate(zip(rows, spans)):
            if rule not in places:
                failures.append("%s row %d: no rule %s in the check" % (table, n + 1, rule))
                continue
            seen = False
            for line in lines:
                m = re.match(r"^(\S+):(\d+): .* \[%s\]: .*\((%s)/CMakeFiles/planted\.dir/" %
                             (re.escape(rule), re.escape(folder + "/planted")), line)
                if m and m.group(1).endswith(table) and low <= int(m.group(2)) <= high:
                    seen = True
            if not seen:
                alone.append((table, args, preamble, n, rule, folder, text))
    # Each rule's own place takes what the rule keeps there.
    for p in planted:
        if p["rule"]:
            obj = os.path.relpath(p["obj"], build)
            mine = [line for line in lines if line.endswith("(%s)" % obj) and
                    "[%s]" % p["rule"] in line]
            if mine:
                failures.append("%s: refused in its own place:\n  %s" % (p["rel"], "\n  ".join(mine)))

    # A row whose call the table's object shows only outside its lines (a function the compiler
    # kept apart) is compiled alone, with the table's includes precompiled once.
    planted = []
    headers = {}
    alone_build = os.path.join(scratch, "alone")
    jobs = []
    for table, args, preamble, n, rule, folder, text in alone:
        ext = os.path.splitext(table)[1]
        if table not in headers:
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
            headers[table] = header
        rel = "%s/planted/%s_row%d%s" % (folder, table[:-len(ext)], n + 1, ext)
        src = os.path.join(root, rel)
        os.makedirs(os.path.dirname(src), exist_ok=True)
        with open(src, "w", encoding="utf-8") as f:
            f.write('#include "%s"\n' % headers[table] + text)
        command = strip_dependencies(args) + ["-Winvalid-pch"]
        obj = plant(root, alone_build, rel, None, rule, True, planted)
        command[command.index("-o") + 1] = obj
        command[command.index("-c") + 1] = src
        planted[-1]["command"] = " ".join(shlex.quote(a) for a in command)
        jobs.append(command)

    def build_one(command):
        r = subprocess.run(command, capture_output=True, text=True, cwd=BUILD)
        return r.returncode, r.stderr

    workers = int(os.environ.get("SOLVANE_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for command, (rc, err) in zip(jobs, pool.map(build_one, jobs)):
            if rc != 0:
                sys.exit("could not compile a planted row:\n%s\n%s" % (" ".join(command), err))
    if planted:
        rc, lines = run_check(root, alone_build, planted)
        for p in planted:
            obj = os.path.relpath(p["obj"], alone_build)
            named = [line for line in lines if line.endswith("(%s)" % obj)]
            if not [line for line in named if "[%s]" % p["rule"] in line]:
                failures.append("%s: not refused as %s:\n  %s" %
                                (p["rel"], p["rule"], "\n  ".join(named) or "(nothing said)"))
    print("%d rows, %d of them compiled alone" %
          (sum(len(t[5]) for t in tables), len(alone)))

    # The tree's own build passes.
    r = subprocess.run([CHECK, "--root", SOURCE, BUILD], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("the tree's build fails the check:\n" + r.stderr)
    shutil.rmtree(scratch)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
