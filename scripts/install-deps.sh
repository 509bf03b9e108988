#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, skipping those present.
# Meant to run as root; no package may start a system daemon while it installs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-5compat-dev qt6-svg-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools
  libgl-dev libssl-dev libdeflate-dev libical-dev
  xvfb xauth xdotool wmsystemtray xfonts-base imagemagick fonts-dejavu-core
  # Chinese, Japanese and Korean subjects and bodies: fontconfig's fallback for what
  # DejaVu lacks, which would otherwise draw as boxes.
  fonts-wqy-microhei
  adwaita-icon-theme hicolor-icon-theme xdg-utils desktop-file-utils
  gnupg openssl python3
  clang lld mold libclang-rt-14-dev libpython3.11-testsuite
  libsecret-1-dev libldap-dev appstream man-db
  dovecot-core dovecot-pop3d dovecot-imapd python3-aiosmtpd inn2 slapd ldap-utils
  gnome-keyring dbus-daemon dbus-bin libglib2.0-bin
  poppler-utils python3-dateutil
  wbritish wamerican
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
policy=/usr/sbin/policy-rc.d
created_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' > "$policy"
  chmod 755 "$policy"
  created_policy=1
fi
trap '[ $created_policy -eq 1 ] && rm -f "$policy"' EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# inn2's set-up stops when the machine's host name has no domain; the tests run their own
# server with their own configuration, so any domain will do for the packaged one.
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  if [ -f /etc/news/inn.conf ] && ! grep -q '^domain:' /etc/news/inn.conf; then
    echo 'domain: localdomain' >> /etc/news/inn.conf
  fi
  dpkg --configure -a
fi
