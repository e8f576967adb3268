// The window's WebRTC bridge offers loopback candidates when the realtime service is on loopback.
#include <gtest/gtest.h>

#include <string>

#include "shell/loopback_url.hpp"

namespace {

struct Case {
  const char* url;
  bool loopback;
};

TEST(LoopbackUrl, KnowsThisMachineFromOtherHosts) {
  const Case cases[] = {
      {"http://127.0.0.1:61869/api/norvek-pro", true},
      {"http://127.10.0.3/api", true},
      {"https://localhost/api/norvek-pro", true},
      {"http://LOCALHOST.:8080", true},
      {"http://[::1]:61869/api", true},
      {"ws://user:clave@127.0.0.1:61869/ws", true},
      {"https://api.vendor.example/api/norvek-pro", false},
      {"https://127.0.0.1.vendor.example/api", false},
      {"https://localhost.vendor.example/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0/", false},
      {"http://[::2]/", false},
      {"https://vendor.example/?next=http://127.0.0.1/", false},
      {"https://127.0.0.1@vendor.example/", false},
      {"127.0.0.1:61869", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(norvek::shell::is_loopback_url(c.url), c.loopback) << c.url;
}

}  // namespace
