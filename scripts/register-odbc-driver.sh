#!/usr/bin/env bash
# Placeholder: filled in with the client stack set-up.
exit 0
