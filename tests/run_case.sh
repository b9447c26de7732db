#!/usr/bin/env bash
# Runs one test program (a case, or the listing of its cases) with settings and data folders of
# its own. ctest runs the cases in parallel, and a case that stores an upload account or a recent
# file in the shared folders would otherwise change what another case's dialog shows.
home=$(mktemp -d "${TMPDIR:-/tmp}/zss-case.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
"$@"
