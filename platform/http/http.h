// Platform HTTP: one blocking transfer per call, run on the caller's thread (the engine gives
// every request a worker of its own). The engine decides what to ask and how much to accept;
// a back end moves the bytes and reports what went wrong as an operation and a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::http {

struct Request {
    const char* url = "";
    // "GET", "POST", "HEAD" or any other method token (the engine refuses the rest).
    const char* method = "GET";
    // Extra header lines, each ending in CR LF; may be empty.
    const char* header_text = "";
    const uint8_t* body = nullptr;  // sent when has_body
    size_t body_length = 0;
    bool has_body = false;
    // Use the cookie store shared by every request of the run; off: no cookies at all.
    bool shared_cookies = true;
    // A response body larger than this is refused before or while it arrives.
    int64_t max_body = 0;
    // The most the connect may take, and how long the transfer may move less than one byte a
    // second before it ends as failed (milliseconds; 0: no bound).
    int64_t connect_timeout_ms = 0;
    int64_t stall_timeout_ms = 0;
};

// What the transfer tells the engine as it goes (on the transferring thread).
class Receiver {
public:
    virtual ~Receiver() = default;
    // Once, when the final response's status line and headers are in (before its body; at the
    // end when it has none). raw holds the header lines, CR LF separated; content_length is -1
    // when the server sent none. False stops the transfer.
    virtual bool Headers(int32_t status, const std::string& raw, int64_t content_length) = 0;
    // A piece of the body. False stops the transfer.
    virtual bool Body(const uint8_t* bytes, size_t count) = 0;
    // Asked now and then while the transfer runs: true stops it (the engine is shutting down).
    virtual bool Cancelled() { return false; }
};

struct Outcome {
    bool ok = true;
    std::string operation;  // the step that failed, e.g. "InternetConnect"
    std::string message;    // what the back end says about it
};

class IHttp {
public:
    virtual ~IHttp() = default;
    // Gets the back end ready (once; later calls answer the first result). False with the
    // message when it cannot make requests at all.
    virtual bool Open(std::string* error) = 0;
    // Runs one request to its end.
    virtual Outcome Perform(const Request& request, Receiver& receiver) = 0;
    virtual const char* Name() const = 0;
};

// The installed back end (the null one until the app installs another).
IHttp& Http();
// Installs a back end; null goes back to the null one. The caller keeps ownership.
void SetHttp(IHttp* http);
// The null back end: cannot open, so no request is ever made.
IHttp& NullHttp();

}  // namespace platform::http
