// The version of Varno.Test, written here and nowhere else: the build reads it from this file
// (project version, shared-library version, CMake package and pkg-config versions), so that a
// program compiled from the source tree alone, with no build step, sees the same version.
#ifndef VARNO_TEST_DETAIL_VERSION_HPP
#define VARNO_TEST_DETAIL_VERSION_HPP

#define VARNO_TEST_VERSION_MAJOR 1
#define VARNO_TEST_VERSION_MINOR 36
#define VARNO_TEST_VERSION_PATCH 0

#endif
