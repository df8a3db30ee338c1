#!/usr/bin/env python3
"""Checks that the folders of src/ include one another in one direction only.

The folders form levels, lowest first:

    core <- random, args <- store <- script <- calc <- data <- model
         <- network <- engine <- app

A file may include headers of its own folder and of folders on lower
levels; random and args share a level and do not include each other. Every
project include must name its folder ("store/system_var.h"), and every
folder under src/ must be one of the list above, so that a new folder gets a
place in the order before it is used. Folders of the list that do not exist
yet are fine.

Usage: include_order.py SRC_DIR     prints each offending include, exits 1
       include_order.py --self-test checks the checker on a scratch tree
"""
import os
import re
import sys
import tempfile

LEVELS = [
    ["core"],
    ["random", "args"],
    ["store"],
    ["script"],
    ["calc"],
    ["data"],
    ["model"],
    ["network"],
    ["engine"],
    ["app"],
]
LEVEL = {folder: i for i, group in enumerate(LEVELS) for folder in group}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def problems(src):
    """Every breach of the order under src, as 'file: text' lines."""
    found = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LEVEL:
            found.append("%s/: folder has no place in the include order" % folder)
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                file = os.path.join(root, name)
                rel = os.path.relpath(file, src)
                with open(file, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        found.append('%s: include "%s" does not name its folder' % (rel, target))
                        continue
                    other = target.split("/", 1)[0]
                    if other not in LEVEL:
                        found.append('%s: include "%s" names a folder outside the order' % (rel, target))
                    elif other != folder and LEVEL[other] >= LEVEL[folder]:
                        found.append('%s: include "%s": %s may not include %s' % (rel, target, folder, other))
    return found


def self_test():
    files = {
        "core/a.h": '#include "core/b.h"\n',
        "args/c.cpp": '#include "core/a.h"\n#include "args/c.h"\n',
        "data/d.cpp": '#include "app/program.h"\n',       # upward
        "script/e.cpp": '#include "calc/calculator.h"\n',  # upward
        "random/f.cpp": '#include "args/convert.h"\n',     # same level
        "store/g.cpp": '#include "g.h"\n',                 # no folder
        "network/h.cpp": '#include "model/types.h"\n#include <vector>\n',
        "extra/i.cpp": "",                                 # unknown folder
    }
    with tempfile.TemporaryDirectory() as src:
        for rel, text in files.items():
            os.makedirs(os.path.join(src, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(src, rel), "w") as f:
                f.write(text)
        got = problems(src)
    want = [
        "data/d.cpp: include \"app/program.h\": data may not include app",
        "extra/: folder has no place in the include order",
        "random/f.cpp: include \"args/convert.h\": random may not include args",
        "script/e.cpp: include \"calc/calculator.h\": script may not include calc",
        "store/g.cpp: include \"g.h\" does not name its folder",
    ]
    if got != want:
        print("self-test failed:\n  got  %r\n  want %r" % (got, want))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = problems(argv[1])
    for line in found:
        print(line)
    if found:
        print("%d include(s) against the folder order" % len(found))
        return 1
    print("includes follow the folder order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
