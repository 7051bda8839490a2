/**
 * @file row_names.h
 * @brief Names for the rows of parameterised tests, so that each row is a test
 *        case of its own, Rows/Suite.Test/<row>, that --gtest_filter can select.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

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

/// For rows combined with ::testing::Bool(), the null flag of their type code:
/// the row's name, with "Nullable" after it when the flag is set.
struct RowNameAndNullFlag {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Row, bool>>& info) const
    {
        return std::string(std::get<0>(info.param).name)
               + (std::get<1>(info.param) ? "Nullable" : "");
    }
};

/// For rows that are type codes: "Code" and the number, e.g. Code530.
struct TypeCodeName {
    std::string operator()(const ::testing::TestParamInfo<int>& info) const
    {
        return "Code" + std::to_string(info.param);
    }
};

}  // namespace fbtest
