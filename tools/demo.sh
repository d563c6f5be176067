#!/usr/bin/env bash
# The demo of the checker's main job. Until the checker runs end to end it shows the usage text.
set -u
bin=${1:-build/bin}
"$bin/vextrel" || true
