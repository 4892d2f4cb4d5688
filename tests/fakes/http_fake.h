// A loopback HTTP/1.1 server for tests: listens on 127.0.0.1 at an ephemeral port, answers each
// request with the canned response registered for its path (404 otherwise) and records every
// request before answering it, so a client that has seen its answer finds its request recorded.
//
// One connection at a time, "Connection: close" after each answer; request bodies are read by
// Content-Length ("Expect: 100-continue" is honoured). Constructing one sets no_proxy for
// 127.0.0.1 and localhost, so clients under test never go through a proxy of the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace proselane::fakes {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  HttpHeaders headers;
  std::string body;

  std::string path() const;  // target without its query
  std::optional<std::string> header(std::string_view name) const;  // name compared case-blind
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;  // Content-Length and Connection are added
  std::string body;
};

class HttpFake {
 public:
  HttpFake();  // throws std::system_error when it cannot listen
  ~HttpFake();
  HttpFake(const HttpFake&) = delete;
  HttpFake& operator=(const HttpFake&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const;  // "http://127.0.0.1:PORT" + path

  // The answer to every later request whose path (query ignored) is `path`, whatever the method.
  void respond(std::string path, HttpResponse response);

  std::vector<HttpRequest> requests() const;

 private:
  void serve();
  void handle(int connection);

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, HttpResponse, std::less<>> responses_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

}  // namespace proselane::fakes
