/*
 * Runs every test inside one private test world, set up after gtest takes its flags and removed
 * before the exit.
 */
#include <gtest/gtest.h>

#include "testsupport/environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::set_up_test_environment();
  int rc = RUN_ALL_TESTS();
  testsupport::tear_down_test_environment();
  return rc;
}
