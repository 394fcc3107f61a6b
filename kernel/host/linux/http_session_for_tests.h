// Test support: one browser's HTTP/1.1 connection to the station, kept alive
// from request to request, with the cookies the station set. A crawl of a
// thousand pages through it costs no process per request (a curl per page
// spent most of its time loading curl).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace host_test {

class THttpSession {
 public:
  explicit THttpSession(uint16_t port, int timeout_secs = 20) : port_(port), timeout_(timeout_secs) {}
  ~THttpSession() { Close(); }
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;

  // The body of the answer to a GET (an empty body when the station did not
  // answer in time).
  std::string Get(const std::string& path) { return Ask("GET", path, {}); }
  // The body of the answer to a form's post (url-encoded fields).
  std::string Post(const std::string& path, const std::string& body) { return Ask("POST", path, body); }
  // The status of the last answer, 0 when none came.
  int Status() const { return status_; }

 private:
  std::string Ask(const std::string& method, const std::string& path, const std::string& body) {
    // A kept connection the station has closed meanwhile fails at once: the
    // request is sent once more on a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool fresh = fd_ < 0;
      if (fresh && !Connect()) break;
      std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      if (const std::string cookies = CookieLine(); !cookies.empty())
        request += "Cookie: " + cookies + "\r\n";
      if (method == "POST") {
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      }
      request += "\r\n" + body;
      std::string answer;
      if (SendAll(request) && ReadAnswer(answer)) return answer;
      Close();
      if (fresh) break;
    }
    status_ = 0;
    return {};
  }

  bool Connect() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    timeval tv{timeout_, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      Close();
      return false;
    }
    held_.clear();
    return true;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    held_.clear();
  }
  bool SendAll(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(size_t(n));
    }
    return true;
  }
  // More bytes into held_; false at the end of the connection or a time-out.
  bool Fill() {
    char buf[16384];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    held_.append(buf, size_t(n));
    return true;
  }
  bool ReadAnswer(std::string& body) {
    size_t head_end;
    while ((head_end = held_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    const std::string head = held_.substr(0, head_end + 2);
    held_.erase(0, head_end + 4);
    status_ = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    bool chunked = false, close_after = head.rfind("HTTP/1.0", 0) == 0;
    long length = -1;
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
      const size_t end = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, end - at - 2);
      at = end;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      std::string lower = value;
      for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
      if (name == "content-length") length = std::atol(value.c_str());
      if (name == "transfer-encoding" && lower.find("chunked") != std::string::npos) chunked = true;
      if (name == "connection") close_after = lower.find("close") != std::string::npos;
      if (name == "set-cookie") KeepCookie(value);
    }
    body.clear();
    if (chunked) {
      for (;;) {
        size_t eol;
        while ((eol = held_.find("\r\n")) == std::string::npos) {
          if (!Fill()) return false;
        }
        const size_t size = std::strtoul(held_.c_str(), nullptr, 16);
        held_.erase(0, eol + 2);
        while (held_.size() < size + 2) {
          if (!Fill()) return false;
        }
        body.append(held_, 0, size);
        held_.erase(0, size + 2);
        if (size == 0) break;
      }
    } else if (length >= 0) {
      while (held_.size() < size_t(length)) {
        if (!Fill()) return false;
      }
      body = held_.substr(0, size_t(length));
      held_.erase(0, size_t(length));
    } else {
      while (Fill()) {
      }
      body.swap(held_);
      close_after = true;
    }
    if (close_after) Close();
    return true;
  }
  void KeepCookie(const std::string& value) {
    const size_t eq = value.find('=');
    if (eq == std::string::npos) return;
    const std::string name = value.substr(0, eq);
    const size_t semi = value.find(';', eq);
    const std::string content = value.substr(eq + 1, semi == std::string::npos ? semi : semi - eq - 1);
    std::string lower = value;
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    if (content.empty() || lower.find("max-age=0") != std::string::npos)
      cookies_.erase(name);
    else
      cookies_[name] = content;
  }
  std::string CookieLine() const {
    std::string line;
    for (const auto& [name, value] : cookies_) line += (line.empty() ? "" : "; ") + name + "=" + value;
    return line;
  }

  uint16_t port_;
  int timeout_;
  int fd_ = -1;
  int status_ = 0;
  std::string held_;
  std::map<std::string, std::string> cookies_;
};

}  // namespace host_test
