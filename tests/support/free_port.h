// A port nothing listens on now, for tests that start servers on 127.0.0.1 (the system picks
// it, the probe socket is closed again).
#pragma once

#include "platform/sockets/posix/posix_sockets.h"

namespace testnet {

inline int FreePort(bool udp = false)
{
    namespace ps = platform::sockets;
    ps::ISockets& s = ps::PosixSockets();
    const ps::Handle h = s.Create(!udp);
    s.SetV6Only(h, false);
    s.Bind(h, ps::Address::Any(0));
    ps::Address local;
    s.LocalAddress(h, &local);
    s.Close(h);
    return local.port;
}

}  // namespace testnet
