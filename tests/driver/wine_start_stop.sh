#!/usr/bin/env bash
# Installs Qavir6_Serial.sys under Wine as a demand-start kernel service,
# starts it and stops it, and checks that its entry ran and returned success
# and that its unload routine ran.
#   wine_start_stop.sh <Qavir6_Serial.sys> <work directory>
set -euo pipefail
sys=$1
work=$2
service=Qavir6_Serial

export WINEPREFIX="$work/wineprefix"
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

rm -rf "$WINEPREFIX"
mkdir -p "$work"
log="$work/start_stop.log"
cleanup() { wineserver -k >/dev/null 2>&1 || true; }
trap cleanup EXIT

timeout 120 wineboot -i >"$work/wineboot.log" 2>&1
drivers="$WINEPREFIX/drive_c/windows/system32/drivers"
cp "$sys" "$drivers/$service.sys"
timeout 60 wine sc create "$service" type= kernel start= demand \
  binPath= "C:\\windows\\system32\\drivers\\$service.sys" >"$work/create.log" 2>&1
# The kernel's calls into the driver are logged on the relay channel; relay
# thunks of every library are left out.
timeout 60 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d none /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true

# One session: the services and the driver host live as long as the batch.
printf 'sc start %s\r\nsc query %s\r\nsc stop %s\r\nsc query %s\r\n' \
  "$service" "$service" "$service" "$service" >"$WINEPREFIX/drive_c/start_stop.bat"
WINEDEBUG=-all,warn+debugstr,+relay timeout 120 wine cmd /c 'C:\start_stop.bat' >"$log" 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

fail() {
  echo "FAILED: $1"
  echo "---- log ----"
  grep -a -v -E '^[0-9a-f]{4}:(Call|Ret) +(ntdll|kernel|user|ucrt|msvcrt)' "$log" | tail -n 60
  exit 1
}
expect() {  # expect <description> <extended regex>
  grep -a -q -E "$2" "$log" || fail "$1"
}
expect "the driver host called the entry" "Call driver init .*Services\\\\\\\\$service\""
expect "the entry returned STATUS_SUCCESS" "Ret  driver init .*Services\\\\\\\\$service\"\\) retval=00000000"
expect "the entry wrote its trace line" "Qavir6_SerialDriver: In DriverEntry Compiled at [0-9]{2}:[0-9]{2}:[0-9]{2} on "
expect "the service ran" "STATE +: 4 +RUNNING"
expect "the driver host called the unload routine" "Call driver unload "
expect "the unload routine returned" "Ret  driver unload "
# The last query reports the service stopped, cleanly.
last=$(grep -a -E "STATE +:" "$log" | tail -n 1)
[[ $last =~ STOPPED ]] || fail "the service stopped (last state: $last)"
grep -a -E "WIN32_EXIT_CODE +:" "$log" | tail -n 1 | grep -q -E ": 0 +\(0x0\)" || fail "the service stopped without an error"
echo "Qavir6_Serial.sys started (entry returned success) and stopped (unload ran) under $(wine --version 2>/dev/null)"
