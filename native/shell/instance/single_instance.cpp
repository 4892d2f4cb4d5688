/*
 * Keeps one running instance per runtime folder and identifier, with a file lock and a Unix socket
 * beside it. The process that gets the lock listens on the socket from the main loop; a later one
 * connects, sends its working directory and arguments as one JSON object, waits for an answer and
 * exits. The end of the stream marks the end of a message, so there is no length field. The lock
 * comes before any change to the socket file, since only its holder may replace that file.
 */
#include "instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <glib-unix.h>

namespace hostkit {
namespace {

// A write may take only part of the data, so the loop goes on from off until all of it is out.
bool write_all(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

// Collects bytes until the peer closes its sending side. An error ends it too, and what has
// arrived by then is returned.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
    if (out.size() > (1u << 20)) break;   // no hand-over is this large
  }
  return out;
}

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The struct starts zeroed and its last byte is left out of the copy, so the path stays
  // terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  return addr;
}

}  // namespace

std::string instance_dir(const std::string& runtime_dir, const std::string& identifier) {
  return (std::filesystem::path(runtime_dir) / identifier).string();
}

SingleInstancePlugin::~SingleInstancePlugin() {
  // Only the lock's holder ever has a listening socket, so a separate instance can't remove the
  // running one's file. The lock is let go last, after the file is gone, so a successor's new
  // socket is not the one deleted.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstancePlugin::setup(App& app) {
  std::string dir = instance_dir(app.directory("runtime"), app.identifier());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  socket_path_ = dir + "/instance.sock";
  std::string lock_path = dir + "/instance.lock";

  // O_CLOEXEC keeps programs started by the shell from inheriting the descriptor, and with it the
  // lock, beyond the shell's own life.
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return;   // no single-instance handling without a lock
  // Fails at once instead of waiting. The kernel drops the lock when its holder ends, even by a
  // crash, so no stale lock stays behind.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    // Another instance runs: hand it this launch.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = socket_address(socket_path_);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string cwd = std::filesystem::current_path(ec).string();
      Json msg{{"cwd", cwd}, {"args", app.args()}};
      // The replace handler keeps dump from throwing on arguments that aren't UTF-8. The shutdown
      // that follows ends the other side's read_all; without it both processes would wait for each
      // other.
      if (write_all(fd, msg.dump(-1, ' ', false, Json::error_handler_t::replace))) {
        ::shutdown(fd, SHUT_WR);
        read_all(fd);   // the running instance answers once it has handled the launch
      }
      ::close(fd);
      std::_Exit(0);
    }
    if (fd >= 0) ::close(fd);
    return;   // the running instance can't be reached: go on as a separate instance
  }

  ::unlink(socket_path_.c_str());
  // bind fails on an existing file, hence the unlink first: with the lock held, a socket file
  // found here is a leftover.
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return;
  sockaddr_un addr = socket_address(socket_path_);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 8) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  ::chmod(socket_path_.c_str(), 0600);
  // GLib owns this context and deletes it when the source is removed; the two pointers in it are
  // borrowed.
  struct Ctx {
    SingleInstancePlugin* self;
    App* app;
  };
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, listen_fd_, G_IO_IN,
                     +[](int fd, GIOCondition, gpointer p) -> gboolean {
                       auto* c = static_cast<Ctx*>(p);
                       int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                       if (conn < 0) return G_SOURCE_CONTINUE;
                       // Only this user's processes may hand over a launch.
                       ucred cred{};
                       socklen_t len = sizeof cred;
                       if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
                         ::close(conn);
                         return G_SOURCE_CONTINUE;
                       }
                       std::string text = read_all(conn);
                       // With exceptions off, bad text gives a discarded value, which is no
                       // object, so the callback is skipped. A throw here would have to pass
                       // through GLib's C code.
                       Json msg = Json::parse(text, nullptr, false);
                       if (msg.is_object() && msg.contains("args") && msg["args"].is_array()) {
                         std::vector<std::string> args;
                         for (auto& a : msg["args"])
                           if (a.is_string()) args.push_back(a.get<std::string>());
                         std::string cwd;
                         if (auto it = msg.find("cwd"); it != msg.end() && it->is_string()) cwd = it->get<std::string>();
                         if (c->self->callback_) c->self->callback_(*c->app, args, cwd);
                       }
                       // Sent after the callback, because the other process exits on it; a message
                       // that was no use gets the same answer.
                       write_all(conn, "ok");
                       ::close(conn);
                       return G_SOURCE_CONTINUE;
                     },
                     new Ctx{this, &app}, +[](gpointer p) { delete static_cast<Ctx*>(p); });
}

}  // namespace hostkit
