// The POSIX socket back end (with OpenSSL for TLS client streams).
#pragma once

#include "platform/sockets/sockets.h"

namespace platform::sockets {

// The one POSIX back end of the process.
ISockets& PosixSockets();

}  // namespace platform::sockets
