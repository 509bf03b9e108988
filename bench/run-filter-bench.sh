#!/bin/sh
# Runs filter_bench's "rules" mode and dovecot's sieve-filter on the same messages and the
# same rules, and prints each side's processor time per message above no rules.
# sieve-filter comes from the Debian package dovecot-sieve, installed here when missing; it
# refuses root, so it runs as nobody, without -e (it decides every message, acting on none).
set -eu
bench=${1:-./filter_bench}
counts=${2:-0,10,100,1000}
arrivals=${3:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
QT_QPA_PLATFORM=offscreen "$bench" rules "$counts" "$arrivals" "$work"
if ! command -v sieve-filter >/dev/null; then
    apt-get install -y dovecot-sieve || true
fi
if ! command -v sieve-filter >/dev/null; then
    echo "sieve-filter is not installed: no comparison"
    exit 0
fi
cat >"$work/dovecot.conf" <<EOF
mail_location = maildir:$work/Maildir:INDEX=MEMORY
base_dir = $work/run
state_dir = $work/state
log_path = /dev/stderr
ssl = no
protocols =
plugin {
  sieve_extensions = +body +regex
}
EOF
chown -R nobody:nogroup "$work"
sieve() {
    runuser -u nobody -- sieve-filter -c "$work/dovecot.conf" -o "mail_home=$work" "$work/rules-$1.sieve" INBOX
}
none=
for count in $(echo "$counts" | tr ',' ' '); do
    # Once to compile the script and warm the files, then timed.
    sieve "$count" >/dev/null 2>&1
    /usr/bin/time -f '%U %S' -o "$work/time" runuser -u nobody -- sieve-filter -c "$work/dovecot.conf" \
        -o "mail_home=$work" "$work/rules-$count.sieve" INBOX >/dev/null 2>&1
    seconds=$(awk '{print $1 + $2}' "$work/time")
    per=$(echo "$seconds * 1000000 / $arrivals" | bc -l)
    if [ "$count" -eq 0 ]; then
        none=$per
        printf 'sieve-filter, %d rules over %d messages: %.3f s processor, %.1f us per message\n' \
            "$count" "$arrivals" "$seconds" "$per"
    else
        printf 'sieve-filter, %d rules over %d messages: %.3f s processor, %.1f us per message, %.1f us above no rules\n' \
            "$count" "$arrivals" "$seconds" "$per" "$(echo "$per - ${none:-0}" | bc -l)"
    fi
done
