#pragma once
// Comma text of a string list (as the exchange file stores its records).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string ToCommaText(const std::vector<std::string>& values);
std::vector<std::string> FromCommaText(std::string_view text);

}  // namespace platform
