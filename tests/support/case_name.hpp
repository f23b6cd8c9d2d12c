#pragma once
// Google Test's name for each case of a parameterised test: the case's own
// `name`, so that a failure and a --gtest_filter name the row of the table.
#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &info) const {
        return std::string(info.param.name);
    }
};

} // namespace test_support
