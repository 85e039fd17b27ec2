// HTTP requests. Each request runs on a worker thread of its own through the platform's HTTP
// interface; at most eight workers run at once and later requests wait, oldest first, for the
// frame after one ends. A worker whose transfer has received nothing for the quiet hold (one
// second; engine_limits.h) gives up its place: the oldest waiting request then starts beside it,
// up to k_HttpMaxThreads workers in all, so stalled servers never keep the game's new requests
// waiting for the whole stall time-out. A request lives on the async request list, whose delivery asks its
// process callback for the event (the async HTTP event, 62) once Http_PollThreads has seen
// its worker end.
//
// The response body goes into the request's data block (m_data, m_capacity, m_received of
// the base record): 128 KiB to start, grown once to an announced length, never past the body
// limit. Bytes past the block (a body of unknown length) gather in pieces of their own on the
// worker and are joined with the block into one when the transfer ends, so nothing the main
// thread's allocations wait for is held while a large body grows. A response larger than the
// limit is refused: the block is emptied, so its event says "status" -1.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/async_requests.h"

constexpr int32_t k_HttpMaxWorkers = 8;
// The most worker threads, quiet ones included.
constexpr int32_t k_HttpMaxThreads = 64;
constexpr int32_t k_HttpBlockSize = 0x20000;
// The largest response body a request accepts unless the limit is changed.
constexpr int64_t k_HttpDefaultBodyLimit = int64_t(256) << 20;

struct RValue;

// A GET of url. Answers the request's id; -1, after "InternetOpen: ..." on the console, when
// the platform cannot make requests (no request then exists).
int32_t Http_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data);
// A POST of body as a form-urlencoded text.
int32_t Http_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data);
// A request with its own method and header lines (CR LF separated). body may be null; a
// negative body_length takes the body's text length. A method that is not a plain token is
// refused: -1, with a line on the console.
int32_t Http_Request(const char* url, const char* method, const char* header_text, const uint8_t* body,
                     HttpProcessFn process, HttpCleanupFn cleanup, void* user_data, int64_t body_length,
                     bool no_cookies);

// Main thread, each frame before the delivery: completes the requests whose workers ended
// (printing "HttpError:..." for failed ones while scripts have used HTTP) and starts waiting
// ones in the freed places.
void Http_PollThreads();
// Stops every running transfer and waits for its worker; forgets the waiting requests (the
// request list frees them). Shutdown, before the request list is freed.
void Http_Shutdown();

// The error text a request's worker recorded ("operation: message"), empty when none.
std::string Http_ErrorText(const HTTP_REQ_CONTEXT* request);

// Scripts have started HTTP requests: failures are printed from then on.
void Http_SetUsed();
int32_t Http_RunningWorkers();
int32_t Http_WaitingRequests();
// The largest body a response may have (clamped to 1 byte .. 1 GiB); the HTTP bounds of
// engine/core/engine_limits.h, read by each request when it is made.
void Http_SetBodyLimit(int64_t bytes);
int64_t Http_BodyLimit();

// A complete request failed: its transfer broke off (no connection, a time-out, a refused or
// unreadable body) or its body is shorter than the length the server announced.
bool Http_Failed(const HTTP_REQ_CONTEXT* request);
// The received body up to its first zero byte becomes *out, a new string that takes over the
// data block itself (the request keeps no body afterwards). False, *out untouched, when nothing
// was received.
bool Http_TakeBodyText(HTTP_REQ_CONTEXT* request, RValue* out);

// The script-facing rows of the file group (builtins_http.cpp).
void Http_SupplyBuiltins();
