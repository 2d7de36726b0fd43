#!/bin/sh
# Stands in for the browser under Wine in the window tests: notes each address it is given.
printf '%s\n' "$*" >> "${VQ_OPENED_URLS:-/dev/null}"
