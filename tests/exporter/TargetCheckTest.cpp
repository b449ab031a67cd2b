#include "TargetCheck.h"

#include <gtest/gtest.h>

namespace q17::test {
namespace {

const std::vector<std::string> kTargets = {"/dev/ttyUSB*", "/dev/serial/by-id/usb-FTDI_*", "/dev/pts/4",
                                           "tcp://10.1.2.*:4001", "rfc2217://gate-?.example.net:4002", "COM*"};

TEST(TargetCheckTest, OnlyWhatThePatternsNameIsAllowed) {
  const struct {
    const char* target;
    TTargetVerdict verdict;
  } cases[] = {
      {"/dev/ttyUSB0", TTargetVerdict::Allowed},
      {"/dev/ttyUSB12", TTargetVerdict::Allowed},
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", TTargetVerdict::Allowed},
      {"/dev/pts/4", TTargetVerdict::Allowed},
      {"tcp://10.1.2.17:4001", TTargetVerdict::Allowed},
      {"rfc2217://gate-7.example.net:4002", TTargetVerdict::Allowed},
      {"COM5", TTargetVerdict::Allowed},
      // Other devices and files, and the way out of a folder.
      {"/etc/passwd", TTargetVerdict::BadName},
      {"/dev/sda", TTargetVerdict::NotListed},
      {"/dev/pts/5", TTargetVerdict::NotListed},
      {"/dev/ttyUSB0/../sda", TTargetVerdict::BadName},
      {"/dev/../etc/passwd", TTargetVerdict::BadName},
      {"/dev/./ttyUSB0", TTargetVerdict::BadName},
      {"/dev//ttyUSB0", TTargetVerdict::BadName},
      {"/dev/ttyUSB0/", TTargetVerdict::BadName},
      {"/dev/ttyUSB.0", TTargetVerdict::NotListed},  // '*' stops at a dot
      {"/dev/ttyUSB0.", TTargetVerdict::NotListed},
      // Case, blanks and escapes that arrive decoded from the query.
      {"/DEV/ttyUSB0", TTargetVerdict::BadName},
      {"/dev/TTYusb0", TTargetVerdict::NotListed},
      {"com5", TTargetVerdict::BadName},
      {"/dev/ttyUSB0 ", TTargetVerdict::BadName},
      {"/dev/ttyUSB0\n", TTargetVerdict::BadName},
      {" /dev/ttyUSB0", TTargetVerdict::BadName},
      {"/dev/ttyUSB0%2F..%2Fsda", TTargetVerdict::BadName},
      {"/dev/tty%55SB0", TTargetVerdict::BadName},
      {"", TTargetVerdict::BadName},
      // Other hosts, and a listed host stretched into another.
      {"tcp://10.1.3.17:4001", TTargetVerdict::NotListed},
      {"tcp://10.1.2.17:4002", TTargetVerdict::NotListed},
      {"tcp://10.1.2.17.evil.example:4001", TTargetVerdict::NotListed},
      {"tcp://10.1.2.17:4001@evil", TTargetVerdict::BadName},
      {"tcp://10.1.2.17:04001", TTargetVerdict::BadName},
      {"TCP://10.1.2.17:4001", TTargetVerdict::BadName},
      {"rfc2217://gate-77.example.net:4002", TTargetVerdict::NotListed},
      {"rfc2217://gate-x.example.net.evil:4002", TTargetVerdict::NotListed},
      {"http://10.1.2.17:4001", TTargetVerdict::BadName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTarget(c.target, kTargets).Verdict, c.verdict) << "'" << c.target << "'";
  }
  EXPECT_EQ(CheckTarget(std::string("/dev/ttyUSB0\0", 13), kTargets).Verdict, TTargetVerdict::BadName);
  EXPECT_EQ(CheckTarget(std::string(300, 'a'), kTargets).Verdict, TTargetVerdict::BadName);
}

TEST(TargetCheckTest, PatternsThatWouldOpenWhatIsNoReadersPortAreRefused) {
  const struct {
    const char* pattern;
    bool taken;
  } cases[] = {
      {"/dev/ttyUSB*", true},
      {"/dev/ttyS?", true},
      {"/dev/ttyACM*", true},
      {"/dev/serial/by-id/*", true},
      {"/dev/pts/4", true},  // a simulator's terminal, named on its own
      {"tcp://10.1.2.*:4001", true},
      {"rfc2217://[fd00::1]:4001", true},
      {"COM*", true},
      {"/dev/*", false},         // /dev/sda, /dev/mem, ...
      {"/dev/s*", false},        // /dev/sda
      {"/dev/tty*", false},      // the controlling terminal and the consoles
      {"/dev/tty?", false},
      {"/dev/pts/*", false},     // other users' sessions
      {"/dev/*/*", false},
      {"/dev/ttyUSB*/../sda", false},
      {"/etc/passwd", false},
      {"/dev/ttyUSB0 ", false},
      {"tcp://*:4001", false},   // any host
      {"tcp://10.1.2.3:*", false},  // any service of the host
      {"tcp://10.1.2.3", false},
      {"http://10.1.2.3:80", false},
      {"*", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PatternProblem(c.pattern).empty(), c.taken) << c.pattern << ": " << PatternProblem(c.pattern);
}

TEST(TargetCheckTest, WildcardsStandForOneRunOfNameCharacters) {
  EXPECT_TRUE(PatternMatches("/dev/ttyUSB*", "/dev/ttyUSB"));
  EXPECT_TRUE(PatternMatches("a*b*c", "a-xb_yc"));
  EXPECT_FALSE(PatternMatches("a*c", "a/c"));
  EXPECT_FALSE(PatternMatches("a*c", "a:c"));
  EXPECT_FALSE(PatternMatches("a?c", "ac"));
  EXPECT_FALSE(PatternMatches("abc", "abcd"));
  // Many stars over a long name that does not match end in good time.
  EXPECT_FALSE(PatternMatches("*a*a*a*a*a*a*a*a*b", std::string(250, 'a')));
}

}  // namespace
}  // namespace q17::test
