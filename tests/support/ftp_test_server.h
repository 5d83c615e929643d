#pragma once
// A real FTP server for tests (pyftpdlib in a child process), on 127.0.0.1 at a free
// port, serving one directory read-only to one user. Linux only.
#ifndef _WIN32
#include <sys/types.h>
#include <string>

class FtpTestServer {
  public:
    FtpTestServer(std::string directory, std::string user, std::string password);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Starts the server and waits until it accepts connections; false (with the reason
    // in error()) when python3 with pyftpdlib is missing or the server did not come up.
    bool Start();
    void Stop();

    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // "ftp://user:password@127.0.0.1:port/name"
    std::string Url(const std::string& name) const;

  private:
    std::string directory_;
    std::string user_;
    std::string password_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;  // closing it ends the server, also when this process dies
    int port_ = 0;
    std::string error_;
};
#endif
