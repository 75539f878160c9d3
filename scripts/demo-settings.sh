#!/usr/bin/env bash
# Writes the demo installation under ./demo: the machine settings store
# (standing in for the registry key Software\KTC\Corvane) and the client and
# server configuration files. Run it again at any time: the settings store is
# written again (it names the folders), the configuration files only when they
# are missing, so that what the user changed in them (UICodePage=950, say)
# stays. Remove demo/ to start afresh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
demo="$top/demo"
mkdir -p "$demo/client/Log" "$demo/client/c_Data" "$demo/server"

cat > "$demo/registry.ini" <<INI
[Software\\KTC\\Corvane]
ClientPath=$demo/client/
ServerPath=$demo/server/
ProfileType=0
INI

if [ ! -f "$demo/client/CorvaneC.ini" ]; then
  cat > "$demo/client/CorvaneC.ini" <<INI
[Client Components]
LangType=CHS

[ProductVersion]
Version=8.0

[CodePage]
UICodePage=936
DBCodePage=936

[Server Information]
ComputerName=127.0.0.1
ServerPort=211
SupportCallBack=0

[WorkDLLPath]
Programs=$top/build/lib/
INI
fi

if [ ! -f "$demo/server/CorvaneS.ini" ]; then
  cat > "$demo/server/CorvaneS.ini" <<INI
[DBE Setting]
MainAlias=Helmar
MainDBType=SQLITE
MainDBName=$demo/server/demo.db

[DBPasswordCtrl]
ComputerName=127.0.0.1
ServerPort=211

[CodePage]
UICodePage=936
DBCodePage=936
INI
fi
echo "$demo/registry.ini"
