// The OSC target as the command line gives it: the host, checked and resolved
// to one IPv4 address off the frame loop, and the port, checked.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The port as a number from 1 to 65535, or nothing when the text is anything
// else (digits only: no sign, blanks or trailing letters).
std::optional<int> parse_osc_port(const char* text);

// The line that refuses a command line's target, or "" when host and port can
// be used. Both trackers send IPv4 only, so IPv6 addresses are refused.
std::string check_osc_target(const char* host, const char* port);

// Resolves a host name to its first IPv4 address on a thread of its own, trying
// again every few seconds until it does, so that a tracker started before the
// network is up starts sending once it is; an address given as digits resolves
// at once. Nothing here waits: the frame loop asks for the address each time it
// sends, and sends nothing while there is none.
class TargetResolver {
 public:
  explicit TargetResolver(const std::string& host);
  ~TargetResolver();
  TargetResolver(const TargetResolver&) = delete;
  TargetResolver& operator=(const TargetResolver&) = delete;

  // The address in dotted form once resolved, nothing until then.
  std::optional<std::string> address() const;

  // A line for the user when there is news, else "": once, that the host does
  // not resolve (after a failed try, or a second without an answer); then, had
  // that been said, that it resolves now. news_said() marks the line as printed.
  std::string news() const;
  void news_said();

  static constexpr std::chrono::seconds kRetryInterval{2};
  static constexpr std::chrono::seconds kPatience{1};

 private:
  struct Lookup;
  std::string host_;
  std::shared_ptr<Lookup> lookup_;  // shared with the thread, which may outlive this
  std::chrono::steady_clock::time_point started_;
  enum class Said { Nothing, Unresolved, Resolved };
  Said said_ = Said::Nothing;
  mutable Said news_ = Said::Nothing;  // what the last line of news() says
};
