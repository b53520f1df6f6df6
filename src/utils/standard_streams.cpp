/*
 * Fills closed standard descriptors with /dev/null, in ascending order because open returns the
 * lowest free number, normally `fd` itself.
 */
#include "utils/standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

int reopen_closed_standard_streams() {
    int reopened = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) continue;
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        ++reopened;
    }
    return reopened;
}

}  // namespace orvanta
