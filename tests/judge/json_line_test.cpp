// JSON text: strings written with their escapes read back as they were, the lines vask
// --optimal writes read as their keys, and what is no flat object refused.
#include "judge/json_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonLine, StringsReadBackAsWritten) {
  const std::string texts[] = {"",
                               "URDD",
                               "quote \" and backslash \\",
                               "tab\tline\nfeed\rcarriage",
                               std::string("nul \0 and \x1f", 12),
                               "caf\xC3\xA9 \xF0\x9F\x98\x80"};
  for (const std::string& text : texts) {
    const auto keys = read_flat_json_object("{\"k\":" + json_string(text) + "}");
    ASSERT_TRUE(keys.has_value()) << json_string(text);
    EXPECT_EQ(keys->at("k").kind, JsonValue::Kind::kString);
    EXPECT_EQ(keys->at("k").text, text);
  }
  EXPECT_EQ(json_string("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
}

// Each byte that no well-formed UTF-8 sequence holds is written as U+FFFD, so that a JSON
// reader that insists on UTF-8 takes the line; the well-formed sequences beside it are kept.
TEST(JsonLine, BytesOutsideUtf8BecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"URD\xFF", "URD" + r},               // never a UTF-8 byte
      {"\x80z", r + "z"},                   // a continuation byte alone
      {"a\xC3", "a" + r},                   // a sequence cut short at the end
      {"\xC3z\xC3\xA9", r + "z\xC3\xA9"},   // cut short before another character
      {"\xC0\xAF", r + r},                  // an overlong form of '/'
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF0\x9F\x98\x80\xFE", "\xF0\x9F\x98\x80" + r}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(well_formed_utf8(text), expected) << json_string(text);
    EXPECT_EQ(json_string(text), "\"" + expected + "\"");
  }
}

TEST(JsonLine, AnOptimalLineReadsAsItsKeys) {
  const auto keys = read_flat_json_object(
      " {\"board\":\"9523ED74-1B8A6FC\",\"tag\":null,\"length\":22,\"moves\":\"URDD\","
      "\"nodes\":23,\"time\":0.000070,\"manhattan\":22,\"bound\":22,\"x\":true,\"y\":false} ");
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->at("board").text, "9523ED74-1B8A6FC");
  EXPECT_EQ(keys->at("tag").kind, JsonValue::Kind::kNull);
  EXPECT_EQ(keys->at("length").kind, JsonValue::Kind::kNumber);
  EXPECT_EQ(keys->at("length").text, "22");
  EXPECT_EQ(keys->at("time").text, "0.000070");
  EXPECT_EQ(keys->at("x").kind, JsonValue::Kind::kTrue);
  EXPECT_EQ(keys->at("y").kind, JsonValue::Kind::kFalse);
  EXPECT_EQ(read_flat_json_object("{ }")->size(), 0u);
  EXPECT_EQ(read_flat_json_object("{\"a\":\"\\u00e9\\ud83d\\ude00\"}")->at("a").text,
            "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonLine, WhatIsNoFlatObjectIsRefused) {
  for (const char* line : {"", "{", "}", "[1]", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":{\"b\":1}}",
                           "{\"a\":[1]}", "{\"a\":1} x", "{a:1}", "{\"a\":tru}", "{\"a\":01x}",
                           "{\"a\":\"\\x\"}", "{\"a\":\"\\ud83d\"}", "{\"a\":\"open}",
                           "{\"a\":\"tab\there\"}", "{\"a\":-}", "{\"a\":1.}", "{\"a\":1e}"}) {
    EXPECT_FALSE(read_flat_json_object(line).has_value()) << line;
  }
}

}  // namespace
