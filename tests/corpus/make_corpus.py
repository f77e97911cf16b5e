#!/usr/bin/env python3
"""Writes the findings corpus: captures and recordings of calls, each an
ordinary conversation or one with faults planted at known times, and
labels.json saying which.

    tests/corpus/make_corpus.py OUTDIR [CASE...]

With CASE names (file names, or parts of them) only those cases are
written. Every run writes the same bytes: each case draws from a random
generator seeded by its file name. See tests/corpus/README.md.
"""
import json
import os
import random
import sys
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402


def description(function):
    return ' '.join((function.__doc__ or '').split())


def main(argv):
    if len(argv) < 2 or argv[1].startswith('-'):
        sys.stderr.write(__doc__)
        return 2
    out, wanted = argv[1], argv[2:]
    os.makedirs(out, exist_ok=True)
    started = time.monotonic()
    cast = cases.Cast(random.Random(1))
    labels = {}
    for name, ordinary, function in cases.CASES:
        if wanted and not any(w in name for w in wanted):
            continue
        rng = random.Random(zlib.crc32(name.encode()))
        faults = function(os.path.join(out, name), rng, cast)
        labels[name] = {'ordinary': ordinary, 'what': description(function), 'faults': faults}
    with open(os.path.join(out, 'labels.json'), 'w', encoding='utf-8') as f:
        json.dump({'schema': 1, 'files': labels}, f, indent=1, ensure_ascii=False)
        f.write('\n')
    sys.stderr.write('%d file%s in %s (%.1f s)\n' % (len(labels), '' if len(labels) == 1 else 's', out,
                                                     time.monotonic() - started))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
