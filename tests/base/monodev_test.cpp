/*
 * Checks the requests a MonoDevice hands to its driver, which FakeDriver records in a vector owned
 * by the test. A print becomes one request of fixed size: row, column and length as 16-bit words,
 * then the text and a zero. The mono_ functions work on one global device that starts without a
 * driver, so they send nothing until replaceDriver installs one.
 */
#include "monodev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Request {
  std::uint32_t code;
  std::vector<std::uint8_t> input;
};

class FakeDriver final : public MonoDriver {
 public:
  // Keeps a reference, so the vector must outlive the driver.
  explicit FakeDriver(std::vector<Request>& log) : log_(log) {}
  void control(std::uint32_t code, std::span<const std::uint8_t> input) override {
    // The span only borrows the bytes, so they are copied before the call returns.
    log_.push_back({code, {input.begin(), input.end()}});
  }

 private:
  std::vector<Request>& log_;
};

[[nodiscard]] std::uint32_t u16_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Low byte first: 300 is stored as 0x2C, 0x01 and read back as 0x2C + 0x100.
  return bytes[at] | (bytes[at + 1] << 8);
}

TEST(MonoDeviceTest, PrintRequestCutsAt80AndTerminates) {
  struct Case {
    std::size_t text_length;
    std::uint32_t sent_length;
  };
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{80, 80}, Case{100, 80}}) {
    SCOPED_TRACE(c.text_length);
    std::vector<Request> log;
    MonoDevice device(std::make_unique<FakeDriver>(log));
    std::string text;
    for (std::size_t i = 0; i < c.text_length; ++i) text += static_cast<char>('A' + i % 26);
    device.print(300, 0x1234, text.c_str());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, MONO_CODE_PRINT);
    const auto& bytes = log[0].input;
    ASSERT_EQ(bytes.size(), MONO_PRINT_REQUEST_SIZE);
    EXPECT_EQ(u16_at(bytes, 0), 0x1234u);  // row first
    EXPECT_EQ(u16_at(bytes, 2), 300u);
    EXPECT_EQ(u16_at(bytes, 4), c.sent_length);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 6 + c.sent_length),
              text.substr(0, c.sent_length));
    // With 100 characters, 80 are sent and the zero stands at offset 86.
    EXPECT_EQ(bytes[6 + c.sent_length], 0);
  }
}

TEST(MonoDeviceTest, ControlCodes) {
  std::vector<Request> log;
  MonoDevice device(std::make_unique<FakeDriver>(log));
  device.enable(true);
  device.enable(false);
  device.putByte(0xA5);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].code, MONO_CODE_ON);
  EXPECT_TRUE(log[0].input.empty());
  EXPECT_EQ(log[1].code, MONO_CODE_OFF);
  EXPECT_EQ(log[2].code, MONO_CODE_BYTE);
  EXPECT_EQ(log[2].input, std::vector<std::uint8_t>{0xA5});
}

TEST(MonoDeviceTest, GlobalDeviceHasNoDriverAndDoesNothing) {
  EXPECT_FALSE(mono_device().valid());
  mono_print(0, 0, "ignored");
  mono_printf(0, 0, " min dist: %d     ", 5);
  mono_put_byte(1);
  mono_enable(true);

  std::vector<Request> log;
  // Ownership of the old driver comes back, null here. The global device outlives the local log,
  // so the fake has to be taken out again before the test ends.
  auto none = mono_device().replaceDriver(std::make_unique<FakeDriver>(log));
  EXPECT_EQ(none, nullptr);
  mono_printf(2, 3, " radius: %d       ", 1500);
  (void)mono_device().replaceDriver(nullptr);
  mono_print(0, 0, "after removal");
  ASSERT_EQ(log.size(), 1u);
  const std::string expected = " radius: 1500       ";
  EXPECT_EQ(u16_at(log[0].input, 4), expected.size());
  EXPECT_EQ(std::string(log[0].input.begin() + 6, log[0].input.begin() + 6 + expected.size()),
            expected);
}

TEST(MonoDeviceTest, EnabledFlagSetOnlyByOne) {
  // Any value other than 1 switches the flag off, even nonzero ones such as 2 and -1.
  for (const auto& [flag, expected] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
    mono_set_enabled(1 - static_cast<int>(expected));  // start from the other state
    mono_set_enabled(flag);
    EXPECT_EQ(mono_is_enabled(), expected) << flag;
  }
}

}  // namespace
