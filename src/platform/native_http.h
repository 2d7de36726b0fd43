// The HTTP backend of this build. Linux: libcurl; the proxy comes from the environment as curl
// reads it (http_proxy, HTTPS_PROXY, ALL_PROXY, NO_PROXY). Windows: the system's internet
// functions with the system's proxy settings.
#pragma once

#include "platform/http.h"

namespace vq {

// One object for the whole process; safe to use from several threads at once.
Http& NativeHttp();

}  // namespace vq
