// The installed HTTP back end, and the null back end that makes no requests.
#include "platform/http/http.h"

#include <atomic>

namespace platform::http {

namespace {

std::atomic<IHttp*> g_http{nullptr};

class NullHttpImpl final : public IHttp {
public:
    bool Open(std::string* error) override
    {
        if (error != nullptr) *error = "no HTTP back end is installed";
        return false;
    }
    Outcome Perform(const Request&, Receiver&) override
    {
        return Outcome{false, "InternetOpen", "no HTTP back end is installed"};
    }
    const char* Name() const override { return "null"; }
};

}  // namespace

IHttp& Http()
{
    IHttp* h = g_http.load(std::memory_order_acquire);
    return h != nullptr ? *h : NullHttp();
}

void SetHttp(IHttp* http) { g_http.store(http, std::memory_order_release); }

IHttp& NullHttp()
{
    static NullHttpImpl http;
    return http;
}

}  // namespace platform::http
