# What the tests in a tmux pane share, sourced after `row` is set and with
# `capture` the options of capture-pane that the test reads the screen
# with: a scratch folder removed at the end, a tmux server of the test's
# own, and the screen read back, waited for and typed at.
work=$(mktemp -d)
session="fdfcut-$row-$$"
socket="$work/tmux.socket"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED ($row): $*"
  echo "--- the screen:"
  screen | cat -A
  exit 1
}
# shellcheck disable=SC2086
screen() { tmux -S "$socket" capture-pane -p $capture -t "$session"; }
# Waits up to $2 seconds for the screen to hold $1; yields false then.
await() {
  local deadline=$((SECONDS + $2))
  until screen | grep -qF -- "$1"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}
# $1 quoted for the shell that runs a pane's command, whatever it holds:
# spaces, quotes, accents.
q() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
type_keys() { tmux -S "$socket" send-keys -t "$session" -l "$1"; }
