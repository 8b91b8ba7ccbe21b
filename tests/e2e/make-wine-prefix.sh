#!/bin/sh
# Sets up the tests' Wine prefix $1 through scripts/wine-env.sh. Relay logs are limited to the
# launcher's own platform calls, which keeps them small and the timings close to a plain run.
set -eu
WINEPREFIX=$1
. "$(dirname "$0")/../../scripts/wine-env.sh"
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f /d \
'user32.LoadCursorA;user32.SetCursor;KERNEL32.GetTempPathA;KERNEL32.FindResourceA;'\
'KERNEL32.LoadResource;KERNEL32.LockResource;KERNEL32.SizeofResource;msvcrt.fopen;'\
'KERNEL32.CreateProcessA;KERNEL32.GetExitCodeProcess;KERNEL32.WaitForSingleObject;'\
'KERNEL32.Sleep;KERNEL32.ExitProcess' >/dev/null 2>&1
