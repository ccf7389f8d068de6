#!/usr/bin/env bash
# fdfcut.exe in a real Windows console: Wine turns a tmux pane that runs it
# into one (GetConsoleMode succeeds there). Each row starts the program in a
# pane of its own, types as a user does, and reads the screen back.
#   wine_console_test.sh WINE PROGRAM ROW [LAUNCHER [HOLDER]]
# LAUNCHER is tests/no_window_launcher.cpp built, for the no-window row;
# HOLDER tests/hold_file.cpp, which holds a piece open as a reader may.
# ROW is one of the names in the table at the end. Exits 77 (skipped) where
# tmux is missing.
set -uo pipefail
wine=$1 program=$2 row=$3 launcher=${4:-} holder=${5:-}
command -v tmux >/dev/null || { echo "skipped: no tmux here (Debian package tmux)"; exit 77; }
# tmux shows accents, and Wine names the host's files, in UTF-8 only where
# the locale says so, whatever the caller's is.
export LC_ALL=C.UTF-8

capture="-J -S -"
# shellcheck source=tests/tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
start() {
  tmux -S "$socket" new-session -d -s "$session" -x 200 -y 50 \
    "cd $(q "$work/run") && $1; echo \"STATUS=\$?\"; sleep 600"
}
# N small forms, each ended by %%EOF, as an export writes them.
forms() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%%FDF-1.2\r\n%%\342\343\317\323\r\nform %d\r\n%%%%EOF", i }'
}
# Enough small forms that the cut takes seconds under Wine.
many_forms() {
  awk 'BEGIN { for (i = 0; i < 40000; i++) printf "%%FDF-1.2\r\n%%\342\343\317\323\r\nform %d\r\n%%%%EOF\r\n", i }'
}
# The program in a console of its own, once it asks its question.
start_program() {
  start "$(q "$wine") $(q "$program")"
  await "$question" 60 || fail "no question"
}
type_line() {
  type_keys "$1"
  tmux -S "$socket" send-keys -t "$session" Enter
}
# The break key, then within 2 s its end (status 255 and one ^C) or, once
# the name is read, in the program's own window, its stop with the key line
# after it: the window waits, and a key closes it with status 255.
break_and_expect_end() {
  local waits=${1:-}
  local before=$(date +%s.%N)
  tmux -S "$socket" send-keys -t "$session" C-c
  # Generous: the 2 s that the run may take are checked below, this is only
  # how long to look before giving up.
  if [ -n "$waits" ]; then
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 15 || fail "no key line after the break key"
  else
    await "STATUS=" 15 || fail "no end after the break key"
  fi
  local after=$(date +%s.%N)
  awk -v a="$before" -v b="$after" 'BEGIN { exit !(b - a < 2.0) }' ||
    fail "the run took $(awk -v a="$before" -v b="$after" 'BEGIN { print b - a }') s to stop"
  if [ -n "$waits" ]; then
    sleep 0.5
    screen | grep -q "^STATUS=" && fail "the window did not wait for a key"
    type_keys "x"
    await "STATUS=" 10 || fail "a key did not close the window"
  fi
  screen | grep -q "^STATUS=255" || fail "the status is not 255"
  local echoes=$(screen | grep -o '\^C' | wc -l)
  [ "$echoes" -eq 1 ] || fail "$echoes ^C on the screen"
}

# Two forms that a percent sign in a value breaks, in export/EXPORT.TXT.
write_broken_export() {
  mkdir "$work/run/export"
  form() { printf '%%FDF-1.2\r\n%%\342\343\317\323\r\n/V (TVA 20 %% %s)\r\n%%%%EOF\r\n' "$1"; }
  { form Dupont; form Durand; } >"$work/run/export/EXPORT.TXT"
}
# export/EXPORT.TXT dropped on fdfcut.exe, up to the key line that offers
# the cut by whole forms.
drop_export_until_offer() {
  local dropped="Z:${work//\//\\}\\run\\export\\EXPORT.TXT"
  start "$(q "$wine") $(q "$program") $(q "$dropped")"
  await "APPUYEZ SUR F POUR COUPER PAR FORMULAIRES ENTIERS," 60 || fail "no offer of the cut"
}

mkdir "$work/run"
question="(FORMAT 8 LETTRES.TXT) :"
case $row in
  break-at-prompt)
    start_program
    type_keys "FORMS"
    sleep 0.5
    break_and_expect_end
    ;;
  break-during-long-cut)
    many_forms >"$work/run/FORMS.TXT"
    start_program
    type_line "FORMS.TXT"
    await "NOM DE FICHIER(S) EN SORTIE" 10 || fail "the cut did not start"
    sleep 1
    break_and_expect_end waits
    pieces=$(ls "$work/run" | grep -c '^pdf')
    [ "$pieces" -gt 0 ] && [ "$pieces" -lt 40001 ] || fail "$pieces pieces: the cut did not stop"
    # A piece that the key cut short is removed and named: the one after the
    # last that stays.
    removed=$(screen | sed -n 's/^ATTENTION : \(pdf[0-9]*\.fdf\) ETAIT INCOMPLET, IL EST SUPPRIME.*/\1/p')
    [ -z "$removed" ] || [ "$removed" = "pdf$((pieces + 1)).fdf" ] ||
      fail "$removed named as removed, but pdf$pieces.fdf is the last piece"
    [ -z "$removed" ] || [ ! -e "$work/run/$removed" ] || fail "$removed is still there"
    [ -e "$work/run/pdf$pieces.fdf" ] || fail "the pieces are not pdf1.fdf to pdf$pieces.fdf"
    ;;
  break-on-uncancellable-wait)
    # Wine opens COM1 as the host's first serial port, whose read no
    # cancel reaches.
    start_program
    type_line "COM1"
    await "NOM DE FICHIER(S) EN SORTIE" 10 || fail "the name was not taken"
    sleep 1
    screen | grep -qF "FICHIER NON TROUVE" && { echo "skipped: COM1 does not open here"; exit 77; }
    break_and_expect_end waits
    ;;
  name-cp850 | name-cp1252 | name-cp65001 | name-with-space | tab-completion | \
    tab-whole-characters | piped-name-cp850 | piped-name-utf8 | piped-name-utf8-bom | piped-name-utf16 | \
    piped-name-utf16-unmarked)
    # A name typed in cmd after chcp, whole or completed with Tab: the forms
    # are cut from it.
    name="FORMULAIRE_É.TXT" keys="FORMULAIRE_É.TXT" page=850 tabs=0
    case $row in
      name-cp*) page=${row#name-cp} ;;
      name-with-space) name="MES FORMULAIRES.TXT" keys=$name ;;
      tab-completion) keys="FORMUL" tabs=2 ;;  # the first match, then the next
      # Two names that differ in their fourth character, é and è: a whole
      # name, never a part of a character.
      tab-whole-characters)
        name="café1.txt" keys="caf" tabs=1
        printf 'not cut' >"$work/run/cafè2.txt"
        ;;
      piped-name-cp850) keys="echo $name| fdfcut.exe" ;;  # cmd's echo writes in 850
      piped-name-utf8)
        printf '%s\r\n' "$name" >"$work/run/nom.txt"
        keys="type nom.txt | fdfcut.exe"
        ;;
      piped-name-utf8-bom)  # as Notepad saves it
        printf '\357\273\277%s\r\n' "$name" >"$work/run/nom.txt"
        keys="type nom.txt | fdfcut.exe"
        ;;
      piped-name-utf16 | piped-name-utf16-unmarked)  # as PowerShell 5's > writes it
        encoding=UTF-16
        [ $row = piped-name-utf16-unmarked ] && encoding=UTF-16LE
        printf '%s\r\n' "$name" | iconv -f UTF-8 -t $encoding >"$work/run/nom.txt"
        keys="fdfcut.exe < nom.txt"  # cmd's type would recode it
        ;;
    esac
    forms 3 >"$work/run/$name"
    printf 'not cut' >"$work/run/FORMULAIRE_A.TXT"
    cp "$program" "$work/run/fdfcut.exe"
    start "$(q "$wine") cmd"
    await ">" 60 || fail "no cmd prompt"
    type_line "chcp $page"
    sleep 1
    if [[ $row != piped-* ]]; then
      type_line "fdfcut.exe"
      await "$question" 60 || fail "no question"
    fi
    type_keys "$keys"
    for ((i = 0; i < tabs; i++)); do
      sleep 0.5
      tmux -S "$socket" send-keys -t "$session" Tab
    done
    sleep 0.5
    tmux -S "$socket" send-keys -t "$session" Enter
    await "VOILA" 10 || fail "the name did not open"
    type_line "echo STATUS=%ERRORLEVEL%"
    await "STATUS=" 10 || fail "no status"
    screen | grep -q "^STATUS=0" || fail "the status is not 0"
    for n in 1 2 3; do
      [ -f "$work/run/pdf$n.fdf" ] || fail "pdf$n.fdf is missing"
    done
    [ ! -e "$work/run/pdf4.fdf" ] || fail "pdf4.fdf should not exist"
    ;;
  dropped-file-pauses | dropped-long-accented-name | break-at-key-line)
    # What Explorer does with a file dropped on fdfcut.exe: a console of the
    # program's own, and the file's full path as the argument. The pieces go
    # beside it, and the window waits for a key before it closes.
    name="EXPORT.TXT"
    # A long name with accents and dashes, as Explorer passes it whole: 75
    # characters, 83 bytes of UTF-8.
    [ $row = dropped-file-pauses ] ||
      name="Export des formulaires remplis – élèves de 3ème – décembre 2025 (copie).TXT"
    mkdir "$work/run/export"
    forms 2 >"$work/run/export/$name"
    dropped="Z:${work//\//\\}\\run\\export\\$name"
    start "$(q "$wine") $(q "$program") $(q "$dropped")"
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 60 || fail "no key line"
    screen | grep -qF "VOILA" || fail "no closing line before the key line"
    screen | grep -qF "$name" || fail "the name does not show as it is"
    sleep 1
    screen | grep -q "^STATUS=" && fail "the window did not wait for a key"
    if [ "$row" = break-at-key-line ]; then
      # The run is over: the break closes the window with its status.
      tmux -S "$socket" send-keys -t "$session" C-c
      await "STATUS=" 10 || fail "the break did not close the window"
      echoes=$(screen | grep -o '\^C' | wc -l)
      [ "$echoes" -eq 1 ] || fail "$echoes ^C on the screen"
    else
      type_keys "x"
      await "STATUS=" 10 || fail "a key did not close the window"
    fi
    screen | grep -q "^STATUS=0" || fail "the status is not 0"
    [ -f "$work/run/export/pdf1.fdf" ] && [ -f "$work/run/export/pdf2.fdf" ] ||
      fail "the pieces are not beside the export"
    ;;
  f-key-cuts-whole-forms | other-key-keeps-the-cut)
    # A dropped export whose forms a percent sign breaks: the key line
    # offers the cut by whole forms, one key away.
    write_broken_export
    drop_export_until_offer
    screen | grep -qxF "SUR UNE AUTRE TOUCHE POUR FERMER CETTE FENETRE" ||
      fail "the offer does not say that another key closes the window"
    screen | grep -qF "APPUYEZ SUR UNE TOUCHE" && fail "the usual key line as well"
    first=$(ls "$work/run/export" | grep -c '^pdf')
    [ "$first" -gt 2 ] || fail "the first cut made $first pieces"
    if [ $row = f-key-cuts-whole-forms ]; then
      type_keys "F"  # with its Shift
      await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 30 || fail "no key line after F"
      [ "$(screen | grep -c '^VOILA')" -eq 2 ] || fail "no closing line for the second cut"
      sleep 1
      screen | grep -q "^STATUS=" && fail "the window did not wait for a key"
      type_keys "x"
      await "STATUS=" 10 || fail "a key did not close the window"
      cmp -s "$work/run/export/pdf1.fdf" <(form Dupont) || fail "pdf1.fdf is not the first form"
      cmp -s "$work/run/export/pdf2.fdf" <(form Durand) || fail "pdf2.fdf is not the second form"
      [ "$(ls "$work/run/export" | grep -c '^pdf')" -eq 2 ] ||
        fail "the first cut's surplus pieces are left"
    else
      type_keys "x"
      await "STATUS=" 10 || fail "another key did not close the window"
      [ "$(ls "$work/run/export" | grep -c '^pdf')" -eq "$first" ] ||
        fail "the first cut's pieces changed"
    fi
    screen | grep -q "^STATUS=0" || fail "the status is not 0"
    ;;
  second-break-in-own-window)
    # A second break closes the window that the first one keeps open.
    many_forms >"$work/run/FORMS.TXT"
    start_program
    type_line "FORMS.TXT"
    await "NOM DE FICHIER(S) EN SORTIE" 10 || fail "the cut did not start"
    sleep 1
    tmux -S "$socket" send-keys -t "$session" C-c
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 15 || fail "no key line after the break key"
    tmux -S "$socket" send-keys -t "$session" C-c
    await "STATUS=" 10 || fail "the second break did not close the window"
    screen | grep -q "^STATUS=255" || fail "the status is not 255"
    ;;
  f-key-after-the-export-is-gone)
    # The export moved or deleted before F: as the first cut would say it.
    write_broken_export
    drop_export_until_offer
    first=$(ls "$work/run/export" | grep -c '^pdf')
    rm "$work/run/export/EXPORT.TXT"
    type_keys "F"
    await "FICHIER NON TROUVE. IL DOIT SE TROUVER DANS LE MEME REPERTOIRE QUE LE CONVERTISSEUR !" 30 ||
      fail "F does not say the export is gone"
    screen | grep -qF "Runtime error" && fail "a failure report in place of the message"
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 10 || fail "no key line after F"
    type_keys "x"
    await "STATUS=" 10 || fail "a key did not close the window"
    screen | grep -q "^STATUS=1$" || fail "the status is not 1"
    [ "$(ls "$work/run/export" | grep -c '^pdf')" -eq "$first" ] || fail "the first cut's pieces changed"
    ;;
  f-key-with-files-in-the-way)
    # A DOS join stopped by a code 26 after the first form: the first cut
    # makes one piece, and pdf2.fdf to pdf5.fdf are another person's. F
    # would need pdf2.fdf to pdf4.fdf: it makes nothing, and says so.
    mkdir "$work/run/export"
    form() { printf '%%FDF-1.2\r\n%%\342\343\317\323\r\n/V (%s)\r\n%%%%EOF\r\n' "$1"; }
    { form Dupont | head -c -2; printf '\032'; form Durand; form Martin; form Petit; } >"$work/run/export/EXPORT.TXT"
    for n in 2 3 4 5; do printf 'autre %s' $n >"$work/run/export/pdf$n.fdf"; done
    drop_export_until_offer
    type_keys "F"
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 30 || fail "no key line after F"
    screen | grep -qxF "ATTENTION : pdf2.fdf A pdf4.fdf GENENT LE DECOUPAGE PAR FORMULAIRES ENTIERS" ||
      fail "the files in the way are not named"
    screen | grep -qF "AUCUN MORCEAU N A ETE REFAIT : DEPLACEZ CES FICHIERS, PUIS COUPEZ DE NOUVEAU" ||
      fail "no word of what to do"
    [ "$(screen | grep -c '^VOILA')" -eq 1 ] || fail "a second cut ran"
    type_keys "x"
    await "STATUS=" 10 || fail "a key did not close the window"
    screen | grep -q "^STATUS=0" || fail "the status is not 0"
    cmp -s "$work/run/export/pdf1.fdf" <(form Dupont | head -c -2) || fail "pdf1.fdf is not the first cut's"
    for n in 2 3 4 5; do
      [ "$(cat "$work/run/export/pdf$n.fdf")" = "autre $n" ] || fail "pdf$n.fdf was touched"
    done
    ;;
  f-key-says-a-piece-it-cannot-remove)
    # Two forms that a percent sign breaks make four pieces; a reader holds
    # pdf3.fdf, which the cut by whole forms then cannot remove.
    [ -n "$holder" ] || fail "no holder given"
    write_broken_export
    drop_export_until_offer
    [ -f "$work/run/export/pdf3.fdf" ] || fail "the first cut made no pdf3.fdf"
    held="Z:${work//\//\\}\\run\\export\\pdf3.fdf"
    "$wine" "$holder" "$held" 20 </dev/null >/dev/null 2>&1 &
    sleep 3
    type_keys "F"
    await "APPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE" 30 || fail "no key line after F"
    screen | grep -qxF "ERREUR : pdf3.fdf NE PEUT PAS ETRE SUPPRIME : FICHIER EN COURS D UTILISATION" ||
      fail "the piece that stays is not named"
    type_keys "x"
    await "STATUS=" 10 || fail "a key did not close the window"
    screen | grep -q "^STATUS=32" || fail "the status is not the removal's error number"
    [ ! -e "$work/run/export/pdf4.fdf" ] || fail "pdf4.fdf was not removed"
    kill %1 2>/dev/null
    ;;
  echo-cp850 | echo-cp1252)
    # A dropped path echoed after the question, in a console whose code page
    # cannot show it in UTF-8: it shows in its own characters.
    mkdir "$work/run/Été"
    name="Fiche élève 書類.TXT"
    forms 1 >"$work/run/Été/$name"
    cp "$program" "$work/run/fdfcut.exe"
    start "$(q "$wine") cmd"
    await ">" 60 || fail "no cmd prompt"
    type_line "chcp ${row#echo-cp}"
    sleep 1
    type_line "fdfcut.exe \"Été\\$name\""
    await "VOILA" 30 || fail "the file was not cut"
    screen | grep -A1 -F "$question" | grep -qF "Été\\$name" || fail "the name does not show as it is"
    ;;
  no-window)
    # Started by a program with no console window (CREATE_NO_WINDOW): nobody
    # can press a key, so the run ends at once with its status.
    forms 1 >"$work/run/FORMS.TXT"
    start "$(q "$wine") $(q "$launcher") $(q "$program") FORMS.TXT"
    await "STATUS=" 60 || fail "the launcher did not end"
    screen | grep -q "^STATUS=0" || fail "the run did not end within 3 s with status 0"
    [ -f "$work/run/pdf1.fdf" ] || fail "the file was not cut"
    ;;
  shell-does-not-pause)
    # Started from cmd, in a console that stays open: no key line.
    cp "$program" "$work/run/fdfcut.exe"
    start "$(q "$wine") cmd"
    await ">" 60 || fail "no cmd prompt"
    type_line "fdfcut.exe ABSENT.TXT"
    await "FICHIER NON TROUVE" 60 || fail "no not-found message"
    type_line "echo STATUS=%ERRORLEVEL%"
    await "STATUS=" 10 || fail "the program did not end"
    screen | grep -q "^STATUS=1" || fail "the status is not 1"
    screen | grep -qF "APPUYEZ" && fail "a key line from a shell"
    ;;
  *)
    echo "no such row: $row"
    exit 2
    ;;
esac
echo "passed: $row"
