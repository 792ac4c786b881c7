#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs everything Vellicor needs to build, test and run on Debian 12.
# Run as root (or through sudo); non-interactive.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=DEBIAN_FRONTEND "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

# jackd2 asks whether to enable real-time scheduling; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections

apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential cmake pkg-config ccache git \
    juce-modules-source \
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev \
    libcurl4-openssl-dev libasound2-dev libjack-jackd2-dev libfreetype-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libfontconfig1-dev \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    libebur128-dev libsoxr-dev libmpg123-dev \
    libmp3lame-dev libopusfile-dev libopusenc-dev \
    liblilv-dev lv2-dev lilv-utils \
    sox ffmpeg lame time fonts-liberation parallel \
    jackd2 xvfb xdotool x11-utils imagemagick bc python3 \
    librsvg2-bin tesseract-ocr tesseract-ocr-eng \
    desktop-file-utils appstream lintian man-db bash-completion \
    > /dev/null

# The CLI tests trace the export's system calls (the part file synced before
# it is renamed, the folder synced after).
apt-get install -y -qq --no-install-recommends strace > /dev/null
