#!/usr/bin/env bash
# The installed program as a person meets it: installs the build into a temporary prefix
# owned by root, then runs that program as the unprivileged user `nobody` with a fresh
# home folder, twice (a first start, then a start after a later version was installed),
# and checks that it wrote nothing outside that home folder.
# Usage: run_installed.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
person=nobody
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: needs root to install into a root-owned prefix and run as $person"
  exit 77
fi

work=$(mktemp -d /tmp/quillory-installed-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "== what a desktop reads"
desktop-file-validate "$prefix/share/applications/org.quillory.Quillory.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.quillory.Quillory.metainfo.xml"
for icon in scalable/apps/quillory.svg 16x16/apps/quillory.png 48x48/apps/quillory.png 256x256/apps/quillory.png; do
  test -s "$prefix/share/icons/hicolor/$icon" || { echo "FAIL: no icon $icon"; exit 1; }
done
test -s "$prefix/share/man/man1/quillory.1.gz" || { echo "FAIL: no manual page"; exit 1; }

# The test scripts, readable by the person wherever the sources lie.
harness=$work/harness
# The person's session: the runtime folder a login gives them (/run/user/<uid>).
mkdir -p "$harness" "$work/home" "$work/home2" "$work/inbox" "$work/logs" "$work/runtime"
cp "$source"/tests/e2e/run_e2e.sh "$source"/tests/e2e/quillory_driver.py "$source"/tests/e2e/window_manager.py "$source"/tests/e2e/test_installed_program.py \
   "$source"/tests/mail/smtp_test_server.py "$harness/"
chown "$person" "$work/home" "$work/home2" "$work/inbox" "$work/logs" "$work/runtime"
chmod 700 "$work/runtime"
marker=$work/started
touch "$marker"
sleep 1

as_person() {
  runuser -u "$person" -- env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="${home:-$work/home}" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 \
    "$harness/run_e2e.sh" "$harness/test_installed_program.py" "$1" "$prefix" "$work/inbox" "$work/logs"
}

echo "== first start"
as_person first-start

echo "== a later version: a new template, a revised one the person never touched, a revised one they changed"
shared=$prefix/share/quillory
cp "$shared/templates/ENThankYou.htm" "$shared/templates/ENWelcome.htm"
cp "$shared/templates/ENThankYou.ini" "$shared/templates/ENWelcome.ini"
echo "<!-- revised -->" >> "$shared/templates/ENBusiness.htm"
echo "<!-- revised -->" >> "$shared/templates/ENThankYou.htm"
echo "<p>Revised.</p>" >> "$shared/letters/thankyou.txt"
as_person later-version

echo "== another person, whose data folder cannot be made"
home=$work/home2 as_person unusable-data-folder

echo "== nothing written outside the home folders"
# find ends with an error when a file it is walking past vanishes, as other programs'
# temporary files do on a busy machine; what it lists is still right.
outside=$( { find / /tmp /var/tmp /dev/shm /run -xdev \
              \( -path /proc -o -path "$work/home" -o -path "$work/home2" -o -path "$work/inbox" -o -path "$work/logs" -o -path "$work/runtime" \) -prune \
              -o -user "$person" -newer "$marker" -print 2>/dev/null || true; } | sort -u)
if [ -n "$outside" ]; then
  echo "FAIL: the program wrote outside its home folder:"; echo "$outside"; exit 1
fi
echo "PASS installed program"
