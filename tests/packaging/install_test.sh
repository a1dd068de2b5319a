#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed programs from
# there on the installed sample and pages, then uninstalls and expects the
# prefix empty of files.  Arguments: the build directory, the source directory.
set -u
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
manifest=$(mktemp)
cp "$build/install_manifest.txt" "$manifest"

for file in bin/vlxbrowse bin/vlxfex share/man/man1/vlxbrowse.1.gz share/man/man1/vlxfex.1.gz \
            share/vlxbrowse/sample/data/vlx.inf share/vlxbrowse/sample/plugins/moves.fex \
            share/doc/vlxbrowse/plugins.doc share/doc/vlxbrowse/copyright \
            share/doc/vlxbrowse/changelog.gz share/bash-completion/completions/vlxfex; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done

version=$("$prefix/bin/vlxfex" --version) || fail "vlxfex --version failed"
[[ $version == "vlxfex "* ]] || fail "vlxfex --version printed '$version'"
# The changelog's newest entry is the version the programs give.
entry=$(zcat "$prefix/share/doc/vlxbrowse/changelog.gz" | head -n 1)
[[ $entry == "vlxbrowse (${version#vlxfex }) "* ]] || fail "changelog.gz begins '$entry'"

sample=$prefix/share/vlxbrowse/sample
installed=$("$prefix/bin/vlxfex" render "$sample/plugins/moves.fex" "$sample/data" 3 | od -c) ||
  fail "the installed vlxfex cannot render the installed sample"
built=$("$build/vlxfex" render "$source/sample/plugins/moves.fex" "$source/sample/data" 3 | od -c)
[ -n "$installed" ] && [ "$installed" = "$built" ] || fail "the installed sample renders differently"

# Outside a game directory the browser ends before it touches the terminal.
empty=$(mktemp -d)
(cd "$empty" && "$prefix/bin/vlxbrowse" plugins 1 > /dev/null 2> "$empty/report")
code=$?
[ $code -eq 76 ] || fail "the installed vlxbrowse outside a game ended with $code, not 76"
grep -q "cd GAME && vlxbrowse plugins 1" "$empty/report" || fail "no hint in: $(cat "$empty/report")"
rm -rf "$empty"

# The pages name the sample and the reference where this install put them.
for page in vlxbrowse vlxfex; do
  text=$(zcat "$prefix/share/man/man1/$page.1.gz")
  grep -q "$prefix/share/vlxbrowse/sample" <<< "$text" || fail "$page.1 does not name the installed sample"
  ! grep -q "/usr/share/" <<< "$text" || fail "$page.1 names /usr/share/ under the prefix $prefix"
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done

completion=$prefix/share/bash-completion/completions/vlxfex
completed=$(cd "$sample" && bash -c '
  source "$1"
  complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vlxfex; echo "${COMPREPLY[*]}"; }
  complete_line vlxfex re
  complete_line vlxfex check --s
  complete_line vlxfex list --r
  complete_line vlxfex render plugins/mo' _ "$completion")
[ "$completed" = $'render\n--strict\n--raw\nplugins/moves.fex' ] || fail "completion gave: $completed"

cmake -DMANIFEST="$manifest" -P "$source/packaging/uninstall.cmake" > /dev/null || fail "uninstall failed"
rm -f "$manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after the uninstall: $left"
[ ! -e "$prefix/share/vlxbrowse" ] || fail "share/vlxbrowse is left after the uninstall"
exit $((failures > 0))
