// The demo's listing of the first row of each of its three selects.
#pragma once

namespace fbquery {
class Query;
}

/// Prints the first row of the first and second Query through asString and the
/// first row of the third through the typed getters, between their banners.
void printResultListing(fbquery::Query& first, fbquery::Query& second, fbquery::Query& third);
