#!/bin/sh
# Coverage is not collected by these tests.
exit 0
