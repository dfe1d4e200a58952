#!/usr/bin/env python3
"""Groups the allocation stacks that RAGBRAWL_BENCH_ALLOC_TRACES prints, with source lines.

    RAGBRAWL_BENCH_ALLOC_TRACES=1000 build/bench/ragbrawl_bench \\
        --benchmark_filter=BM_FightPhysicsStep 2>traces.txt
    python3 bench/alloc_traces.py traces.txt [frames-per-stack]
"""
import collections
import re
import subprocess
import sys

BINARY = "build/bench/ragbrawl_bench"
FRAME = re.compile(r"(.*)\((.*?)\+?(0x[0-9a-f]+)?\) ?\[(0x[0-9a-f]+)\]")


def main():
    path = sys.argv[1]
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    stacks = []
    for block in open(path).read().split("=== allocation ")[1:]:
        frames = []
        for line in block.splitlines()[1:]:
            m = FRAME.match(line)
            if not m:
                continue
            own = m.group(1).endswith("ragbrawl_bench") and m.group(3) and not m.group(2)
            frames.append(m.group(3) if own else line.rsplit("/", 1)[-1][:70])
        stacks.append(frames[1:])  # the first frame is the replaced operator new
    offsets = sorted({f for s in stacks for f in s if f.startswith("0x")})
    names = {}
    if offsets:
        out = subprocess.run(["addr2line", "-f", "-C", "-e", BINARY] + [hex(int(a, 16) - 1) for a in offsets],
                             capture_output=True, text=True, check=True).stdout.splitlines()
        for i, a in enumerate(offsets):
            names[a] = f"{out[2 * i][:90]} @ {out[2 * i + 1].split('/work/')[-1]}"
    groups = collections.Counter(tuple(names.get(f, f) for f in s[:depth]) for s in stacks)
    print(f"{len(stacks)} allocations")
    for stack, n in groups.most_common():
        print(n)
        for frame in stack:
            print("    ", frame)


if __name__ == "__main__":
    main()
