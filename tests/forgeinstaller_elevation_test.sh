#!/usr/bin/env bash
# Forgeinstaller asks for administrator rights through Debian's pkexec and
# polkitd, started by a user who is not root, on a virtual display:
#   - authorised by a polkit rule, the window opens as root, both from the
#     build tree and from an installed copy, and with a --root that is / ;
#   - when root cannot open the user's display, the user's own process says
#     so and names sudo;
#   - refused by a polkit rule, after a wrong password typed on the terminal
#     or when the password prompt is cancelled, the user's own process shows
#     the failure.
# Nothing here presses "Install": the elevated program works on the real
# system folders, so the window is only opened and closed.
#
# Usage (as root): forgeinstaller_elevation_test.sh FORGEINSTALLER BUILD_TREE
# Exit 77 (skipped) when not root or a tool is missing. It starts the system
# D-Bus and polkitd when they are not running, adds a test user and a polkit
# rule, and takes all of it away again at the end.
set -euo pipefail

user=forgeinstaller-test
rule=/etc/polkit-1/rules.d/00-forgeinstaller-test.rules
polkitd=/usr/lib/polkit-1/polkitd

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
wait_for() {  # seconds, command...: runs command until it succeeds
  local tries=$(($1 * 10)); shift
  until "$@"; do
    ((--tries > 0)) || return 1
    sleep 0.1
  done
}

set_verdict() {  # yes, no or auth_admin: what the test's polkit rule answers from now on
  echo "$1" >"$work/verdict.new"
  chmod 644 "$work/verdict.new"
  mv "$work/verdict.new" "$work/verdict"
}

# Runs a program as the test user on the display, in the background, with
# the environment of a desktop session: DISPLAY and the user's own X
# authority file (or the one given).
start_as_user() {  # xauthority, program, arguments...: sets $run_pid
  local xauthority=$1; shift
  env -i PATH=/usr/bin:/bin HOME="$work" SHELL=/bin/bash USER="$user" LOGNAME="$user" \
    DISPLAY="$DISPLAY" XAUTHORITY="$xauthority" NO_AT_BRIDGE=1 \
    setpriv --reuid="$user" --regid="$user" --init-groups "$@" \
    >"$work/out" 2>"$work/err" &
  run_pid=$!
}
# The same on a terminal of its own (pkexec asks for a password there when
# no authentication agent runs), whose keys are written to fd 7.
start_on_terminal() {  # program: sets $run_pid
  rm -f "$work/keys"
  mkfifo "$work/keys"
  exec 7<>"$work/keys"
  env -i PATH=/usr/bin:/bin HOME="$work" SHELL=/bin/bash USER="$user" LOGNAME="$user" \
    DISPLAY="$DISPLAY" XAUTHORITY="$work/user.xauth" NO_AT_BRIDGE=1 TERM=dumb \
    setpriv --reuid="$user" --regid="$user" --init-groups \
    script -qec "$(printf '%q' "$1")" /dev/null <&7 >"$work/err" 2>&1 &
  run_pid=$!
}
terminal_shows() {  # text: true when the terminal's output holds it
  tr -d '\r' <"$work/err" | grep -qF -- "$1"
}
type_on_terminal() {  # keys: typed at pkexec's password prompt until a message shows
  wait_for 30 terminal_shows "Password:" || { cat "$work/err"; fail "pkexec asked for no password"; }
  # The prompt turns echo off after it is shown, which drops what was typed
  # before: type again until the user's process answers.
  local tries=30
  until [[ -n $(window_of Error) ]]; do
    ((--tries > 0)) || break
    printf "$1" >&7
    sleep 1
  done
}
window_of() {  # title: prints the id of a window with exactly that title
  XAUTHORITY="$work/root.xauth" xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
wait_for_window() {  # title: sets $window
  local tries=300
  window=""
  while [[ -z $window ]]; do
    window=$(window_of "$1")
    [[ -n $window ]] && break
    ((--tries > 0)) || return 1
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.1
  done
}
owner_uid() {  # window: the real user id of the process that owns it
  local pid
  pid=$(XAUTHORITY="$work/root.xauth" xdotool getwindowpid "$1")
  awk '/^Uid:/ { print $2 }' "/proc/$pid/status"
}
press_escape() {  # window: closes a dialog or message box through its Cancel key
  XAUTHORITY="$work/root.xauth" xdotool mousemove --window "$1" 5 5 windowfocus --sync "$1" \
    key Escape
}
finish() {  # expected exit code
  local code=0
  wait_for 20 bash -c "! kill -0 $run_pid 2>/dev/null" || fail "the program did not end"
  wait "$run_pid" || code=$?
  [[ $code -eq $1 ]] || { cat "$work/err"; fail "exit code $code, expected $1"; }
}

kill_tree() {  # pid: ends it and every process below it
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill -KILL "$1" 2>/dev/null || true
}
stop_run() {  # ends a case's programs that are still running
  [[ -z ${run_pid:-} ]] || kill_tree "$run_pid"
}

run_cases() {
  trap stop_run EXIT
  # The user's X authority is the user's file, as in a desktop session; the
  # test's own clients use a copy of root.
  ln -s / "$work/to-root"
  cp "$XAUTHORITY" "$work/root.xauth"
  cp "$XAUTHORITY" "$work/user.xauth"
  chown "$user:" "$work/user.xauth"
  chmod 600 "$work/user.xauth"

  set_verdict yes
  for copy in "$program" "$installed"; do
    echo "== authorised: $copy"
    start_as_user "$work/user.xauth" "$copy"
    wait_for_window Forgeinstaller || { cat "$work/err"; fail "no window from $copy"; }
    [[ $(owner_uid "$window") -eq 0 ]] || fail "the window does not run as root"
    press_escape "$window"
    finish 0
  done

  # A root that is the system's own, however it is spelt, is the system:
  # the window opens as root, not as the user below a "staging root".
  for root in // /. "$work/to-root"; do
    echo "== authorised, --root $root"
    start_as_user "$work/user.xauth" "$program" --root "$root"
    wait_for_window Forgeinstaller || { cat "$work/err"; fail "no window with --root $root"; }
    [[ $(owner_uid "$window") -eq 0 ]] || fail "--root $root does not run as root"
    press_escape "$window"
    finish 0
  done

  echo "== authorised, but root may not use the user's display"
  # Access for the user's account alone, as XWayland sessions grant it; the
  # user has no cookie that root could use.
  XAUTHORITY="$work/root.xauth" xhost "+si:localuser:$user" >/dev/null
  start_as_user /nonexistent "$program"
  wait_for_window Error || { cat "$work/err"; fail "no message when root cannot open the window"; }
  [[ $(owner_uid "$window") -ne 0 ]] || fail "the message should come from the user's process"
  grep -qx "Forgeinstaller: the window cannot open with administrator rights through pkexec; start it with: sudo $program" \
    "$work/err" || { cat "$work/err"; fail "the terminal line does not name sudo"; }
  press_escape "$window"
  finish 1
  XAUTHORITY="$work/root.xauth" xhost "-si:localuser:$user" >/dev/null

  echo "== refused by a polkit rule"
  set_verdict no
  start_as_user "$work/user.xauth" "$program"
  wait_for_window Error || { cat "$work/err"; fail "no message when authorisation is refused"; }
  grep -qx "Forgeinstaller: administrator rights were not granted through pkexec; start it with: sudo $program" \
    "$work/err" || { cat "$work/err"; fail "the terminal line does not say it was refused"; }
  [[ -z $(window_of Forgeinstaller) ]] || fail "a refused start opened the window"
  press_escape "$window"
  finish 1

  echo "== a wrong password on the terminal"
  set_verdict auth_admin
  start_on_terminal "$program"
  type_on_terminal 'not-the-password\n'
  wait_for_window Error || { cat "$work/err"; fail "no message after a wrong password"; }
  [[ -z $(window_of Forgeinstaller) ]] || fail "a failed authentication opened the window"
  terminal_shows "Forgeinstaller: administrator rights were not granted through pkexec; start it with: sudo $program" ||
    { cat "$work/err"; fail "the terminal line does not say it failed"; }
  press_escape "$window"
  finish 1
  exec 7>&-

  echo "== the password prompt cancelled (end of input)"
  # pkexec's terminal agent gives up on it; however pkexec ends, the user
  # is told.
  start_on_terminal "$program"
  type_on_terminal '\004'
  wait_for_window Error || { cat "$work/err"; fail "no message after a cancelled prompt"; }
  [[ -z $(window_of Forgeinstaller) ]] || fail "a cancelled authentication opened the window"
  terminal_shows "start it with: sudo $program" || { cat "$work/err"; fail "no terminal line"; }
  press_escape "$window"
  finish 1
  exec 7>&-
  echo "elevation test passed"
}

# The cases, on the virtual display that xvfb-run started for them (which
# keeps its access list when the last client leaves: -noreset).
if [[ ${1:-} == --in-display ]]; then
  run_cases
  exit 0
fi

[[ $# -eq 2 ]] || { echo "usage: $0 FORGEINSTALLER BUILD_TREE" >&2; exit 2; }
program=$(realpath "$1")
tree=$(realpath "$2")
[[ $(id -u) -eq 0 ]] || skip "needs root (it starts polkitd and adds a user)"
for tool in pkexec dbus-daemon dbus-send xvfb-run xauth xhost xdotool setpriv useradd; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -x $polkitd ]] || skip "polkitd is not installed"
[[ -u $(command -v pkexec) ]] || skip "pkexec is not setuid root"
# A container started with no-new-privileges runs setuid programs without
# their rights.
grep -q '^NoNewPrivs:[[:space:]]*0' /proc/self/status || skip "setuid programs are disabled here"

# One run at a time: the system bus, the polkit rules and the test user are
# the machine's.
exec 9>/tmp/forgeinstaller-elevation-test.lock
flock 9

work=$(mktemp -d /tmp/forgeinstaller-elevation-XXXXXX)
chmod 755 "$work"
started=()      # processes this test started, stopped at the end
created_user=0
cleanup() {
  set +e
  rm -f "$rule"
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  [[ $created_user -eq 1 ]] && userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

bus_has() {  # name: true when it has an owner on the system bus
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# An installed copy, as `cmake --install` lays it out.
cmake --install "$tree" --component forgeinstaller --prefix "$work/prefix" >/dev/null
installed="$work/prefix/libexec/forgeinstaller/Forgeinstaller"
[[ -x $installed ]] || fail "no installed Forgeinstaller below $work/prefix"

# The rule answers the test user's runs of either copy through pkexec with
# what the verdict file says, so that a case changes it at once (polkitd
# reloads changed rules only after a while).
echo no >"$work/verdict"
chmod 644 "$work/verdict"
cat >"$rule" <<EOF
polkit.addRule(function(action, subject) {
    if (subject.user == "$user" &&
        (action.id == "org.freedesktop.policykit.exec" ||
         action.id == "org.blockforge.forgeinstaller") &&
        (action.lookup("program") == "$program" || action.lookup("program") == "$installed")) {
        return polkit.spawn(["/bin/cat", "$work/verdict"]).trim();
    }
});
EOF
chmod 644 "$rule"

# The system bus and polkitd: a fresh container runs no services.
if ! bus_has org.freedesktop.DBus; then
  mkdir -p /run/dbus
  # The bus needs a machine id, which a container may lack.
  [[ -s /etc/machine-id || -s /var/lib/dbus/machine-id ]] || dbus-uuidgen --ensure
  dbus-daemon --system --nopidfile --fork --print-pid >"$work/dbus.pid"
  started+=("$(cat "$work/dbus.pid")")
  wait_for 10 bus_has org.freedesktop.DBus || fail "the system bus did not start"
fi
if bus_has org.freedesktop.PolicyKit1; then
  sleep 2  # a polkitd that was running already reads the new rule
else
  "$polkitd" --no-debug >"$work/polkitd.log" 2>&1 &
  started+=($!)
  wait_for 20 bus_has org.freedesktop.PolicyKit1 || fail "polkitd did not start"
fi

if ! id "$user" >/dev/null 2>&1; then
  useradd --no-create-home --home-dir "$work" --shell /bin/bash "$user"
  created_user=1
fi

export program installed work
xvfb-run -a -f "$work/xvfb.xauth" -s "-screen 0 1024x768x24 -noreset" "$0" --in-display
