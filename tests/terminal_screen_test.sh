#!/usr/bin/env bash
# The program at a real terminal: tmux emulates one, so the screen read back
# is what a person sees, line for line, trailing spaces included. Each row
# starts a pane of its own, types as a user does and compares the whole
# screen, or the terminal's settings before and after under dash's job
# control.
#   terminal_screen_test.sh PROGRAM README ROW EDITOR
# ROW is one of the names in the table at the end; EDITOR is ON where the
# program has its line editor. Exits 77 (skipped) where tmux or dash is
# missing.
set -uo pipefail
program=$1 readme=$2 row=$3 editor=${4:-ON}
command -v tmux >/dev/null || { echo "skipped: no tmux here (Debian package tmux)"; exit 77; }
command -v dash >/dev/null || { echo "skipped: no dash here (Debian package dash)"; exit 77; }
# The terminal's character set, whatever the caller's locale.
export LC_ALL=C.UTF-8

capture="-N"
# shellcheck source=tests/tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
press() { tmux -S "$socket" send-keys -t "$session" "$@"; }
type_line() {
  type_keys "$1"
  press Enter
}
# A pane of 100 x 30 that runs $1 in the run folder, then tells the status.
start() {
  tmux -S "$socket" new-session -d -s "$session" -x 100 -y 30 \
    "cd $(q "$work/run") && $1; echo \"STATUS=\$?\"; sleep 600"
  tty=$(tmux -S "$socket" display -p -t "$session" '#{pane_tty}')
}
# The program waits at its prompt: the question shows, and where it has a
# line editor the terminal is in the editor's character mode (the
# terminal's own line mode holds what is typed before, whatever its mode).
await_prompt() {
  await "$question" 10 || fail "no question"
  [ "$editor" = ON ] || return 0
  local deadline=$((SECONDS + 10))
  until stty -a <"$tty" 2>/dev/null | grep -qw -- -icanon; do
    [ $SECONDS -ge $deadline ] && fail "the terminal is not in the editor's mode"
    sleep 0.05
  done
}
# The whole screen must be the lines given, then empty lines only, as a
# person reads them: blanks at a line's end aside, which some versions of
# tmux pad every captured line with.
expect_screen() {
  local expected actual
  expected=$(printf '%s\n' "$1" | sed -e 's/ *$//')
  actual=$(screen | sed -e 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
  [ "$actual" = "$expected" ] || {
    diff <(echo "$expected") <(echo "$actual") | cat -A
    fail "the screen is not the one expected"
  }
}
# dash in a pane, with job control, in the run folder; a shell that does not
# mend the terminal after a job, as bash does.
start_dash() {
  tmux -S "$socket" new-session -d -s "$session" -x 100 -y 30 \
    "cd $(q "$work/run") && env -i PATH=/usr/bin:/bin TERM=xterm HOME=$(q "$work/run") PS1='$ ' dash -i"
  tty=$(tmux -S "$socket" display -p -t "$session" '#{pane_tty}')
  await '$ ' 10 || fail "no shell prompt"
}
# Waits until the shell has the terminal back: its bare prompt is the
# screen's last line (the program clears the screen, so earlier prompts
# may be gone).
await_shell() {
  local deadline=$((SECONDS + 10))
  until screen | sed -e 's/ *$//' | grep -v '^$' | tail -n 1 | grep -qx '\$'; do
    [ $SECONDS -ge $deadline ] && fail "the shell did not come back"
    sleep 0.05
  done
}
shell_line() { type_line "$1"; }
settings() { stty -g <"$tty"; }
pid_of_program() {
  local deadline=$((SECONDS + 5))
  until [ -s "$work/run/pid" ]; do
    [ $SECONDS -ge $deadline ] && fail "the program did not start"
    sleep 0.1
  done
  cat "$work/run/pid"
}
# The program, through a shell that tells its process number first.
launcher="sh -c 'echo \$\$ >pid; exec \"\$0\" \"\$@\"' $(q "$program")"

mkdir "$work/run"
cp "$(dirname "$readme")/examples/FORMS.TXT" "$work/run/"
question="(FORMAT 8 LETTRES.TXT) :"
# The README's session, as the screen shows it.
session_lines=$(awk '/^## A session/ { s = 1; next } s && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$readme")
[ -n "$session_lines" ] || fail "the README shows no session"
question_screen=$(sed -n '1,/FORMAT 8 LETTRES/p' <<<"$session_lines")

# Keys typed at the prompt, given as printf's format: the name that opens
# is $2 with the editor, $3 without, where the terminal's own line mode
# edits. With the editor the whole screen is the README's session with
# that name; without it, the terminal's own line mode echoes the keys'
# bytes as they came, which the terminal then acts on (and an erase of
# them moves the cursor back over what it shows), so only the program's
# last line and the status are compared.
keys_row() {
  local keys=$1 name=$2
  [ "$editor" = ON ] || name=$3
  [ "$name" = FORMS.TXT ] || mv "$work/run/FORMS.TXT" "$work/run/$name"
  start "$(q "$program")"
  await_prompt
  # shellcheck disable=SC2059
  type_keys "$(printf "$keys")"
  press Enter
  await "STATUS=" 10 || fail "no end"
  [ -s "$work/run/pdf1.fdf" ] || fail "no pieces"
  local typed_screen
  typed_screen=$(sed "/FORMAT 8 LETTRES/{n;s|.*|$name|;}" <<<"$session_lines")
  if [ "$editor" = ON ]; then
    expect_screen "$typed_screen"$'\n'"STATUS=0"
  else
    local last expected
    last=$(screen | sed -e 's/ *$//' | grep -v '^$' | tail -n 2)
    expected=$(tail -n 1 <<<"$session_lines")$'\n'"STATUS=0"
    [ "$last" = "$expected" ] || fail "the run does not end as the session does"
  fi
}

case $row in
  keys-mouse-x10) keys_row 'FOR\033[M !!\033[M#!!MS.TXT' FORMS.TXT FORMS.TXT ;;
  keys-osc-bel) keys_row 'FOR\033]11;rgb:0000/0000/0000\007MS.TXT' FORMS.TXT FORMS.TXT ;;
  keys-osc-st) keys_row 'FOR\033]11;rgb:ffff/ffff/ffff\033\\MS.TXT' FORMS.TXT FORMS.TXT ;;
  keys-dcs) keys_row 'FOR\033P1$r0m\033\\MS.TXT' FORMS.TXT FORMS.TXT ;;
  # 20 numbers, the first 1 and the last byte ~, as Home's: no key at all.
  keys-csi-20) keys_row "FOR\\033[$(seq -s ';' 1 20)~MS.TXT" FORMS.TXT FORMS.TXT ;;
  keys-alt-x) keys_row 'FOR\033xMS.TXT' FORMS.TXT FORMS.TXT ;;
  keys-alt-euro) keys_row 'FOR\033\342\202\254MS.TXT' FORMS.TXT FORMS.TXT ;;
  # xterm's UTF-8 mouse mode: a coordinate past column 95 in two bytes.
  keys-mouse-1005) keys_row 'FOR\033[M \303\210\302\241MS.TXT' FORMS.TXT FORMS.TXT ;;
  # The keypad in application mode, as its sequences come.
  keys-keypad-sequences) keys_row 'FORMS\033OnTXT' FORMS.TXT FORMS.TXT ;;
  # A terminal left in application keypad mode: its digits, its point and
  # its Enter are what they stand for.
  keys-keypad)
    mv "$work/run/FORMS.TXT" "$work/run/IN1.TXT"
    start "printf '\\033='; $(q "$program")"
    await_prompt
    type_keys "IN"
    press KP1 KP.
    type_keys "TXT"
    press KPEnter
    await "STATUS=" 10 || fail "the keypad's Enter did not end the line"
    [ -s "$work/run/pdf1.fdf" ] || fail "IN1.TXT did not open"
    if [ "$editor" = ON ]; then
      expect_screen "$(sed "/FORMAT 8 LETTRES/{n;s|.*|IN1.TXT|;}" <<<"$session_lines")"$'\n'"STATUS=0"
    fi
    ;;
  # The window narrowed while the name is typed: the editor redraws the
  # line for the new width, and the name opens whole.
  resize-while-typing)
    [ "$editor" = ON ] || { echo "skipped: no line editor to redraw (Debian package libedit-dev)"; exit 77; }
    long=$(printf 'n%.0s' $(seq 1 60)).TXT
    mv "$work/run/FORMS.TXT" "$work/run/$long"
    start "$(q "$program")"
    await_prompt
    type_keys "${long:0:30}"
    await "${long:0:30}" 5 || fail "the keys do not show"
    tmux -S "$socket" resize-window -t "$session" -x 40 -y 30
    type_keys "${long:30}"
    await "TXT" 5 || fail "the rest does not show"
    # Blanks at a line's end aside, which some versions of tmux pad with.
    screen | sed -e 's/ *$//' | grep -qx "${long:0:40}" ||
      fail "the first 40 characters are not a line of their own"
    screen | sed -e 's/ *$//' | grep -qx "${long:40}" || fail "the rest is not on the next line"
    # Home goes to the name's first character, on the line above: the
    # editor counts the lines of the new width.
    name_row=$(screen | sed -e 's/ *$//' | grep -nx "${long:0:40}" | cut -d: -f1)
    press Home
    sleep 0.2
    cursor=$(tmux -S "$socket" display -p -t "$session" '#{cursor_x},#{cursor_y}')
    [ "$cursor" = "0,$((name_row - 1))" ] || fail "Home put the cursor at $cursor, not at 0,$((name_row - 1))"
    press End
    press Enter
    await "STATUS=" 10 || fail "no end"
    screen | grep -q "^STATUS=0" || fail "the name did not open"
    ;;
  # The editor deletes the word before the cursor, Backspace the blank; the
  # terminal's own line mode erases the ESC, then the K.
  keys-alt-backspace) keys_row 'FORMS.TXT JUNK\033\177\177' FORMS.TXT 'FORMS.TXT JUN' ;;
  # Escape alone, then the name a while later: with the editor the name is
  # whole; the terminal's own line mode gives both at Enter, as Alt-F.
  keys-escape-alone)
    start "$(q "$program")"
    await_prompt
    type_keys $'\033'
    # The time is what is tested: longer than an Escape followed by a key.
    sleep 0.6
    name=FORMS.TXT
    [ "$editor" = ON ] || { name=ORMS.TXT; mv "$work/run/FORMS.TXT" "$work/run/$name"; }
    type_line "FORMS.TXT"
    await "STATUS=" 10 || fail "no end"
    screen | grep -q "^STATUS=0" || fail "the name did not open"
    [ "$editor" = ON ] || exit 0
    expect_screen "$session_lines"$'\n'"STATUS=0"
    ;;
  # Alt-x once opened the editor's command line, where `bind` listed its keys.
  keys-alt-x-bind) keys_row '\033xbind' bind bind ;;
  # Tab takes what two names share in whole characters: "caf", not the
  # first byte of é and è.
  tab-whole-characters)
    [ "$editor" = ON ] || { echo "skipped: no Tab completion without the line editor (Debian package libedit-dev)"; exit 77; }
    mv "$work/run/FORMS.TXT" "$work/run/café1.txt"
    echo "not cut" >"$work/run/cafè2.txt"
    start "$(q "$program")"
    await_prompt
    type_keys "caf"
    press Tab
    await "cafè2.txt" 5 || fail "no list of the names"
    type_keys "é"
    press Tab
    press Enter
    await "STATUS=" 10 || fail "no end"
    expect_screen "$question_screen"$'\n'"caf"$'\n'"cafè2.txt  café1.txt"$'\n'"café1.txt"$'\n'"$(tail -n 2 <<<"$session_lines")"$'\n'"STATUS=0"
    ;;
  typed-name)
    start "$(q "$program")"
    await_prompt
    # The program shows ^C itself, so the terminal must not.
    stty -a <"$tty" | grep -qw -- -echoctl || fail "the terminal echoes control keys at the prompt"
    type_line "FORMS.TXT"
    await "STATUS=" 10 || fail "no end"
    expect_screen "$session_lines"$'\n'"STATUS=0"
    ;;
  argument)
    start "$(q "$program") FORMS.TXT"
    await "STATUS=" 10 || fail "no end"
    expect_screen "$session_lines"$'\n'"STATUS=0"
    ;;
  not-found)
    start "$(q "$program")"
    await_prompt
    type_line "NOPE.TXT"
    await "STATUS=" 10 || fail "no end"
    expect_screen "$question_screen"$'\n'"NOPE.TXT"$'\n'"NOM DE FICHIER(S) EN SORTIE : pdfxx.fdf "$'\n'"FICHIER NON TROUVE. IL DOIT SE TROUVER DANS LE MEME REPERTOIRE QUE LE CONVERTISSEUR !"$'\n'"STATUS=1"
    ;;
  break-at-prompt)
    start "$(q "$program")"
    await_prompt
    press C-c
    await "STATUS=" 5 || fail "no end after the break key"
    expect_screen "$question_screen"$'\n'"^C"$'\n'"STATUS=255"
    ;;
  # A job started in the background, brought to the foreground, then ended
  # at its prompt: the terminal as found, under a shell that mends nothing.
  job-break | job-term | job-hup | job-quit)
    start_dash
    before=$(settings)
    shell_line "$launcher &"
    pid_of_program >/dev/null  # the job has started
    shell_line "fg"
    await_prompt
    type_keys "FO"
    await "FO" 5 || fail "the keys do not show"
    case $row in
      job-break) press C-c ;;
      job-quit) press 'C-\' ;;
      job-term) kill -TERM "$(pid_of_program)" ;;
      job-hup) kill -HUP "$(pid_of_program)" ;;
    esac
    await_shell
    shell_line "echo ENDED"
    await "ENDED" 5 || fail "the shell does not answer"
    [ "$(settings)" = "$before" ] || fail "the terminal is not as found: $(stty -a <"$tty")"
    if [ "$row" = job-break ]; then
      echoes=$(screen | grep -o '\^C' | wc -l)
      [ "$echoes" -eq 1 ] || fail "$echoes ^C on the screen"
    fi
    ;;
  # A long cut (a FIFO that nobody writes) in the background, then in the
  # foreground, then the break key: one ^C.
  job-break-during-cut)
    mkfifo "$work/run/IN.FIFO"
    start_dash
    before=$(settings)
    shell_line "$(q "$program") IN.FIFO &"
    await "$question" 10 || fail "the job did not start"
    shell_line "fg"
    await "$question" 10 || fail "no question"
    press C-c
    await_shell
    shell_line "echo ENDED"
    await "ENDED" 5 || fail "the shell does not answer"
    echoes=$(screen | grep -o '\^C' | wc -l)
    [ "$echoes" -eq 1 ] || fail "$echoes ^C on the screen"
    [ "$(settings)" = "$before" ] || fail "the terminal is not as found"
    ;;
  # Standard output a file: the ^C and its line end stay on the terminal,
  # so the shell's prompt comes on a line of its own.
  break-with-output-in-a-file)
    start_dash
    shell_line "$(q "$program") >out.txt"
    await_prompt_in_file() {
      local deadline=$((SECONDS + 10))
      until grep -qF -- "$question" "$work/run/out.txt" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && fail "no question in the file"
        sleep 0.1
      done
    }
    await_prompt_in_file
    press C-c
    await_shell
    grep -q '\^C' "$work/run/out.txt" && fail "the ^C went into the file"
    [ "$(tail -c 2 "$work/run/out.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
      fail "the file does not end with the question's line end"
    screen | grep -qx '\^C *' || fail "no ^C alone on its line"
    screen | grep -qx '\$ *' || fail "the shell's prompt is not on a line of its own"
    ;;
  # Standard input a terminal that is not the controlling one: a signal at
  # the prompt leaves it as found.
  other-terminal-int | other-terminal-term)
    start_dash
    before=$(settings)
    shell_line "setsid -w $launcher"
    await_prompt
    case $row in
      other-terminal-int) kill -INT "$(pid_of_program)" ;;
      other-terminal-term) kill -TERM "$(pid_of_program)" ;;
    esac
    await_shell
    shell_line "echo ENDED"
    await "ENDED" 5 || fail "the shell does not answer"
    [ "$(settings)" = "$before" ] || fail "the terminal is not as found: $(stty -a <"$tty")"
    ;;
  *)
    echo "no such row: $row" >&2
    exit 2
    ;;
esac
echo "passed: $row"
