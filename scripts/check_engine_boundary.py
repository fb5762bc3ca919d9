#!/usr/bin/env python3
"""Checks the engine's include rules; the build runs it and stops when one is broken.

1. A file in src/engine includes only engine headers ("engine/...") and the generated
   build_info.h: the engine never includes a game header.
2. The engine's folders depend downward only: platform and crypto at the bottom, core on them,
   physics/render/audio/input/net on core, anim/text/ui on those (LAYERS below).
3. Game code (src/ outside src/engine) never includes a header that is private to the engine
   (one whose comment block at the top says "Private to the engine", "... to the physics layer"...).

Usage: check_engine_boundary.py SOURCE_DIR [STAMP_FILE]
"""
import pathlib
import re
import sys

# What each engine folder may include besides itself. Files at the top of src/engine
# (engine.h: the subsystem registry and start options) count as core.
BASE = {"platform", "crypto"}
CORE = BASE | {"core", "(top)"}
LAYERS = {
    "platform": set(),
    "crypto": set(),
    "core": BASE,
    "(top)": BASE | {"core"},
    "physics": CORE,
    "audio": CORE,
    "input": CORE,
    "net": CORE,
    "render": CORE | {"physics", "input"},
    "anim": CORE | {"physics", "render", "audio", "input"},
    "text": CORE | {"physics", "render", "audio", "input"},
    "ui": CORE | {"physics", "render", "audio", "input", "text"},
}
PRIVATE_MARK = "Private to the "
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(engine_relative: str) -> str:
    parts = engine_relative.split("/")
    return parts[0] if len(parts) > 1 else "(top)"


def main() -> int:
    root = pathlib.Path(sys.argv[1]).resolve()
    src = root / "src"
    engine = src / "engine"
    problems = []

    private = set()
    for header in engine.rglob("*.h"):
        head = header.read_text(encoding="utf-8", errors="replace").splitlines()[:6]
        if any(PRIVATE_MARK in line for line in head):
            private.add("engine/" + header.relative_to(engine).as_posix())

    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(root).as_posix()
        in_engine = engine in path.parents
        own = folder_of(path.relative_to(engine).as_posix()) if in_engine else None
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            where = f"{rel}:{number}"
            if in_engine:
                if name == "build_info.h":
                    continue
                if not name.startswith("engine/") or ".." in name:
                    problems.append(
                        f'{where}: includes "{name}", which is not an engine header; the engine '
                        "never includes game code (move what it needs into src/engine, or let "
                        "the game pass it in)")
                    continue
                target = folder_of(name[len("engine/"):])
                if own not in LAYERS:
                    problems.append(
                        f"{where}: the folder engine/{own} has no place in the layers yet; add "
                        "it to LAYERS in scripts/check_engine_boundary.py with what it may use")
                    break
                if target != own and target not in LAYERS.get(own, set()):
                    allowed = ", ".join(sorted(LAYERS.get(own, set())))
                    may = (f"{own} may use only {allowed}" if allowed else
                           f"{own} is at the bottom and may use no other engine folder")
                    problems.append(
                        f'{where}: engine/{own} includes "{name}", but {may}; the engine\'s '
                        "folders depend downward only")
            elif name in private:
                problems.append(
                    f'{where}: includes "{name}", which is private to the engine; use the '
                    "public header that offers the same (see src/engine/README.md)")

    if problems:
        print("engine boundary check failed:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
