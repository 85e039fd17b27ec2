// HTTP over libcurl.
#pragma once

#include "platform/http/http.h"

namespace platform::http {
// The libcurl back end: agent "Kilnary HTTP", proxies from the environment, TLS peers and
// host names checked, http and https only (redirects too), one cookie store for the run.
IHttp& CurlHttp();
}  // namespace platform::http
