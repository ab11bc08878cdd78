#!/bin/sh
# Prints how many compile jobs a build of the tree may run at once here: one
# per core, and no more than the memory available fits at 1.5 GB a job (the
# largest units take up to about 1.8 GB to compile, most far less), within
# the memory limit of the process's control group where one is set (a
# container or a batch job). At least one.
set -eu
cores=$(nproc)
available_mb=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo)
# The control group's limit and use (version 2; version 1 as a fallback).
limit_mb=""
for pair in "/sys/fs/cgroup/memory.max /sys/fs/cgroup/memory.current" \
  "/sys/fs/cgroup/memory/memory.limit_in_bytes /sys/fs/cgroup/memory/memory.usage_in_bytes"; do
  set -- $pair
  if [ -r "$1" ] && [ -r "$2" ]; then
    limit=$(cat "$1")
    used=$(cat "$2")
    case "$limit" in
    '' | *[!0-9]*) ;;
    *) limit_mb=$(((limit - used) / 1048576)) ;;
    esac
    break
  fi
done
if [ -n "$limit_mb" ] && [ "$limit_mb" -lt "$available_mb" ]; then available_mb=$limit_mb; fi
jobs=$((available_mb / 1536))
[ "$jobs" -le "$cores" ] || jobs=$cores
[ "$jobs" -ge 1 ] || jobs=1
echo "$jobs"
