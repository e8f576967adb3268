// Reading multipart/form-data bodies (file uploads) by linear scans.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

struct FormPart {
  std::string name, filename, content_type, body;
};

// The parts of a form; nullopt when the content type is not multipart/form-data with a
// boundary or the body is not well formed.
std::optional<std::vector<FormPart>> parse_multipart(const std::string& content_type,
                                                     const std::string& body);

}  // namespace norvek::sandbox
