// The bad-block schemes as nandhost names them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nandhost {

// The special feature that selects the scheme.
constexpr const char* kSchemeFeature = "Bad block handling type";

// The registered scheme's name; empty for an ID no scheme has.
std::string SchemeName(uint32_t id);

// Every registered scheme as the registry lists it: (ID, name), by ID.
std::vector<std::pair<uint32_t, std::string>> RegisteredSchemes();

}  // namespace nandhost
