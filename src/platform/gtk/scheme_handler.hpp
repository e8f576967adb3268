// Answers the webview's norvek://localhost requests from the asset table; never the disk.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "common/glib_ptr.hpp"
#include "shell/asset_table.hpp"

namespace norvek::platform {

class SchemeHandler {
 public:
  // `stall` (test builds) leaves every request unanswered, so the page never paints.
  SchemeHandler(const AssetTable& assets, std::string host, bool stall)
      : assets_(assets), host_(std::move(host)), stall_(stall) {}

  void install(WebKitWebContext* context, const char* scheme);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request);

  const AssetTable& assets_;
  std::string host_;
  std::string origin_;  // scheme://host, set by install()
  bool stall_;
  std::vector<glib::ObjectPtr<WebKitURISchemeRequest>> stalled_;
};

}  // namespace norvek::platform
