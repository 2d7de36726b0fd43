#!/usr/bin/env bash
# The demo `make run` shows. Until a whole check is wired, it shows the command's help.
set -euo pipefail
cd "$(dirname "$0")/.."
build/linux/app/cli/velquist --help
