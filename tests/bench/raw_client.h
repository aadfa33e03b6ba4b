#pragma once
// A bare client of the simulated device for the benchmarks' floor rows: its
// pseudo-terminal opened raw, and one request after another, each waiting
// for the whole reply.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "devsim/devsim.h"

namespace morvane::bench {

// The pseudo-terminal in raw mode; -1 when it cannot be opened.
inline int OpenRawPort(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Sends the request and reads until `expect` bytes have arrived or none
// came for 5 s. The bytes received, -1 when the request could not be sent.
inline long Exchange(int fd, const devsim::Bytes& request, long expect) {
    if (write(fd, request.data(), request.size()) != ssize_t(request.size())) return -1;
    long got = 0;
    uint8_t buf[512];
    while (got < expect) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

}  // namespace morvane::bench
