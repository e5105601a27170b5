#!/bin/sh
# Runs the Varno.Test program with the test's arguments; Bazel's protocol (shards, the JUnit
# file, the test filter, the premature-exit file) reaches it through the environment.
exec ./ci_tree "$@"
