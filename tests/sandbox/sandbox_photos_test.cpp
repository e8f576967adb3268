// The image host's stand-in and the product image record over real HTTP.
#include <gtest/gtest.h>

#include <fstream>

#include "sandbox_client.hpp"

using nlohmann::json;
using sandbox_test::HttpRequest;
using sandbox_test::HttpResult;
using sandbox_test::RunningSandbox;

namespace {

// Reads the key from the repository's settings, so the test follows a change there. A missing file
// or member throws and fails the test.
std::string settings_key() {
  std::ifstream in(std::string(NORVEK_SOURCE_DIR) + "/config/sandbox.json");
  return json::parse(in).at("IMAGE_HOST_KEY");
}

// Builds the multipart body by hand so that a test can send a wrong field name or odd bytes.
// Delimiters in the body are the boundary with two more dashes in front, and the last one also has
// two behind. The header carries the bare boundary.
HttpResult upload(const RunningSandbox& s, const std::string& key, const std::string& field,
                  const std::string& bytes) {
  const std::string b = "----NorvekFoto";
  std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"" + field +
                     "\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + bytes +
                     "\r\n--" + b + "--\r\n";
  return sandbox_test::send(s.port(),
                            HttpRequest{"POST",
                                        "/1/upload?key=" + key,
                                        body,
                                        {{"Content-Type", "multipart/form-data; boundary=" + b}}});
}

TEST(SandboxPhotosTest, UploadedPhotosAreServedAtTheAddressTheImageRecordTakes) {
  RunningSandbox s;
  // The explicit length 11 keeps the zero bytes; without it the text would stop after four bytes.
  // The tail holds a line break and two dashes, like the start of a delimiter, so the upload must
  // match the full boundary or the photo is cut short.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + "\r\n--x\xFF\xD9";
  HttpResult up = upload(s, settings_key(), "image", jpeg);
  ASSERT_EQ(up.status, 200) << up.body;
  json answer = json::parse(up.body);
  EXPECT_TRUE(answer["success"].get<bool>());
  const std::string url = answer["data"]["url"];
  const std::string host = "http://127.0.0.1:" + std::to_string(s.port());
  // 7 is the length of "/files/".
  ASSERT_EQ(url.substr(0, host.size() + 7), host + "/files/");
  // send() takes a port and a path, so the host part is cut from the address.
  HttpResult photo =
      sandbox_test::send(s.port(), HttpRequest{"GET", url.substr(host.size()), "", {}});
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.content_type, "image/jpeg");
  EXPECT_EQ(photo.body, jpeg);
  EXPECT_TRUE(s.procedure("spINVACTUALIZARIMAGENCSVWEB", "101|" + url)["Exito"].get<bool>());

  // Refusals in the host's own shape: wrong key, no image field, bytes that are not an image.
  for (const auto& [key, field, bytes] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"ffffffffffffffffffffffffffffffff", "image", jpeg},
           {"", "image", jpeg},
           {settings_key(), "file", jpeg},
           {settings_key(), "image", "<svg onload=alert(1)>"},
           {settings_key(), "image", ""}}) {
    HttpResult refused = upload(s, key, field, bytes);
    EXPECT_EQ(refused.status, 400) << key << field << bytes;
    json j = json::parse(refused.body);
    EXPECT_FALSE(j["success"].get<bool>());
    EXPECT_TRUE(j["error"]["message"].is_string());
  }
}

}  // namespace
