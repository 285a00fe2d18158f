#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "weft/bridge.hpp"

namespace {

using namespace std::string_literals;

TEST(BridgeMessage, RefusesU0000AnywhereAndTooLongTexts) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"key":"plugin:window|title","args":null})", true},
      {R"({"key":"plugin:window|title\u0000x","args":null})", false},
      {R"({"key":"plugin:window|inner_size","args":{"label":"main\u0000other"}})", false},
      {R"({"args":["\u0000"]})", false},
      // An escaped backslash followed by text that only looks like an escape.
      {R"({"args":"\\u0000"})", true},
      {R"({"args":"\\\u0000"})", false},
      {R"({"args":"\u00001"})", false},
      {R"({"args":"\u0001\u1000"})", true},
      {"{\"args\":\"a\0b\"}"s, false},
      {"\0"s, false},
      {"", true},
      {std::string(weft::kMaxMessageBytes, ' '), true},
      {std::string(weft::kMaxMessageBytes + 1, ' '), false},
  };
  for (const auto& c : cases) {
    // The text is cut to 80 characters in failure output because some cases are limit-sized.
    EXPECT_EQ(weft::check_message_text(c.text).has_value(), c.accepted)
        << c.text.substr(0, 80) << " (" << c.text.size() << " bytes)";
  }
}

}  // namespace
