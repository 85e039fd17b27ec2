// The header text of http_request, built from a ds_map of header names and values.
#pragma once

#include <cstdint>
#include <string>

struct HttpHeaderText {
    std::string text;            // "key: value\r\n" per entry
    int64_t content_length = -1; // the bytes of the body to send (-1: all of it)
    bool no_cookies = false;     // the map has its own "Cookie": the shared store stays out
    bool clean = true;           // false: a key or value holds CR or LF (bad_key names it)
    std::string bad_key;
};

// Reads the map (no live map: empty text). content_length starts as the caller's length (-1:
// none); a string "Content-Length" of any case lowers it, never below 0. available is what the
// body holds (-1: no body): the length never exceeds it, and every Content-Length line says at
// most that much; the line of the exact key "Content-Length" always carries the length.
HttpHeaderText Http_BuildHeaderText(int32_t map_index, int64_t content_length, int64_t available);
