// A Parameter holds a copy of its value: text of any length, zero bytes
// included, whether short enough to stay inside it or not, through copies,
// moves and assignments.
#include "statement/parameter_binding.h"
#include <fbquery/parameter.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

using detail::ParameterAccess;
using Kind = ParameterAccess::Kind;

/// Text of `size` bytes, zero bytes among them.
std::string textOf(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Indices 3, 10, 17, 24, 31 and so on hold a zero byte and the rest cycle through the
        // alphabet, so textOf(5) is "abc", a zero byte, "e". A text of 32 ends in a zero byte at
        // index 31; a text of 0 or 1 has none.
        text[i] = static_cast<char>(i % 7 == 3 ? 0 : 'a' + i % 26);
    }
    return text;
}

// The kind is checked as well as the text, so a Parameter of another kind that reads as empty text
// cannot pass for an empty Text.
void expectText(const Parameter& parameter, const std::string& text)
{
    EXPECT_EQ(ParameterAccess::kind(parameter), Kind::Text);
    EXPECT_EQ(ParameterAccess::text(parameter), text);
}

// Lengths on either side of the text a Parameter keeps inside itself.
const std::size_t lengths[] = {0, 1, 31, 32, 33, 100, 1 << 20};

TEST(ParameterValues, TextIsCopiedWholeFromEachSource)
{
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text = textOf(length);
        // These three calls pass a named string, a view of it and a temporary string, so a text
        // taken over from a temporary is compared as strictly as a copied one.
        expectText(Parameter(text), text);
        expectText(Parameter(std::string_view(text)), text);
        expectText(Parameter(std::string(text)), text);
    }
    const std::string cText = "up to the zero byte";
    // A plain pointer carries no length, so the copy ends at the first zero byte and keeps the 19
    // characters before it. The temporary string lives until the end of the full expression, which
    // keeps the pointer valid for the call.
    expectText(Parameter((cText + '\0' + "not this").c_str()), cText);
}

TEST(ParameterValues, CopiesAndMovesKeepTheText)
{
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text = textOf(length);
        Parameter original(text);
        Parameter copy(original);
        expectText(copy, text);
        // The source is checked again because a copy must leave it whole; the assignments below
        // still use it.
        expectText(original, text);
        Parameter moved(std::move(copy));
        expectText(moved, text);
        // Assignments over every kind, both ways, and onto itself.
        for (const std::size_t other : lengths) {
            // The inner loop pairs each target length with each source length, 49 pairs in all, so
            // long text replaces short, short replaces long, and equal lengths meet too.
            Parameter target(textOf(other));
            target = original;
            expectText(target, text);
            Parameter number(42);
            number = Parameter(text);
            expectText(number, text);
            Parameter fromText(textOf(other));
            fromText = Parameter(2.5);
            // After a number replaces text, the kind, the value and the text are all checked:
            // nothing of the old text may still be readable.
            EXPECT_EQ(ParameterAccess::kind(fromText), Kind::Double);
            EXPECT_EQ(ParameterAccess::real(fromText), 2.5);
            EXPECT_TRUE(ParameterAccess::text(fromText).empty());
        }
        // The reference names the same object, so both assignments below are self-assignments.
        // Releasing the old text before taking the new one would lose it here.
        Parameter& self = original;
        original = self;
        expectText(original, text);
        original = std::move(self);
        expectText(original, text);
    }
}

TEST(ParameterValues, AVectorOfThemSurvivesGrowing)
{
    // Nothing is reserved, so the vector reallocates as it grows to 200 elements and relocates
    // those it already holds.
    std::vector<Parameter> parameters;
    for (int i = 0; i < 100; ++i) {
        parameters.emplace_back(textOf(static_cast<std::size_t>(i * 3)));
        parameters.emplace_back(i);
    }
    for (int i = 0; i < 100; ++i) {
        // Element 2 * i holds text of 3 * i bytes and element 2 * i + 1 holds i. For i = 11 these
        // are element 22, with 33 bytes, and element 23, with 11.
        expectText(parameters[static_cast<std::size_t>(2 * i)],
                   textOf(static_cast<std::size_t>(i * 3)));
        EXPECT_EQ(ParameterAccess::integer(parameters[static_cast<std::size_t>(2 * i + 1)]), i);
    }
}

/// Each constructor and the kind and value it gives.
TEST(ParameterValues, EachConstructorGivesItsKind)
{
    const char* const noText = nullptr;
    EXPECT_EQ(ParameterAccess::kind(Parameter(nullptr)), Kind::Null);
    // The typed null pointer selects an overload by its type const char*, not by nullptr, and must
    // still give Null rather than empty text.
    EXPECT_EQ(ParameterAccess::kind(Parameter(noText)), Kind::Null);
    EXPECT_EQ(ParameterAccess::kind(Parameter(true)), Kind::Boolean);
    EXPECT_EQ(ParameterAccess::integer(Parameter(true)), 1);
    EXPECT_EQ(ParameterAccess::integer(Parameter(false)), 0);
    EXPECT_EQ(ParameterAccess::integer(Parameter(short{-7})), -7);
    EXPECT_EQ(ParameterAccess::integer(Parameter(-70000)), -70000);
    // The value does not fit in 32 bits, so a constructor that narrowed it to int would give
    // another number.
    EXPECT_EQ(ParameterAccess::integer(Parameter(-7000000000L)), -7000000000L);
    EXPECT_EQ(ParameterAccess::integer(Parameter(-7000000000LL)), -7000000000LL);
    EXPECT_EQ(ParameterAccess::kind(Parameter(0.1f)), Kind::Float);
    // The float 0.1f widened to double is not the double 0.1, so the value is cast back to float
    // before the comparison.
    EXPECT_EQ(static_cast<float>(ParameterAccess::real(Parameter(0.1f))), 0.1f);
    EXPECT_EQ(ParameterAccess::kind(Parameter(0.1)), Kind::Double);
    EXPECT_EQ(ParameterAccess::real(Parameter(0.1)), 0.1);
    EXPECT_EQ(ParameterAccess::kind(Parameter('c')), Kind::Integer) << "a char is an int";
}

}  // namespace
}  // namespace fbtest
