#!/usr/bin/env bash
# bench-search.sh [BUILD_DIR] [RUNS]: times the same searches of the King
# James text, side by side in one run, through `tolvar-index search --count`,
# through Debian's `bible` program (bible-kjv) and through `diatheke` (with
# the sword-text-kjv module), each as a whole process, and prints each tool's
# median time and the ratios. Installs what is missing with apt-get (sudo when
# not root), builds tolvar-index in BUILD_DIR (default: build) when it is not
# there, and makes the data set in BUILD_DIR/bench-data/kjv once. TOLVAR_INDEX
# names another tolvar-index program to time (a build linked another way).
#
# The queries mean the same thing to the three programs where they can: all
# words ("the lord thy god": bible's ??god ?and lord ?and thy ?and the,
# diatheke's -s multiword) and exact phrases ("#in the beginning": diatheke's
# -s phrase). bible has no phrase or proximity search and diatheke no
# proximity search; there they run the nearest query they have (all of the
# words), which finds at least the verses tolvar finds. Counts differ a little
# also where the query is the same: the programs split words differently
# (bible drops apostrophes and takes 's as a word of its own) and diatheke's
# module is another edition of the text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-40}

need=()
command -v bible >/dev/null 2>&1 || need+=(bible-kjv)
command -v diatheke >/dev/null 2>&1 || need+=(diatheke)
[ -d /usr/share/sword/modules/texts/ztext/kjv ] || [ -d /usr/share/sword/modules/texts/ztext/engkjv2006eb ] ||
  dpkg-query -W -f='${Status}' sword-text-kjv 2>/dev/null | grep -q "install ok installed" || need+=(sword-text-kjv)
command -v python3 >/dev/null 2>&1 || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

index=${TOLVAR_INDEX:-$build/bin/tolvar-index}
if [ ! -x "$build/bin/tolvar-index" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target tolvar-index >/dev/null
fi
data=$build/bench-data/kjv
bash "$root/tools/make-data.sh" "$build" "$data" >/dev/null

exec python3 - "$index" "$data" "$runs" <<'EOF'
import os, re, statistics, subprocess, sys, tempfile, time

index, data, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
# diatheke takes about a second a query: a few runs give its median.
diatheke_runs = max(3, runs // 8)
module = "engKJV2006eb"

# name, tolvar pattern, bible commands, diatheke search type and key, whether
# bible and diatheke run the same query as tolvar (else the nearest they have)
queries = [
    ("god", "god", ["??god"], "multiword", "god", True, True),
    ("the lord thy god", "the lord thy god", ["??god", "?and lord", "?and thy", "?and the"],
     "multiword", "the lord thy god", True, True),
    ("faith hope charity", "faith hope charity", ["??charity", "?and hope", "?and faith"],
     "multiword", "faith hope charity", True, True),
    ("and the", "and the", ["??and", "?and the"], "multiword", "and the", True, True),
    ("jesus wept", "jesus wept", ["??wept", "?and jesus"], "multiword", "jesus wept", True, True),
    ("#in the beginning", "#in the beginning", ["??beginning", "?and in", "?and the"],
     "phrase", "in the beginning", False, True),
    ("#the son of man", "#the son of man", ["??son", "?and man", "?and of", "?and the"],
     "phrase", "the son of man", False, True),
    ("@3 faith hope", "@3 faith hope", ["??faith", "?and hope"], "multiword", "faith hope", False, False),
]

def timed(argv, stdin_text=None):
    """Wall time of one whole process in milliseconds, and its output."""
    stdin = subprocess.DEVNULL
    if stdin_text is not None:
        stdin = tempfile.TemporaryFile()
        stdin.write(stdin_text.encode())
        stdin.seek(0)
    start = time.perf_counter()
    done = subprocess.run(argv, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed = (time.perf_counter() - start) * 1000
    if stdin_text is not None:
        stdin.close()
    return elapsed, done.stdout.decode("utf-8", "replace")

def tolvar_run(q):
    return timed([index, "search", "--count", data, q[1]])

def bible_run(q):
    return timed(["bible"], "\n".join(q[2] + ["?l"]) + "\n")

def diatheke_run(q):
    return timed(["diatheke", "-b", module, "-s", q[3], "-k", q[4]])

def tolvar_count(out):
    return out.strip()

def bible_count(out):
    m = re.findall(r"References \[(\d+)\]", out)
    return m[-1] if m else "0"

def diatheke_count(out):
    m = re.search(r"(\d+) matches total", out)
    return m.group(1) if m else "0"

print(f"tolvar-index search --count against bible and diatheke ({runs} runs each, diatheke {diatheke_runs}), "
      "median wall time per process")
print("start: the same for /bin/true, measured in the same loop; net: the ratio of the times less that start\n")
header = (f"{'query':<20} {'tolvar':>8} {'bible':>8} {'diatheke':>9} {'start':>7} {'bible/t':>8} {'net':>6} "
          f"{'diath/t':>8}   counts t / b / d")
print(header)
print("-" * len(header))
worst_bible = worst_net = worst_diatheke = None
for q in queries:
    times = {"t": [], "b": [], "d": [], "s": []}
    outs = {}
    for i in range(runs):
        for key, run in (("s", lambda q: timed(["/bin/true"])), ("t", tolvar_run), ("b", bible_run),
                         ("d", diatheke_run)):
            if key == "d" and i >= diatheke_runs:
                continue
            elapsed, out = run(q)
            times[key].append(elapsed)
            outs[key] = out
    t, b, d, start = (statistics.median(times[k]) for k in "tbds")
    rb, rd = b / t, d / t
    net = (b - start) / max(t - start, 0.01)
    worst_bible = rb if worst_bible is None else min(worst_bible, rb)
    worst_net = net if worst_net is None else min(worst_net, net)
    worst_diatheke = rd if worst_diatheke is None else min(worst_diatheke, rd)
    note = "" if q[5] and q[6] else "   (" + ", ".join(
        n for n, same in (("bible", q[5]), ("diatheke", q[6])) if not same) + ": all of the words)"
    print(f"{q[0]:<20} {t:7.2f}ms {b:7.2f}ms {d:8.1f}ms {start:5.2f}ms {rb:7.1f}x {net:5.1f}x {rd:7.0f}x   "
          f"{tolvar_count(outs['t'])} / {bible_count(outs['b'])} / {diatheke_count(outs['d'])}{note}")
print()
print(f"slowest ratios: bible/tolvar {worst_bible:.1f}x (net of the process start {worst_net:.1f}x; goal 5x), "
      f"diatheke/tolvar {worst_diatheke:.0f}x (goal 200x)")
EOF
