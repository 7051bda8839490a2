/**
 * @file row_names.h
 * @brief Names for the rows of parameterised tests, so that each row is a test
 *        case of its own, Rows/Suite.Test/<row>, that --gtest_filter can select.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace fbtest {

/// The name generator for rows with a `name` member that is an identifier
/// (letters, digits and underscores):
///   INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(rows), fbtest::RowName{});
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

}  // namespace fbtest
