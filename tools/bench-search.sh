#!/usr/bin/env bash
# bench-search.sh [BUILD_DIR] [RUNS]: times the same searches of the King
# James text, side by side in one run, through `tolvar-index search --count`,
# through Debian's `bible` program (bible-kjv) and through `diatheke` (with
# the sword-text-kjv module), each as a whole process, and prints each tool's
# median time and the ratios. Installs what is missing with apt-get (sudo when
# not root), builds tolvar-index and the timer proctime in BUILD_DIR
# (default: build), and makes the data set in BUILD_DIR/bench-data/kjv once.
# TOLVAR_INDEX names another tolvar-index program to time (a build linked
# another way).
#
# The timing is proctime's (tools/proctime): posix_spawn of the program,
# standard input from a file, standard output into a pipe that the timer
# drains, then the wait, RUNS times (default 200; diatheke, at about a second
# a query, RUNS / 40 times, at least 3), with the median taken. /bin/true,
# proctime-empty (a program that does nothing, linked as tolvar-index is),
# tolvar and bible run in turns in the same rounds: "start" (/bin/true, a
# dynamically linked program like bible) and "empty" show what starting and
# ending a process costs on this machine, the floor under the figures of
# bible and of tolvar; "net" is the bible ratio with the start taken off both
# times.
#
# The queries mean the same thing to the three programs where they can: all
# words ("the lord thy god": bible's ??god ?and lord ?and thy ?and the,
# diatheke's -s multiword) and exact phrases ("#in the beginning": diatheke's
# -s phrase). bible has no phrase or proximity search and diatheke no
# proximity search; there they run the nearest query they have (all of the
# words), which finds at least the verses tolvar finds. Counts differ a little
# also where the query is the same: the programs split words differently
# (bible drops apostrophes and takes 's as a word of its own) and diatheke's
# module is another edition of the text. Each tool prints what it prints for
# such a query (tolvar the count, bible the list of references, diatheke the
# verses found), and the counts shown are read from that output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-200}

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

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tolvar-index proctime proctime-empty >/dev/null
index=${TOLVAR_INDEX:-$build/bin/tolvar-index}
data=$build/bench-data/kjv
bash "$root/tools/make-data.sh" "$build" "$data" >/dev/null

exec python3 - "$build/bin/proctime" "$build/bin/proctime-empty" "$index" "$data" "$runs" <<'EOF'
import os, re, shutil, subprocess, sys, tempfile

proctime, empty, index, data, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
# diatheke takes about a second a query: a few runs give its median.
diatheke_runs = max(3, runs // 40)
module = "engKJV2006eb"
work = tempfile.mkdtemp(prefix="bench-search-")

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

def proctime_run(n, commands):
    """Times the commands in turns, n rounds; per command the median in
    milliseconds and the output of its untimed first run."""
    argv = [proctime, "-n", str(n)]
    saves = []
    for k, (args, stdin_text) in enumerate(commands):
        if k:
            argv.append("::")
        if stdin_text is not None:
            path = os.path.join(work, f"in{k}")
            with open(path, "w") as f:
                f.write(stdin_text)
            argv += ["-i", path]
        save = os.path.join(work, f"out{k}")
        argv += ["-o", save]
        saves.append(save)
        argv += args
    done = subprocess.run(argv, stdout=subprocess.PIPE, check=True, text=True)
    results = []
    for line, save in zip(done.stdout.splitlines(), saves):
        median = float(re.search(r"median=([0-9.]+)", line).group(1))
        with open(save, encoding="utf-8", errors="replace") as f:
            results.append((median, f.read()))
    return results

def tolvar_count(out):
    return out.strip()

def bible_count(out):
    m = re.findall(r"References \[(\d+)\]", out)
    return m[-1] if m else "0"

def diatheke_count(out):
    m = re.search(r"(\d+) matches total", out)
    return m.group(1) if m else "0"

print(f"tolvar-index search --count against bible and diatheke ({runs} runs each, diatheke {diatheke_runs}), "
      "median wall time per process, timed by proctime")
print("start: the same for /bin/true in the same rounds (the cost of a dynamically linked process on this "
      "machine), empty: for a program that does nothing, linked as tolvar-index is;\n"
      "net: the bible ratio of the times less the start\n")
header = (f"{'query':<20} {'tolvar':>8} {'bible':>8} {'diatheke':>9} {'start':>7} {'empty':>7} {'bible/t':>8} "
          f"{'net':>6} {'diath/t':>8}   counts t / b / d")
print(header)
print("-" * len(header))
worst_bible = worst_net = worst_diatheke = worst_ceiling = None
for q in queries:
    (start, _), (floor, _), (t, t_out), (b, b_out) = proctime_run(runs, [
        (["/bin/true"], None),
        ([empty], None),
        ([index, "search", "--count", data, q[1]], None),
        (["bible"], "\n".join(q[2] + ["?l"]) + "\n"),
    ])
    [(d, d_out)] = proctime_run(diatheke_runs, [(["diatheke", "-b", module, "-s", q[3], "-k", q[4]], None)])
    rb, rd = b / t, d / t
    net = (b - start) / max(t - start, 0.01)
    worst_bible = rb if worst_bible is None else min(worst_bible, rb)
    worst_net = net if worst_net is None else min(worst_net, net)
    worst_diatheke = rd if worst_diatheke is None else min(worst_diatheke, rd)
    worst_ceiling = b / floor if worst_ceiling is None else min(worst_ceiling, b / floor)
    note = "" if q[5] and q[6] else "   (" + ", ".join(
        n for n, same in (("bible", q[5]), ("diatheke", q[6])) if not same) + ": all of the words)"
    print(f"{q[0]:<20} {t:7.2f}ms {b:7.2f}ms {d:8.1f}ms {start:5.2f}ms {floor:5.2f}ms {rb:7.1f}x {net:5.1f}x "
          f"{rd:7.0f}x   "
          f"{tolvar_count(t_out)} / {bible_count(b_out)} / {diatheke_count(d_out)}{note}", flush=True)
print()
print(f"slowest ratios: bible/tolvar {worst_bible:.1f}x (net of the process start {worst_net:.1f}x; goal 5x), "
      f"diatheke/tolvar {worst_diatheke:.0f}x (goal 200x)")
print(f"bible against the empty program (the ratio a tolvar-index that did no work at all would reach): "
      f"slowest {worst_ceiling:.1f}x")
shutil.rmtree(work)
EOF
