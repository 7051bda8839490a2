// Cost of one double's 21-digit text, without a database: detail::floatingText
// (what asString writes for FLOAT, DOUBLE PRECISION and scaled integers)
// against std::to_chars with precision 21, the same text by the general path,
// and std::to_chars's shortest form; each alone and with the one std::string
// asString hands out per value. Each iteration converts the next value of a
// fixed set.
#include "coding/number_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

constexpr std::size_t setSize = 4096;  // a power of two: the index wraps by a mask

struct ValueSet {
    const char* name;
    std::vector<double> values;
};

std::vector<double> repeated(double value) { return std::vector<double>(setSize, value); }

template <typename Make>
std::vector<double> seeded(Make make)
{
    std::mt19937_64 random(12);
    std::vector<double> values(setSize);
    for (double& value : values) {
        value = make(random);
    }
    return values;
}

/// A NUMERIC(15,2) value as the library computes it: a stored integer of 1 to
/// 15 digits (each count alike), divided by 10.0 once per decimal place.
double numeric15Of2(std::mt19937_64& random)
{
    std::int64_t bound = 1;
    for (auto digits = random() % 15; digits > 0; --digits) {
        bound *= 10;
    }
    const auto stored
        = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(bound * 10));
    return static_cast<double>((random() & 1) != 0 ? -stored : stored) / 10.0 / 10.0;
}

double bitPattern(std::mt19937_64& random)
{
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const std::vector<ValueSet>& valueSets()
{
    static const std::vector<ValueSet> sets = {
        {"minus_1.25", repeated(-1.25)},
        {"2.5", repeated(2.5)},
        {"0.1", repeated(0.1)},
        // The benchmark fixture's C_DOUBLE1 and C_NUM9_2 in row 1000.
        {"1000_over_7", repeated(1000 / 7e0)},
        {"numeric9_2_-3750.01", repeated(-375001 / 10.0 / 10.0)},
        {"uniform_within_1e6", seeded([](std::mt19937_64& random) {
             return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
         })},
        {"numeric15_2", seeded(numeric15Of2)},
        // Nineteen in twenty lie outside the exact conversion's range.
        {"bit_patterns", seeded(bitPattern)},
    };
    return sets;
}

enum class Conversion { Library, Precision21, Shortest };

char* converted(Conversion conversion, double value, char* out)
{
    char* const end = out + detail::floatingTextRoom;
    switch (conversion) {
    case Conversion::Library: return detail::floatingText(value, out);
    case Conversion::Precision21:
        return std::to_chars(out, end, value, std::chars_format::general, 21).ptr;
    case Conversion::Shortest: return std::to_chars(out, end, value).ptr;
    }
    return out;
}

void textCase(benchmark::State& state, const std::vector<double>& values, Conversion conversion,
              bool withString)
{
    std::size_t next = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        char buffer[detail::floatingTextRoom];
        const double value = values[next++ & (setSize - 1)];
        char* const end = converted(conversion, value, buffer);
        if (withString) {
            const std::string text(buffer, end);
            benchmark::DoNotOptimize(text.data());
            chars += text.size();
        } else {
            benchmark::DoNotOptimize(buffer);
            chars += static_cast<std::size_t>(end - buffer);
        }
    }
    benchmark::DoNotOptimize(chars);
    state.counters["coding/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

struct Variant {
    const char* name;
    Conversion conversion;
    bool withString;
};

constexpr Variant variants[] = {
    {"floatingText", Conversion::Library, false},
    {"floatingText_string", Conversion::Library, true},
    {"precision21", Conversion::Precision21, false},
    {"precision21_string", Conversion::Precision21, true},
    {"shortest_string", Conversion::Shortest, true},
};

const bool registered = [] {
    for (const ValueSet& set : valueSets()) {
        for (const Variant& variant : variants) {
            const std::string name = std::string("double_text/") + variant.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), [&set, &variant](benchmark::State& state) {
                textCase(state, set.values, variant.conversion, variant.withString);
            });
        }
    }
    return true;
}();

}  // namespace
