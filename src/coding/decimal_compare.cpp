// Decimals compared by value, whatever their scales.
#include <fbquery/values.h>

#include <cstdint>

namespace fbquery {

namespace {

__extension__ typedef __int128 Wide;  // a GNU type: -Wpedantic asks for the mark

int signOf(std::int64_t value) { return (value > 0) - (value < 0); }

/// Compares x with y × 10^places (places ≥ 0), x and y of the same sign, not 0.
int compareShifted(std::int64_t x, std::int64_t y, std::int64_t places)
{
    // |y| × 10^20 is past every 64-bit x.
    if (places >= 20) {
        return y > 0 ? -1 : 1;
    }
    Wide shifted = y;
    for (std::int64_t i = 0; i < places; ++i) {
        shifted *= 10;
    }
    return x < shifted ? -1 : (x > shifted ? 1 : 0);
}

}  // namespace

int compare(const Decimal& a, const Decimal& b)
{
    const int signA = signOf(a.units);
    const int signB = signOf(b.units);
    if (signA != signB || signA == 0) {
        return signA < signB ? -1 : (signA > signB ? 1 : 0);
    }
    // a = a.units / 10^a.scale: bring both to the larger scale.
    const std::int64_t places = static_cast<std::int64_t>(a.scale) - b.scale;
    return places >= 0 ? compareShifted(a.units, b.units, places)
                       : -compareShifted(b.units, a.units, -places);
}

}  // namespace fbquery
