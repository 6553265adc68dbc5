#!/usr/bin/env bash
# Sets up and builds everything (the effect engine, its tools and the plug-ins).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
