// The platform group's own rows: Base64, digests, cloud and analytics calls, and the typed
// functions behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HTTP_REQ_CONTEXT;

// The async event number of cloud results.
constexpr int32_t k_CloudAsyncEvent = 67;

// base64_encode and base64_decode of a text's bytes (decoding keeps the bytes before the first
// zero byte).
std::string Base64_EncodeText(const std::string& bytes);
std::string Base64_DecodeText(const std::string& text);
// The bytes md5_string_unicode and sha1_string_unicode digest: each character of the UTF-8
// text as a little-endian 16-bit unit; a character beyond 0xFFFF as two units, its low 16 bits
// and then the bits above them.
std::string Digest_Unicode16(const std::string& text);
// Lower-case hexadecimal digests of bytes, and of a file in the save area (else the program
// area); "" for a file in neither.
std::string Md5_OfBytes(const std::string& bytes);
std::string Sha1_OfBytes(const std::string& bytes);
std::string Md5_OfFile(const char* name);
std::string Sha1_OfFile(const char* name);

// The completion a cloud request would go through: the request's data holds the description
// (its received count long) and then the payload; it builds the result map ("id", "status",
// "description", "errorString" or "resultString") and answers the cloud event number.
int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index);

// The platform's cloud and analytics services. None exists on this platform: these do nothing,
// and no cloud request is ever made.
using CloudCompletion = int32_t (*)(HTTP_REQ_CONTEXT*, void*, int32_t*);
void PlatformHook_CloudSave(const std::string& data, const std::string& description, CloudCompletion done);
void PlatformHook_CloudSynchronise(CloudCompletion done);
struct AnalyticsPair {
    std::string key;
    double value;
};
void PlatformHook_AnalyticsEvent(const char* name);
void PlatformHook_AnalyticsEventExt(const char* name, const std::vector<AnalyticsPair>& pairs);

// Supplies the cloud, code_is_compiled, Base64, digest, analytics and string-stub rows.
void Platform_SupplyBuiltins();
