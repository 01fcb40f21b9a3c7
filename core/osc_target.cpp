/*
 * Checks the target's text and turns the host into one dotted IPv4 address. The resolver's
 * constructor first tries the host as digits on the calling thread; if that fails, it starts a
 * detached thread that looks the name up until it succeeds and leaves each outcome in a Lookup
 * record. address() and news() copy from that record under its mutex. said_ and news_ are outside
 * the mutex, so news() and news_said() belong on one thread, the second called after the line of
 * the first is printed.
 */
#include "core/osc_target.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <thread>

std::optional<int> parse_osc_port(const char* text) {
  int port = 0;
  if (*text == '\0') return std::nullopt;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    port = port * 10 + (*c - '0');
    // Tested after each digit, so port is at most 65535 before the next multiplication and a text
    // of any length cannot overflow the int. "65536" stops here, while "0080" passes as 80.
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return port;
}

std::string check_osc_target(const char* host, const char* port) {
  if (std::strchr(host, ':') != nullptr) {
    return std::string("the OSC target host '") + host +
           "' is an IPv6 address, which is not supported: give an IPv4 address or a host name";
  }
  if (!parse_osc_port(port)) {
    return std::string("the OSC target port '") + port + "' is not a number from 1 to 65535";
  }
  return "";
}

struct TargetResolver::Lookup {
  std::mutex mutex;
  std::optional<std::string> address;
  std::string failure;  // why the last try failed, "" before the first one ends
};

namespace {

// The first IPv4 address of the host, or nothing with the reason.
std::optional<std::string> resolve(const std::string& host, int flags, std::string* failure) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0) {
    *failure = gai_strerror(status);
    return std::nullopt;
  }
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return std::string(text);
}

}  // namespace

TargetResolver::TargetResolver(const std::string& host)
    : host_(host), lookup_(std::make_shared<Lookup>()), started_(std::chrono::steady_clock::now()) {
  std::string failure;
  // AI_NUMERICHOST makes getaddrinfo parse digits without asking a name server, so the constructor
  // does not wait. No lock is needed, since the thread does not exist yet.
  lookup_->address = resolve(host, AI_NUMERICHOST, &failure);
  if (lookup_->address) return;
  // Detached: a lookup that the resolver never answers cannot be cut short, and
  // must not hold up the end of the program.
  std::thread([host, lookup = lookup_] {
    for (;;) {
      std::string why;
      const std::optional<std::string> address = resolve(host, 0, &why);
      {
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->address = address;
        lookup->failure = why;
      }
      // A count of 1 means the TargetResolver is gone and this thread holds the last reference. It
      // is tested once per try, so the thread may live on through a sleep and one more lookup.
      if (address || lookup.use_count() == 1) return;
      std::this_thread::sleep_for(kRetryInterval);
    }
  }).detach();
}

TargetResolver::~TargetResolver() = default;

std::optional<std::string> TargetResolver::address() const {
  const std::lock_guard<std::mutex> lock(lookup_->mutex);
  return lookup_->address;
}

std::string TargetResolver::news() const {
  std::optional<std::string> address;
  std::string failure;
  {
    const std::lock_guard<std::mutex> lock(lookup_->mutex);
    address = lookup_->address;
    failure = lookup_->failure;
  }
  // Reset on each call, so that news_said() after an empty line leaves said_ as it was.
  news_ = said_;
  if (address) {
    if (said_ != Said::Unresolved) return "";
    news_ = Said::Resolved;
    return "OSC target: " + host_ + " resolves to " + *address + " now; sending.";
  }
  const bool waitedLong = std::chrono::steady_clock::now() - started_ >= kPatience;
  if (said_ != Said::Nothing || (failure.empty() && !waitedLong)) return "";
  news_ = Said::Unresolved;
  if (failure.empty()) failure = "no answer from the name server yet";
  return "OSC target: " + host_ + " does not resolve (" + failure + "); sending nothing until it does.";
}

void TargetResolver::news_said() { said_ = news_; }
