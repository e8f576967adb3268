// Content type of a served asset: by the bytes' signature, else by the served key's extension.
#pragma once

#include <optional>
#include <string_view>

namespace norvek {

// Type recognised from the first bytes (images, fonts, audio, ZIP, PDF), if any.
std::optional<std::string_view> sniff_content_type(std::string_view bytes) noexcept;

// Type from the extension of the last path segment.
std::string_view content_type_for_extension(std::string_view path) noexcept;

std::string_view content_type_of(std::string_view served_key, std::string_view bytes) noexcept;

}  // namespace norvek
