// The platform group's own rows: Base64 and digests of texts and files, the cloud calls (no
// cloud service exists here: they keep their interface and answer the next request id), the
// analytics calls (no service either), and the fixed answers of code_is_compiled and the
// string extension stub.
#include "engine/io/builtins_platform.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/io/async_requests.h"
#include "engine/io/base64.h"
#include "engine/io/digest.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/script/string_utf8.h"

namespace {

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

void set_text(RValue& r, const std::string& text)
{
    RValue_InitString(&r, text.c_str());
    r.flags = 0;
}

// The text's bytes, whatever the value (a number reads as its text form).
std::string text_arg(int argc, RValue* args, int i)
{
    PaddedArgs a(argc, args, i + 1);
    return a.s(i);
}

// The digests feed their contexts in pieces no larger than the length type takes.
template <typename Context>
void feed(Context* context, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const uint32_t piece = count > 0x40000000u ? 0x40000000u : uint32_t(count);
        Context::Update(context, bytes, piece);
        bytes += piece;
        count -= piece;
    }
}

} // namespace

std::string Base64_EncodeText(const std::string& bytes)
{
    // ⌊4n/3⌋ + 4 holds the padded text and its terminator for every n.
    const int64_t capacity = int64_t(bytes.size()) * 4 / 3 + 4;
    if (capacity > INT32_MAX) return "";
    std::vector<char> out(size_t(capacity), '\0');
    Base64_Encode(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), out.data(),
                  int32_t(capacity));
    return std::string(out.data());
}

std::string Base64_DecodeText(const std::string& text)
{
    const int64_t capacity = int64_t(text.size()) * 3 / 4 + 4;
    std::vector<uint8_t> out(size_t(capacity) + 1, 0);
    Base64_Decode(text.c_str(), int32_t(capacity), out.data(), true);
    // The bytes up to the first zero byte become the string.
    return std::string(reinterpret_cast<const char*>(out.data()));
}

std::string Digest_Unicode16(const std::string& text)
{
    std::string units;
    units.reserve(text.size() * 2);
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    while (cursor < end && *cursor != '\0') {
        const uint32_t c = Utf8_GetChar(&cursor);
        units.push_back(char(c & 0xFF));
        units.push_back(char((c >> 8) & 0xFF));
        // Beyond the 16-bit range the unit after the low one holds the bits above them.
        if (c >= 0x10000) {
            units.push_back(char((c >> 16) & 0xFF));
            units.push_back(char((c >> 24) & 0xFF));
        }
    }
    return units;
}

std::string Md5_OfBytes(const std::string& bytes)
{
    Md5 context;
    Md5::Init(&context);
    feed(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Md5::Final(&context);
    return Md5_Text(context);
}

std::string Sha1_OfBytes(const std::string& bytes)
{
    Sha1 context;
    Sha1::Init(&context);
    feed(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Sha1::Final(&context);
    return Sha1_Text(context);
}

namespace {

// A saved file is read in blocks of 2,048 bytes; an included one whole. False when the file is
// in neither area or cannot be read.
template <typename Context>
bool digest_file(const char* name, Context* context)
{
    if (SaveArea_FileExists(name)) {
        std::string path;
        SaveArea_ResolvePath(name, &path);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) return false;
        uint8_t block[2048];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) Context::Update(context, block, uint32_t(got));
        std::fclose(file);
        return true;
    }
    if (BundleArea_FileExists(name)) {
        std::vector<uint8_t> bytes;
        if (!BundleArea_LoadFile(name, &bytes)) return false;
        feed(context, bytes.data(), bytes.size());
        return true;
    }
    return false;
}

} // namespace

std::string Md5_OfFile(const char* name)
{
    Md5 context;
    Md5::Init(&context);
    if (!digest_file(name, &context)) return "";
    Md5::Final(&context);
    return Md5_Text(context);
}

std::string Sha1_OfFile(const char* name)
{
    Sha1 context;
    Sha1::Init(&context);
    if (!digest_file(name, &context)) return "";
    Sha1::Final(&context);
    return Sha1_Text(context);
}

// The platform's cloud and analytics services: none exists on this platform, so each hands
// its work to nobody.
void PlatformHook_CloudSave(const std::string&, const std::string&, CloudCompletion) {}
void PlatformHook_CloudSynchronise(CloudCompletion) {}
void PlatformHook_AnalyticsEvent(const char*) {}
void PlatformHook_AnalyticsEventExt(const char*, const std::vector<AnalyticsPair>&) {}

int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void*, int32_t* map_index)
{
    // The data length is the description's; the payload runs from there to the buffer's end.
    const int32_t size = request->m_capacity;
    const int32_t offset = std::min(std::max(request->m_received.load(), 0), std::max(size, 0));
    const char* data = reinterpret_cast<const char*>(request->m_data);
    const std::string description = data != nullptr ? std::string(data, size_t(offset)) : "";
    const std::string payload = data != nullptr ? std::string(data + offset, size_t(size - offset)) : "";
    DebugConsole().Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n", size, offset,
                          payload.c_str());
    const int32_t status = request->m_http_status;
    const int32_t map = DsMap_CreateFromPairs(0);
    {
        DsLock lock;
        DsMap_AddReal(map, "id", request->m_id);
        DsMap_AddReal(map, "status", status);
        if (status >= 0) DsMap_AddString(map, "description", description.c_str());
        if (status < 0) DsMap_AddString(map, "errorString", payload.c_str());
        if (status == 0) DsMap_AddString(map, "resultString", payload.c_str());
    }
    *map_index = map;
    return k_CloudAsyncEvent;
}

namespace {

// Both cloud saves: two arguments, at least one of them a string; the result is the id the
// next request would take, since no request is made.
bool cloud_arguments(RValue& r, int argc, RValue* args)
{
    set_real(r, 0);
    if (argc != 2) {
        RaiseError("Illegal argument count");
        return false;
    }
    if (!args[0].Is(RValueKind::String) && !args[1].Is(RValueKind::String)) {
        RaiseError("Illegal argument type");
        return false;
    }
    return true;
}

void F_CloudFileSave(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!cloud_arguments(r, argc, args)) return;
    const std::string name = text_arg(argc, args, 0);
    const std::string description = text_arg(argc, args, 1);
    std::vector<uint8_t> bytes;
    const bool read = SaveArea_FileExists(name.c_str()) ? SaveArea_LoadFile(name.c_str(), &bytes)
                                                        : BundleArea_LoadFile(name.c_str(), &bytes);
    if (!read) {
        DebugConsole().Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
        return;
    }
    PlatformHook_CloudSave(std::string(bytes.begin(), bytes.end()), description, CloudFuncAsync);
    set_real(r, Async_NextRequestId());
}

void F_CloudStringSave(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!cloud_arguments(r, argc, args)) return;
    PlatformHook_CloudSave(text_arg(argc, args, 0), text_arg(argc, args, 1), CloudFuncAsync);
    set_real(r, Async_NextRequestId());
}

void F_CloudSynchronise(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    PlatformHook_CloudSynchronise(CloudFuncAsync);
    set_real(r, Async_NextRequestId());
}

void F_CodeIsCompiled(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, 1); }
void F_StubString(RValue& r, CInstance*, CInstance*, int, RValue*) { set_text(r, ""); }

void F_Base64Encode(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Base64_EncodeText(text_arg(argc, args, 0)));
}

void F_Base64Decode(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Base64_DecodeText(text_arg(argc, args, 0)));
}

void F_Md5Utf8(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { set_text(r, Md5_OfBytes(text_arg(argc, args, 0))); }
void F_Sha1Utf8(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Sha1_OfBytes(text_arg(argc, args, 0)));
}
void F_Md5Unicode(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Md5_OfBytes(Digest_Unicode16(text_arg(argc, args, 0))));
}
void F_Sha1Unicode(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Sha1_OfBytes(Digest_Unicode16(text_arg(argc, args, 0))));
}
void F_Md5File(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Md5_OfFile(text_arg(argc, args, 0).c_str()));
}
void F_Sha1File(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_text(r, Sha1_OfFile(text_arg(argc, args, 0).c_str()));
}

void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PlatformHook_AnalyticsEvent(text_arg(argc, args, 0).c_str());
}

// analytics_event_ext(name, key, value, ...): each pair a string and a real; an odd trailing
// argument is ignored.
void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string name = text_arg(argc, args, 0);
    std::vector<AnalyticsPair> pairs;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!args[i].Is(RValueKind::String) || !args[i + 1].Is(RValueKind::Number)) {
            RaiseError("malformed analytics parameter must be string, number pair");
            return;
        }
        pairs.push_back({QJGS(args, i), args[i + 1].real});
    }
    if (pairs.empty()) PlatformHook_AnalyticsEvent(name.c_str());
    else PlatformHook_AnalyticsEventExt(name.c_str(), pairs);
}

const BuiltinSupply k_supplies[] = {
    {"cloud_file_save", F_CloudFileSave},
    {"cloud_string_save", F_CloudStringSave},
    {"cloud_synchronise", F_CloudSynchronise},
    {"code_is_compiled", F_CodeIsCompiled},
    {"base64_encode", F_Base64Encode},
    {"base64_decode", F_Base64Decode},
    {"md5_string_utf8", F_Md5Utf8},
    {"md5_string_unicode", F_Md5Unicode},
    {"md5_file", F_Md5File},
    {"sha1_string_utf8", F_Sha1Utf8},
    {"sha1_string_unicode", F_Sha1Unicode},
    {"sha1_file", F_Sha1File},
    {"analytics_event", F_AnalyticsEvent},
    {"analytics_event_ext", F_AnalyticsEventExt},
    {"extension_stubfunc_string", F_StubString},
};

} // namespace

void Platform_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
