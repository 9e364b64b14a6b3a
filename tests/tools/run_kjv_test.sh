#!/usr/bin/env bash
# run_kjv_test.sh SOURCE_DIR: tools/run-kjv.sh says that it installs packages
# only when tools/deps.sh finds some missing, and then names them. The two
# scripts run from a copy in a temporary folder, with stand-ins for what they
# call: dpkg-query (every package installed but those in MISSING), apt-get
# (records its arguments), sudo, cmake, make-data.sh beside the copies and the
# built tolvar, so that nothing is installed, built or started.
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

tree="$work/tree"
mkdir -p "$tree/tools" "$tree/build/bin" "$work/bin"
cp "$src/tools/run-kjv.sh" "$src/tools/deps.sh" "$tree/tools/"
cat > "$tree/tools/make-data.sh" <<'END'
mkdir -p "$2"
END
cat > "$tree/build/bin/tolvar" <<'END'
#!/bin/sh
echo "tolvar started in $(pwd)"
END
cat > "$work/bin/dpkg-query" <<'END'
#!/usr/bin/env bash
package=${!#}
case " $MISSING " in
  *" $package "*) printf 'unknown ok not-installed' ;;
  *) printf 'install ok installed' ;;
esac
END
cat > "$work/bin/apt-get" <<'END'
#!/bin/sh
echo "$*" >> "$APT_LOG"
END
cat > "$work/bin/sudo" <<'END'
#!/bin/sh
exec "$@"
END
cat > "$work/bin/cmake" <<'END'
#!/bin/sh
exit 0
END
chmod +x "$tree/build/bin/tolvar" "$work/bin/"*

# Runs the copy of run-kjv.sh with the packages in $1 missing; its output
# goes to $work/out, apt-get's calls to $work/apt.
run() {
  rm -f "$work/apt"
  PATH="$work/bin:$PATH" MISSING="$1" APT_LOG="$work/apt" bash "$tree/tools/run-kjv.sh" > "$work/out" 2>&1 ||
    fail "run-kjv.sh ended with $? (missing: '$1'): $(cat "$work/out")"
  grep -qF "tolvar started in $tree/data/kjv" "$work/out" || fail "tolvar did not start: $(cat "$work/out")"
}

# Everything there: not a word of installing, and apt-get not called.
run ""
grep -qi "install" "$work/out" && fail "nothing was missing, yet: $(cat "$work/out")"
[ -e "$work/apt" ] && fail "apt-get ran with nothing missing: $(cat "$work/apt")"

# Two missing: said before the build, naming them, and only they installed.
run "tmux groff-base"
grep -qxF "Installing packages: tmux groff-base..." "$work/out" || fail "the install was not said: $(cat "$work/out")"
said=$(grep -n "Installing packages" "$work/out" | cut -d: -f1)
built=$(grep -n "Building tolvar" "$work/out" | cut -d: -f1)
[ "$said" -lt "$built" ] || fail "the install was said after the build: $(cat "$work/out")"
grep -qxF "install -y -qq --no-install-recommends tmux groff-base" "$work/apt" ||
  fail "apt-get did not install just the missing packages: $(cat "$work/apt")"
echo "run-kjv.sh: passed"
exit 0
