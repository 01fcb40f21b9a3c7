#!/usr/bin/env bash
# The commands of the README's "Using a real sensor" section, each block run as
# written by a user who uses sudo, and without sudo by root, from a checkout of
# the build's programs and modules. Each run has a mount namespace of its own in
# which /var/lib/ni is a copy of the machine's, so the machine's registry is
# never touched. Without a camera, every block must get as far as the camera
# module: its line, then "FAILURE: create depth generator - The device is not
# connected!".
#
#   real_sensor_readme_test.sh README BUILD_DIR
# Needs root (and sudo); exits 77, a skip to CTest, without root.
set -euo pipefail
readme=$1
build=$2
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for the mount namespaces"; exit 77; }
command -v sudo >/dev/null || { echo "sudo is missing (scripts/setup installs it)"; exit 1; }

user=crowdscope-readme
uid=64123
! getent passwd "$uid" >/dev/null || { echo "uid $uid is taken on this machine"; exit 1; }

# The section's indented lines, one block per line of output, commands joined by " && ".
blocks=$(awk '
  /^## / { inside = ($0 == "## Using a real sensor") ; next }
  !inside { next }
  /^    / { sub(/^    /, ""); block = block (block == "" ? "" : " && ") $0; next }
  block != "" { print block; block = "" }
  END { if (block != "") print block }' "$readme")
[ -n "$blocks" ] || { echo "no commands found in the README's \"Using a real sensor\""; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
checkout=$work/checkout
for file in term/crowdscope-term platform/freenect/libcrowdscope_freenect.so \
            platform/openni2/libcrowdscope_openni2.so platform/people/libcrowdscope_people.so; do
  mkdir -p "$checkout/build/$(dirname "$file")"
  cp "$build/$file" "$checkout/build/$file"
done
chown -R "$uid:$uid" "$checkout"

# The user, its group and its sudo rights, in copies of the system's files.
cp /etc/passwd /etc/group /etc/shadow /etc/sudoers "$work/"
echo "$user:x:$uid:$uid::$checkout:/bin/bash" >>"$work/passwd"
echo "$user:x:$uid:" >>"$work/group"
echo "$user:*:19000:0:99999:7:::" >>"$work/shadow"
echo "$user ALL=(ALL) NOPASSWD: ALL" >>"$work/sudoers"

failures=0
while IFS= read -r block; do
  for who in root "$user"; do
    commands=$block
    [ "$who" = root ] && commands=${block//sudo /}
    rm -rf "$work/ni"
    cp -a /var/lib/ni "$work/ni"
    output=$(unshare --mount --propagation private -- bash -c '
      work=$1 who=$2 commands=$3
      mount --bind "$work/ni" /var/lib/ni
      for file in passwd group shadow sudoers; do mount --bind "$work/$file" "/etc/$file"; done
      cd "$work/checkout"
      if [ "$who" = root ]; then bash -c "$commands"; else runuser -u "$who" -- bash -c "$commands"; fi
    ' - "$work" "$who" "$commands" </dev/null 2>&1) || true
    if ! grep -q "^FAILURE: create depth generator - The device is not connected!" <<<"$output" ||
       ! grep -q "bridge: " <<<"$output"; then
      echo "as $who, the commands"
      echo "    $commands"
      echo "printed:"
      sed 's/^/    /' <<<"$output"
      failures=$((failures + 1))
    fi
  done
done <<<"$blocks"
[ "$failures" -eq 0 ] && echo "every block works as written, as root and with sudo"
exit $((failures > 0))
