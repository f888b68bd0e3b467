#!/usr/bin/env bash
# Installs the Debian packages the suite builds with. Package services
# (the mail servers among them) are kept from starting during the install:
# the tests start their own, on private ports.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# While apt runs, policy-rc.d answers 101 ("action not allowed") to every
# service start. One that was there already stays as it was.
policy=/usr/sbin/policy-rc.d
placed=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# placed by plcsuite install-deps.sh while packages install\nexit 101\n' |
    "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  placed=1
fi
remove_policy() {
  if [ "$placed" = 1 ]; then "${sudo_cmd[@]}" rm -f "$policy"; fi
}
trap remove_policy EXIT

"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
