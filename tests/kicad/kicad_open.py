#!/usr/bin/env python3
"""Opens KiCad symbol libraries in KiCad 6 itself and says whether it reads them.

KiCad 6 has no command-line checker, but its schematic editor reads the
symbols of a schematic's lib_symbols section with the same parser as a
library file. This script puts every symbol of the given libraries into one
schematic (one instance of each unit on the sheet), opens it in eeschema on
a private X server (Xvfb) with a fresh configuration, and waits for one of
two windows: "NAME [...] — Schematic Editor" (loaded) or "Error" (refused;
its text, with line and offset, is read through the clipboard and mapped
back to the library file and line).

Usage: kicad_open.py [--tarvex BIN] [--generated] [--screenshot PNG] [--keep DIR]
                     [--expect-refusal FILE:LINE] PATH...

A PATH ending in .kicad_sym is opened as it is, one ending in .json (a symbol
model) is first written with `BIN export PATH --to kicad`, and any other PATH
(a symbol file or a folder of them) with `BIN convert PATH --to kicad`.
--generated adds a folder of inputs too large or too oddly named to keep as
fixtures: ten thousand pins, huge coordinates, names KiCad escapes.
Before KiCad, a second reader from the npm registry, kicadts, parses every
library too (second_reader.mjs), and the symbols, units and pins it finds must
be the ones this script finds. It is looked for in TARVEX_KICADTS (a
node_modules folder) or build/kicadts/node_modules, where
`TARVEX_WITH_KICAD=1 bash scripts/setup.sh` installs it.

Exit status: 0 read, 1 refused or not converted, 77 KiCad, Xvfb, xdotool or
xclip missing (a failure instead when TARVEX_REQUIRE_KICAD=1, which also
requires kicadts).
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

SKIP = 77
TOOLS = ["eeschema", "Xvfb", "xdotool", "xclip"]


def skip(message):
    if os.environ.get("TARVEX_REQUIRE_KICAD") == "1":
        print("kicad_open: " + message + " (TARVEX_REQUIRE_KICAD=1)", file=sys.stderr)
        sys.exit(1)
    print("kicad_open: skipped: " + message +
          "; `TARVEX_WITH_KICAD=1 bash scripts/setup.sh` installs it", file=sys.stderr)
    sys.exit(SKIP)


# --- reading the libraries ---------------------------------------------------

TOKEN = re.compile(r'\s+|\(|\)|"(?:[^"\\]|\\.)*"|[^\s()"]+', re.S)


def top_symbols(text):
    """The top-level (symbol ...) items of a library: (name, start, end)."""
    out = []
    depth = 0
    start = None
    expect_name = False
    name = None
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError("unreadable text at offset %d" % pos)
        tok = m.group(0)
        if tok == "(":
            depth += 1
            if depth == 2:
                start = pos
                expect_name = "head"
        elif tok == ")":
            if depth == 2 and start is not None and name is not None:
                out.append((name, start, m.end()))
                name = None
            depth -= 1
        elif not tok.isspace():
            if depth == 2 and expect_name == "head":
                expect_name = tok == "symbol"
            elif depth == 2 and expect_name is True:
                name = tok
                expect_name = False
        pos = m.end()
    if depth != 0:
        raise ValueError("parentheses do not balance (%+d)" % depth)
    return out


def unquote(tok):
    return re.sub(r"\\(.)", lambda m: {"n": "\n"}.get(m.group(1), m.group(1)), tok[1:-1])


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def parse(text):
    """text as nested lists of tokens (strings keep their quotes)."""
    stack = [[]]
    for m in TOKEN.finditer(text):
        tok = m.group(0)
        if tok == "(":
            stack.append([])
        elif tok == ")":
            item = stack.pop()
            stack[-1].append(item)
        elif not tok.isspace():
            stack[-1].append(tok)
    return stack[0][0]


def dump(item):
    if isinstance(item, list):
        return "(" + " ".join(dump(i) for i in item) + ")"
    return item


class LibSymbol:
    def __init__(self, library, nickname, name, text, line):
        self.library = library    # file
        self.nickname = nickname
        self.name = name          # unquoted
        self.text = text          # the (symbol ...) item, renamed NICK:NAME
        self.line = line          # first line in the library file
        tree = parse(text)
        units = set()
        for item in tree:
            if isinstance(item, list) and item[0] == "symbol":
                m = re.search(r"_(\d+)_\d+$", unquote(item[1]))
                if m and int(m.group(1)) > 0:
                    units.add(int(m.group(1)))
        self.units = sorted(units) or [1]
        # (name, value, id, x, y, angle, effects) of each property
        self.fields = []
        for item in tree:
            if isinstance(item, list) and item[0] == "property":
                fid = next(i[1] for i in item if isinstance(i, list) and i[0] == "id")
                at = next(i for i in item if isinstance(i, list) and i[0] == "at")
                effects = [i for i in item if isinstance(i, list) and i[0] == "effects"]
                self.fields.append((item[1], item[2], fid, at[1], at[2], at[3],
                                    dump(effects[0]) if effects else ""))
        xs, ys = [0.0], [0.0]
        for x, y in re.findall(r'\((?:xy|start|end|mid|center|at) (-?[\d.]+) (-?[\d.]+)', text):
            xs.append(float(x))
            ys.append(float(y))
        self.box = (min(xs), min(ys), max(xs), max(ys))


def read_library(path, nickname):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if not text.startswith("(kicad_symbol_lib (version 20211014)"):
        raise ValueError("does not begin as a KiCad 6 library")
    symbols = []
    for name_tok, start, end in top_symbols(text):
        name = unquote(name_tok)
        item = text[start:end]
        item = item.replace("(symbol " + name_tok, "(symbol " + quote(nickname + ":" + name), 1)
        symbols.append(LibSymbol(path, nickname, name, item, text.count("\n", 0, start) + 1))
    return symbols


def pins_of(path):
    """[symbol, unit, type, shape, name, number] of every pin of a library, a
    row of blanks before each symbol's pins."""
    with open(path, encoding="utf-8") as f:
        tree = parse(f.read())
    rows = []
    for symbol in tree:
        if not (isinstance(symbol, list) and symbol[0] == "symbol"):
            continue
        name = unquote(symbol[1])
        rows.append([name, "", "", "", "", ""])
        for unit in symbol:
            if not (isinstance(unit, list) and unit[0] == "symbol"):
                continue
            for pin in unit:
                if isinstance(pin, list) and pin[0] == "pin":
                    label = next(i for i in pin if isinstance(i, list) and i[0] == "name")
                    number = next(i for i in pin if isinstance(i, list) and i[0] == "number")
                    rows.append([name, unquote(unit[1]), pin[1], pin[2], unquote(label[1]),
                                 unquote(number[1])])
    return rows


def second_reader(libraries):
    """None when kicadts read every library as this script does, else why not;
    "" when kicadts is not installed."""
    script = os.path.dirname(os.path.abspath(__file__))
    modules = os.environ.get("TARVEX_KICADTS") or os.path.join(
        script, "..", "..", "build", "kicadts", "node_modules")
    if shutil.which("node") is None or not os.path.isdir(os.path.join(modules, "kicadts")):
        return ""
    r = subprocess.run(["node", os.path.join(script, "second_reader.mjs"), modules] + libraries,
                       capture_output=True, text=True)
    if r.returncode != 0:
        return "kicadts failed: " + r.stderr.strip()[-2000:]
    for line in r.stdout.splitlines():
        found = json.loads(line)
        if "error" in found:
            return "kicadts refused %s: %s" % (found["file"], found["error"])
        ours = pins_of(found["file"])
        if found["symbols"] != ours:
            for k, (a, b) in enumerate(zip(found["symbols"], ours)):
                if a != b:
                    return "%s: kicadts read %r where this script reads %r" % (found["file"], a, b)
            return "%s: kicadts read %d rows, this script %d" % (
                found["file"], len(found["symbols"]), len(ours))
    return None


# --- the schematic -----------------------------------------------------------

def u():
    return str(uuid.uuid4())


def build_schematic(symbols, placed_limit=200):
    """The schematic text and, for each line of it, (library, line) or None."""
    lines = []
    origin = []

    def emit(text, source=None):
        for k, line in enumerate(text.split("\n")):
            lines.append(line)
            origin.append((source[0], source[1] + k) if source else None)

    root = u()
    emit('(kicad_sch (version 20211123) (generator eeschema)')
    emit('  (uuid %s)' % root)
    placements = []
    x, y, row_h = 25.4, 25.4, 0.0
    width = 300.0
    count = 0
    for s in symbols:
        if s.box[2] - s.box[0] > 1000 or s.box[3] - s.box[1] > 1000:
            continue  # read by KiCad all the same, but no sheet holds it
        for unit in s.units:
            if count >= placed_limit:
                break
            w = s.box[2] - s.box[0] + 12.7
            h = s.box[3] - s.box[1] + 12.7
            if x + w > width and x > 25.4:
                x = 25.4
                y += row_h
                row_h = 0.0
            # Library y grows upward, the sheet's downward.
            px = round((x - s.box[0]) / 2.54) * 2.54
            py = round((y + s.box[3] + 5.08) / 2.54) * 2.54
            placements.append((s, unit, px, py))
            x += w
            row_h = max(row_h, h)
            count += 1
    # A sheet just large enough, so that KiCad's "zoom to page" shows the symbols large.
    used_w = max([px + s.box[2] for s, _, px, _ in placements] + [100.0])
    emit('  (paper "User" %.2f %.2f)' % (used_w + 25.4, max(80.0, y + row_h + 50.8)))
    emit('  (lib_symbols')
    for s in symbols:
        emit("    " + s.text, (s.library, s.line))
    emit('  )')
    instances = []
    for n, (s, unit, px, py) in enumerate(placements):
        sid = u()
        ref = None
        emit('  (symbol (lib_id %s) (at %.4f %.4f 0) (unit %d)' %
             (quote(s.nickname + ":" + s.name), px, py, unit))
        emit('    (in_bom yes) (on_board yes)')
        emit('    (uuid %s)' % sid)
        for name, value, fid, fx, fy, fa, effects in s.fields:
            if unquote(name) == "Reference":
                ref = unquote(value)
                ref = (ref if ref.endswith("?") or ref.startswith("#") else ref + str(n + 1))
                value = quote(ref)
            emit('    (property %s %s (id %s) (at %.4f %.4f %s) %s)' %
                 (name, value, fid, px + float(fx), py - float(fy), fa, effects or ""))
        emit('  )')
        instances.append((sid, ref or "U?", unit))
    emit('  (sheet_instances (path "/" (page "1")))')
    emit('  (symbol_instances')
    for sid, ref, unit in instances:
        emit('    (path "/%s" (reference %s) (unit %d) (value "") (footprint ""))' %
             (sid, quote(ref), unit))
    emit('  )')
    emit(')')
    return "\n".join(lines) + "\n", origin


# --- KiCad -------------------------------------------------------------------

def write_config(home):
    """A configuration that KiCad takes as set up, so that no first-run dialog waits."""
    cfg = os.path.join(home, "config", "kicad", "6.0")
    os.makedirs(cfg, exist_ok=True)
    with open(os.path.join(cfg, "kicad_common.json"), "w") as f:
        f.write("{}\n")
    with open(os.path.join(cfg, "sym-lib-table"), "w") as f:
        f.write("(sym_lib_table\n)\n")
    with open(os.path.join(cfg, "fp-lib-table"), "w") as f:
        f.write("(fp_lib_table\n)\n")
    os.makedirs(os.path.join(home, "home"), exist_ok=True)


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.time() + 30
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


def windows(env):
    """The titles of the X windows that have one."""
    out = subprocess.run(["xdotool", "search", "--name", "."], env=env, capture_output=True,
                         text=True).stdout.split()
    titles = {}
    for w in out:
        name = subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True,
                              text=True).stdout.strip()
        if name:
            titles[w] = name
    return titles


def dialog_text(window, env):
    """The message of a dialog, copied out of it through the clipboard."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
    for keys in (["shift+Tab"], ["ctrl+a", "ctrl+c"]):
        subprocess.run(["xdotool", "key", "--window", window] + keys, env=env,
                       capture_output=True)
        time.sleep(0.3)
    try:
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                              capture_output=True, text=True, timeout=5).stdout.strip()
    except subprocess.TimeoutExpired:
        return ""


def screenshot(path, env):
    xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout
    subprocess.run(["convert", "xwd:-", path], input=xwd, env=env, check=False)


def open_in_kicad(schematic, work, env, shot=None, timeout=90):
    """('loaded', '') or ('error', message) or ('timeout', titles)."""
    log = open(os.path.join(work, "eeschema.log"), "w")
    proc = subprocess.Popen(["eeschema", schematic], env=env, stdout=log, stderr=log,
                            start_new_session=True)
    stem = os.path.splitext(os.path.basename(schematic))[0]
    try:
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(1)
            titles = windows(env)
            for w, t in titles.items():
                if t == "Error" or t == "Warning":
                    time.sleep(0.5)
                    return "error", t + ": " + (dialog_text(w, env) or "(message unreadable)")
            for w, t in titles.items():
                if t.startswith(stem + " [") and t.endswith("Schematic Editor"):
                    if shot:
                        subprocess.run(["xdotool", "windowsize", "--sync", w, "1600", "1000"],
                                       env=env, capture_output=True)
                        time.sleep(2)
                        subprocess.run(["xdotool", "key", "--window", w, "Home"], env=env,
                                       capture_output=True)
                        # The editor's cross-hair cursor follows the mouse: out of the way.
                        subprocess.run(["xdotool", "mousemove", "1599", "999"], env=env,
                                       capture_output=True)
                        time.sleep(3)
                        screenshot(shot, env)
                    return "loaded", ""
            if proc.poll() is not None:
                return "error", "eeschema ended with status %d" % proc.returncode
        return "timeout", "; ".join(sorted(windows(env).values()))
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        log.close()


def generate_inputs(folder, tarvex):
    """Symbol files (and a model) that are better made than kept. Returns the
    model's path."""
    os.makedirs(folder, exist_ok=True)
    pin = "P 1 0 0 10 0 0 2 0\nL 12 0 8 0 1 0 1 0 A\nA 5 2 8 0 7 3 #=1\n"
    lines = ["V 51", "K 1 many_pins", "Y 1", "D -40 0 240 50000", "b 0 0 200 50000"]
    for k in range(10000):
        y = (k // 2) * 10
        left = k % 2 == 0
        lines.append("P %d %d %d %d %d 0 %d 0" % (k + 1, -40 if left else 240, y,
                                                 0 if left else 200, y, 2 if left else 3))
        lines.append("L %d %d 6 0 %d 0 1 %d P%d" % (4 if left else 196, y, 1 if left else 7,
                                                  k % 7 == 0, k))
        lines.append("A %d %d 6 0 1 3 #=%d" % (-20 if left else 220, y + 2, k + 1))
    with open(os.path.join(folder, "many_pins.1"), "w") as f:
        f.write("\n".join(lines) + "\nE\n")
    with open(os.path.join(folder, "huge.1"), "w") as f:
        f.write("V 51\nK 2 huge\nl 2 -300000 -300000 300000 300000\n"
                "T 300000 0 40000 0 1 FAR\nP 1 -300000 0 -299990 0 0 2 0\n"
                "L -299980 0 8 0 1 0 1 0 A\nE\n")
    names = ["a:b", "a{colon}b", 'q"uote', "back\\slash", "sp ace", "\u00fcn\u00efc\u00f8de",
             "lt<gt>", "(paren)", "semi;colon", "hash#", "x.1"]
    for name in names:
        with open(os.path.join(folder, name + ".1"), "w", encoding="utf-8") as f:
            f.write("V 51\nK 3 x\nU 0 20 8 0 1 3 REFDES=U?\nU 0 -20 8 0 1 3 VALUE=" + name +
                    "\nb 10 -10 30 10\n" + pin + "E\n")
    # A model may hold what no symbol file can: line breaks in texts and fields.
    r = subprocess.run([tarvex, "import", os.path.join(folder, "sp ace.1")], capture_output=True,
                       text=True, check=True)
    model = json.loads(r.stdout)
    model["cell"] = "linebreaks"
    for p in model["properties"]:
        p["value"] = p["value"] + "\nsecond line\r\nthird"
    model["graphics"].append({"type": "text", "text": "two\nlines\rthree", "x": 12, "y": -8,
                              "box": [10, 0, 60, -16], "height": 8, "rotation": 0,
                              "justification": 1, "color": 2, "anchorOffset": 8, "seq": 99})
    path = os.path.join(os.path.dirname(folder), "linebreaks.json")
    with open(path, "w") as f:
        json.dump(model, f)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tarvex", help="the tarvex program, for paths that need converting")
    ap.add_argument("--screenshot", help="PNG of the schematic editor once loaded")
    ap.add_argument("--keep", help="folder to keep the converted libraries and the schematic in")
    ap.add_argument("--expect-refusal", metavar="FILE:LINE",
                    help="succeed only when KiCad refuses the libraries at this line of "
                         "this library (a check of the check)")
    ap.add_argument("--generated", action="store_true",
                    help="also convert generated inputs (many pins, huge coordinates, odd names)")
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args()

    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        skip("not installed: " + ", ".join(missing))

    work = args.keep or tempfile.mkdtemp(prefix="tarvex-kicad-")
    os.makedirs(work, exist_ok=True)
    libraries = []
    paths = list(args.paths)
    if args.generated:
        if not args.tarvex:
            print("kicad_open: --generated needs --tarvex", file=sys.stderr)
            return 1
        model = generate_inputs(os.path.join(work, "generated"), args.tarvex)
        paths += [os.path.join(work, "generated"), model]
    for k, path in enumerate(paths):
        if path.endswith(".kicad_sym"):
            libraries.append(path)
            continue
        if not args.tarvex:
            print("kicad_open: %s needs converting: give --tarvex" % path, file=sys.stderr)
            return 1
        out = os.path.join(work, "converted%d" % k)
        if not os.path.isdir(path):
            os.makedirs(out, exist_ok=True)
            out = os.path.join(out, os.path.basename(path) + ".kicad_sym")
        command = "export" if path.endswith(".json") else "convert"
        r = subprocess.run([args.tarvex, command, path, "-o", out, "--to", "kicad"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            print("kicad_open: tarvex convert %s failed (%d):\n%s" %
                  (path, r.returncode, r.stderr), file=sys.stderr)
            return 1
        if os.path.isdir(out):
            for dirpath, _, files in os.walk(out):
                libraries += sorted(os.path.join(dirpath, f) for f in files
                                    if f.endswith(".kicad_sym"))
        else:
            libraries.append(out)

    # A library meant to be refused is KiCad's to refuse, not the second reader's.
    problem = second_reader(libraries) if not args.expect_refusal else False
    if problem:
        print("kicad_open: " + problem, file=sys.stderr)
        return 1
    if problem is False:
        pass
    elif problem == "":
        if os.environ.get("TARVEX_REQUIRE_KICAD") == "1":
            print("kicad_open: kicadts is not installed (TARVEX_REQUIRE_KICAD=1)", file=sys.stderr)
            return 1
        print("kicad_open: kicadts not installed; the second reader is skipped", file=sys.stderr)
    else:
        print("kicad_open: kicadts read the %d libraries as this script does" % len(libraries))

    symbols = []
    for k, lib in enumerate(libraries):
        try:
            symbols += read_library(lib, "lib%d" % k)
        except (ValueError, UnicodeDecodeError) as e:
            print("kicad_open: %s: %s" % (lib, e), file=sys.stderr)
            return 1
    text, origin = build_schematic(symbols)
    schematic = os.path.join(work, "check.kicad_sch")
    with open(schematic, "w", encoding="utf-8") as f:
        f.write(text)

    home = os.path.join(work, "kicad-home")
    write_config(home)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, HOME=os.path.join(home, "home"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
    try:
        state, message = open_in_kicad(schematic, work, env, args.screenshot)
    finally:
        xvfb.terminate()
        xvfb.wait()

    units = sum(len(s.units) for s in symbols)
    if args.expect_refusal:
        m = re.search(r"line (\d+), offset (\d+)", message)
        where = None
        if state == "error" and m and int(m.group(1)) - 1 < len(origin):
            where = origin[int(m.group(1)) - 1]
        wanted_file, _, wanted_line = args.expect_refusal.rpartition(":")
        if where and os.path.samefile(where[0], wanted_file) and where[1] == int(wanted_line):
            print("kicad_open: KiCad refused %s:%d as expected: %s" % (where[0], where[1], message))
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
            return 0
        print("kicad_open: expected KiCad to refuse %s, got %s %s %s" %
              (args.expect_refusal, state, message, where), file=sys.stderr)
        return 1
    if state == "loaded":
        print("kicad_open: KiCad read %d symbols (%d units) of %d libraries" %
              (len(symbols), units, len(libraries)))
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    print("kicad_open: KiCad did not read the libraries (%s): %s" % (state, message),
          file=sys.stderr)
    m = re.search(r"line (\d+), offset (\d+)", message)
    if m and int(m.group(1)) - 1 < len(origin) and origin[int(m.group(1)) - 1]:
        lib, line = origin[int(m.group(1)) - 1]
        print("kicad_open: that is %s:%d" % (lib, line), file=sys.stderr)
    print("kicad_open: the schematic is kept in %s" % work, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
