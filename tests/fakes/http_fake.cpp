/*
 * Runs a blocking HTTP server on one background thread. The constructor opens the listening socket
 * and starts serve(), which hands each accepted connection to handle() to parse, look up, record
 * and answer. Waiting for connections and for request bytes both go through wait_readable(), which
 * also watches a stop pipe, so the destructor can interrupt either. The server thread and the
 * test's threads share responses_ and requests_ under mutex_.
 */
#include "fakes/http_fake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <strings.h>
#include <system_error>

namespace proselane::fakes {
namespace {

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The sizes are compared first because string views need not be null-terminated; equal sizes keep
// the comparison inside both.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Waits until `fd` is readable or the stop pipe fires; false on stop.
bool wait_readable(int fd, int stop_fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Stop is tested first, so a client that is ready at the same moment cannot delay shutdown.
    if (fds[1].revents) return false;
    if (fds[0].revents) return true;
  }
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

// Without a '?', find() gives npos and substr() returns the whole target; "/a?b=1" gives "/a".
std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  // With repeated headers the first one sent wins.
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return value;
  return std::nullopt;
}

HttpFake::HttpFake() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  if (::pipe(stop_pipe_) != 0) throw_errno("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw_errno("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw_errno("bind");
  if (::listen(listen_fd_, 16) != 0) throw_errno("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) throw_errno("getsockname");
  port_ = ntohs(addr.sin_port);
  // Started last, since serve() uses the descriptors set up above.
  thread_ = std::thread([this] { serve(); });
}

HttpFake::~HttpFake() {
  const char byte = 1;
  // The byte is never read back, so the pipe stays readable and stops both a wait inside handle()
  // and the next one in serve().
  [[maybe_unused]] auto n = ::write(stop_pipe_[1], &byte, 1);
  // Joined before the closes, so the thread never polls a closed descriptor.
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string HttpFake::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpFake::respond(std::string path, HttpResponse response) {
  std::lock_guard lock(mutex_);
  responses_.insert_or_assign(std::move(path), std::move(response));
}

std::vector<HttpRequest> HttpFake::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpFake::serve() {
  while (wait_readable(listen_fd_, stop_pipe_[0])) {
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void HttpFake::handle(int connection) {
  std::string data;
  char buffer[16384];
  // False on stop, on a closed connection or on an error; handle() then returns with the request
  // neither answered nor recorded.
  const auto read_more = [&] {
    if (!wait_readable(connection, stop_pipe_[0])) return false;
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
    return true;
  };

  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
    if (!read_more()) return;

  HttpRequest request;
  std::string_view head(data.data(), head_end);
  // The head excludes its final blank line, so its last line has no CRLF and both min() calls
  // clamp: for "GET / HTTP/1.1" alone, eol is 14 and 14 characters are removed, not 16.
  const auto take_line = [&] {
    const std::size_t eol = std::min(head.find("\r\n"), head.size());
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(std::min(eol + 2, head.size()));
    return line;
  };
  const std::string_view request_line = take_line();
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = request_line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return;
  request.method = request_line.substr(0, sp1);
  // For "GET /a?b=1 HTTP/1.1", sp1 is 3 and sp2 is 10, giving the 6 characters of "/a?b=1".
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  while (!head.empty()) {
    const std::string_view line = take_line();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }

  // Stays 0 when the header is absent or not a number, which gives an empty body.
  std::size_t content_length = 0;
  if (auto length = request.header("Content-Length"))
    std::from_chars(length->data(), length->data() + length->size(), content_length);
  // Must come before the body loop, as such a client may hold the body back until it gets this
  // reply.
  if (auto expect = request.header("Expect"); expect && iequals(*expect, "100-continue"))
    write_all(connection, "HTTP/1.1 100 Continue\r\n\r\n");

  // Invalidates the views into data; the parts needed are already copied into request. What
  // remains is the start of the body.
  data.erase(0, head_end + 4);
  while (data.size() < content_length)
    if (!read_more()) return;
  request.body = data.substr(0, content_length);

  HttpResponse response{404, {{"Content-Type", "text/plain"}}, "not found"};
  {
    // The lock ends before the answer is written, so a slow client cannot block respond() or
    // requests().
    std::lock_guard lock(mutex_);
    if (auto it = responses_.find(request.path()); it != responses_.end()) response = it->second;
    // Moved from only after the lookup above has used its path.
    requests_.push_back(std::move(request));
  }

  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reason(response.status)) + "\r\n";
  for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
  out += response.body;
  write_all(connection, out);
}

}  // namespace proselane::fakes
