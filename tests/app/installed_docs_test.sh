#!/usr/bin/env bash
# The manual page and the completion script as the build makes them, used by
# the real tools: man renders the page without a warning and shows every
# command; bash, with the bash-completion package, completes what a user
# types. It fails, never skips, without man or bash-completion.
#
#   installed_docs_test.sh MANUAL_PAGE COMPLETION_SCRIPT
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 MANUAL_PAGE COMPLETION_SCRIPT" >&2
  exit 2
fi
page=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
script=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
helpers=/usr/share/bash-completion/bash_completion
[ -f "$helpers" ] || { echo "installed_docs_test: $helpers is needed (Debian package bash-completion)" >&2; exit 1; }
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# --- The manual page -----------------------------------------------------------
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns about the page: $warnings"
shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
for heading in NAME SYNOPSIS COMMANDS "EXIT STATUS" "MAT-FILE VARIABLES" FILES; do
  grep -qx "$heading" <<<"$shown" || fail "the page has no section $heading"
done
for shown_line in "quorvel convert [-v] [-o DIR] [--no-subject] [--from-disk] [--max-size MB] FILE..." \
                  "--max-size MB" "raw_data" "MeasDateUTC"; do
  grep -qF -- "$shown_line" <<<"$shown" || fail "the page does not show \"$shown_line\""
done

# --- Completion ---------------------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files/sub dir" "$work/files/out"
touch "$work/files/a.fif" "$work/files/b.fif.gz" "$work/files/c.txt" "$work/files/d.mat" \
      "$work/files/e.bdip" "$work/files/-dash.fif"

# complete LINE: what bash offers for the end of LINE (one word a line, sorted).
complete_line() {
  (
    cd "$work/files"
    # shellcheck disable=SC1090
    source "$helpers"
    source "$script"
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _quorvel quorvel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
  )
}

expect() {  # expect LINE WANTED... : the offers are exactly WANTED
  local line=$1
  shift
  local got wanted
  got=$(complete_line "$line" | tr '\n' ' ')
  wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$got" = "$wanted" ] || fail "\"$line\": offered [$got], expected [$wanted]"
}

expect "quorvel " convert summary dipoles mesh tags mat images --help -h --version
expect "quorvel con" convert
expect "quorvel convert --max-size " 20 50 100 200 300 400
expect "quorvel convert --max-size=3" 300
expect "quorvel convert --no" --no-subject
expect "quorvel summary --" --help --no-subject --verbose
expect "quorvel convert " "-dash.fif" a.fif b.fif.gz e.bdip out "sub dir"
expect "quorvel summary -v " "-dash.fif" a.fif b.fif.gz out "sub dir"
expect "quorvel mat " d.mat out "sub dir"
expect "quorvel convert -o " out "sub dir"
expect "quorvel images --output-dir " out "sub dir"
expect "quorvel tags -- -" "-dash.fif"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "manual page and completion: fine"
