// SPDX-License-Identifier: MIT
// A test fixture that gives each test a fresh temporary directory to run the program in.
#ifndef PI_AGM_TESTS_TEMP_DIR_TEST_H
#define PI_AGM_TESTS_TEMP_DIR_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "support/run_support.h"

// Base is testing::Test or a testing::TestWithParam<...>.
template <typename Base = testing::Test> class temp_dir_test : public Base {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { remove_dir(dir); }
    std::string dir;
};

#endif
