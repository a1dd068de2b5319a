// The readable name of a parameterised case: the name field of its table
// row, for INSTANTIATE_TEST_SUITE_P.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& test) const {
    return std::string(test.param.name);
  }
};
