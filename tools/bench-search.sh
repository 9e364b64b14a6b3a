#!/usr/bin/env bash
# bench-search.sh [BUILD_DIR] [RUNS]: times the same searches of the King
# James text, side by side in one run, each as a whole process: an empty
# program linked as tolvar-index is (proctime-empty), `tolvar-index search
# --count` on the data set, the same on a copy of it without its companion
# bible.ofs (so that the vocabulary is walked once), and Debian's `bible`
# program (bible-kjv); and, when it and its King James module are installed,
# `diatheke`. Then the batch form: the queries in turn, BATCH_PATTERNS of
# them (default 240), in one process of `tolvar-index search --count DIR -`
# and in one of `bible`, with the time per pattern. Installs bible-kjv and
# python3 with apt-get when missing (sudo when not root), builds tolvar-index
# and the timer proctime in BUILD_DIR (default: build), and makes the data
# set in BUILD_DIR/bench-data/kjv once. TOLVAR_INDEX names another
# tolvar-index program to time (a build linked another way), and
# TOLVAR_COMPARE one more to time beside it in the same rounds (a build from
# before a change), shown with the ratio of the two.
#
# The timing is proctime's (tools/proctime): posix_spawn of the program,
# standard input from a file, standard output into a pipe that the timer
# drains, then the wait, RUNS times (default 200; the batch RUNS / 10 times,
# diatheke, at about a second a query, RUNS / 40 times, at least 3), with the
# median taken. The programs of a query run in turns in the same rounds, so
# that a slow drift of the machine touches all of them alike. Per query the
# table shows tolvar's median ("tolvar"), the same without the companion ("no
# ofs"), the empty program's ("empty"), tolvar less the empty program
# ("t-empty": what tolvar adds to starting a process; the goal for a rare
# word is at most 0.3 ms) and the same without the companion, bible's median,
# bible/tolvar (the goal for a query of several words is at least 5) and
# bible over tolvar without the companion, and the counts each program
# printed. The summary also gives bible over the empty program: the most
# that bible/tolvar could be for a tolvar that did no work at all.
#
# The queries mean the same thing to the programs where they can: all words
# ("the lord thy god": bible's ??god ?and lord ?and thy ?and the, diatheke's
# -s multiword) and exact phrases ("#in the beginning": diatheke's -s
# phrase). bible has no phrase or proximity search and diatheke no proximity
# search; there they run the nearest query they have (all of the words),
# which finds at least the verses tolvar finds. Counts differ a little also
# where the query is the same: the programs split words differently (bible
# drops apostrophes and takes 's as a word of its own) and diatheke's module
# is another edition of the text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# An absolute path: the data set without its companion links to its files.
mkdir -p "$build" && build=$(cd "$build" && pwd)
runs=${2:-200}

need=()
command -v bible >/dev/null 2>&1 || need+=(bible-kjv)
command -v python3 >/dev/null 2>&1 || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
# diatheke only where it and its King James module are installed already.
diatheke=""
if command -v diatheke >/dev/null 2>&1 && [ -d /usr/share/sword/modules/texts/ztext/engkjv2006eb ]; then
  diatheke=diatheke
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tolvar-index proctime proctime-empty >/dev/null
index=${TOLVAR_INDEX:-$build/bin/tolvar-index}
data=$build/bench-data/kjv
# A data set made before the builder wrote bible.ofs is made again.
[ -f "$data/bible.ofs" ] || rm -f "$data/bible.ind"
bash "$root/tools/make-data.sh" "$build" "$data" >/dev/null

exec python3 - "$build/bin/proctime" "$build/bin/proctime-empty" "$index" "$data" "$runs" "$diatheke" \
  "${BATCH_PATTERNS:-240}" "${TOLVAR_COMPARE:-}" <<'PYTHON'
import os, re, shutil, subprocess, sys, tempfile

proctime, empty, index, data, runs, diatheke, batch_patterns, compare = sys.argv[1:9]
runs, batch_patterns = int(runs), int(batch_patterns)
batch_runs = max(5, runs // 10)
diatheke_runs = max(3, runs // 40)
module = "engKJV2006eb"
work = tempfile.mkdtemp(prefix="bench-search-")
# The data set without its companion: links to all its other files.
bare = os.path.join(work, "no-ofs")
os.mkdir(bare)
for name in os.listdir(data):
    if name != "bible.ofs":
        os.symlink(os.path.join(data, name), os.path.join(bare, name))

# kind, tolvar pattern, bible commands, diatheke search type and key, whether
# bible and diatheke run the same query as tolvar (else the nearest they have)
queries = [
    ("rare", "jehoshaphat", ["??jehoshaphat"], "multiword", "jehoshaphat", True, True),
    ("rare", "mahershalalhashbaz", ["??mahershalalhashbaz"], "multiword", "mahershalalhashbaz", True, True),
    ("word", "god", ["??god"], "multiword", "god", True, True),
    ("and", "the lord thy god", ["??god", "?and lord", "?and thy", "?and the"],
     "multiword", "the lord thy god", True, True),
    ("and", "faith hope charity", ["??charity", "?and hope", "?and faith"],
     "multiword", "faith hope charity", True, True),
    ("and", "and the", ["??and", "?and the"], "multiword", "and the", True, True),
    ("and", "jesus wept", ["??wept", "?and jesus"], "multiword", "jesus wept", True, True),
    ("and", "grace mercy peace", ["??mercy", "?and grace", "?and peace"],
     "multiword", "grace mercy peace", True, True),
    ("phrase", "#in the beginning", ["??beginning", "?and in", "?and the"],
     "phrase", "in the beginning", False, True),
    ("phrase", "#the son of man", ["??son", "?and man", "?and of", "?and the"],
     "phrase", "the son of man", False, True),
    ("near", "@3 faith hope", ["??faith", "?and hope"], "multiword", "faith hope", False, False),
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

def bible_count(out):
    m = re.findall(r"References \[(\d+)\]", out)
    return m[-1] if m else "0"

def diatheke_count(out):
    m = re.search(r"(\d+) matches total", out)
    return m.group(1) if m else "0"

def bible_input(qs):
    return "".join("\n".join(q[2] + ["?l"]) + "\n" for q in qs)

print(f"tolvar-index search --count against bible ({runs} runs each), median wall time per process, "
      "timed by proctime in the same rounds")
print("empty: a program that does nothing, linked as tolvar-index is; t-empty: tolvar less the empty program; "
      "no ofs: the data set without bible.ofs\n")
header = (f"{'query':<20} {'kind':<6} {'tolvar':>8} {'no ofs':>8} {'empty':>7} {'t-empty':>8} {'no-empty':>9} "
          f"{'bible':>8} {'bible/t':>8} {'b/no ofs':>9}   counts t / b")
if compare:
    header += f"   {'compare':>8} {'cmp/t':>6}"
print(header)
print("-" * len(header))
worst_and = worst_rare = None
floor = []
for q in queries:
    commands = [
        ([empty], None),
        ([index, "search", "--count", data, q[1]], None),
        ([index, "search", "--count", bare, q[1]], None),
        (["bible"], bible_input([q])),
    ]
    if compare:
        commands.append(([compare, "search", "--count", data, q[1]], None))
    results = proctime_run(runs, commands)
    (e, _), (t, t_out), (u, u_out), (b, b_out) = results[:4]
    if t_out != u_out:
        sys.exit(f"bench-search.sh: {q[1]!r} counts {t_out.strip()} with bible.ofs, {u_out.strip()} without")
    rb, ru = b / t, b / u
    if q[0] == "and":
        worst_and = rb if worst_and is None else min(worst_and, rb)
        floor.append(b / e)
    if q[0] == "rare":
        worst_rare = t - e if worst_rare is None else max(worst_rare, t - e)
    note = "" if q[5] else "   (bible: all of the words)"
    line = (f"{q[1]:<20} {q[0]:<6} {t:6.3f}ms {u:6.3f}ms {e:5.3f}ms {t - e:6.3f}ms {u - e:7.3f}ms "
            f"{b:6.2f}ms {rb:7.1f}x {ru:8.1f}x   {t_out.strip() + ' / ' + bible_count(b_out):<13}")
    if compare:
        c, c_out = results[4]
        if c_out != t_out:
            sys.exit(f"bench-search.sh: {q[1]!r} counts {c_out.strip()} by {compare}, {t_out.strip()} here")
        line += f"   {c:6.3f}ms {c / t:5.2f}x"
    print(line + note, flush=True)
print()
print(f"rare words: tolvar at most {worst_rare:.3f} ms above the empty program (goal: 0.3 ms or less); "
      f"queries of several words: bible/tolvar at least {worst_and:.1f}x (goal: 5x or more); "
      f"bible/empty on those queries {min(floor):.1f}x to {max(floor):.1f}x (no tolvar can be faster than empty)")

# The batch form: the queries in turn, batch_patterns of them, in one process.
batch = [queries[k % len(queries)] for k in range(batch_patterns)]
patterns = "".join(q[1] + "\n" for q in batch)
(e, _), (t, t_out), (u, u_out), (b, b_out) = proctime_run(batch_runs, [
    ([empty], None),
    ([index, "search", "--count", data, "-"], patterns),
    ([index, "search", "--count", bare, "-"], patterns),
    (["bible"], bible_input(batch)),
])
blocks = t_out.split("\n\n")[:-1]
if len(blocks) != batch_patterns or t_out != u_out:
    sys.exit(f"bench-search.sh: the batch gave {len(blocks)} blocks for {batch_patterns} patterns")
print()
print(f"batch: {batch_patterns} patterns (the queries above in turn) in one process, median of {batch_runs} "
      "runs; a pattern: the time less the empty program's, over the patterns")
print(f"  tolvar  {t:7.2f}ms  {(t - e) / batch_patterns * 1000:6.1f}us a pattern    "
      f"no ofs {u:7.2f}ms  {(u - e) / batch_patterns * 1000:6.1f}us a pattern")
print(f"  bible   {b:7.2f}ms  {(b - e) / batch_patterns * 1000:6.1f}us a pattern    "
      f"bible/tolvar {(b - e) / max(t - e, 0.001):.1f}x")

print()
if diatheke:
    print(f"diatheke ({module}, {diatheke_runs} runs) against tolvar-index search, in the same rounds")
    for q in queries:
        (t, t_out), (d, d_out) = proctime_run(diatheke_runs, [
            ([index, "search", "--count", data, q[1]], None),
            (["diatheke", "-b", module, "-s", q[3], "-k", q[4]], None),
        ])
        note = "" if q[6] else "   (diatheke: all of the words)"
        print(f"  {q[1]:<20} tolvar {t:6.2f}ms  diatheke {d:8.1f}ms  {d / t:6.0f}x   "
              f"{t_out.strip()} / {diatheke_count(d_out)}{note}", flush=True)
else:
    print(f"diatheke: not timed (it or its module {module} is not installed)")
shutil.rmtree(work)
PYTHON
