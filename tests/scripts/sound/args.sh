#!/bin/sh
# Stands in for the command interpreter: shows the arguments it was given.
printf "[%s]" "$@"
echo
