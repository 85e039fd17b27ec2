// The async request list in the running game, JSON, the secure map files, asynchronous buffer
// saves and loads, zip archives and HTTP requests over libcurl: the file group's JSON, zip and
// HTTP rows, the buffer group's asynchronous rows, event_perform_async and `async_load` over the
// list, and the shutdown that stops the HTTP workers and frees the requests no frame delivered.
#include "engine/app/app_install.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_async.h"
#include "engine/io/http.h"
#include "engine/io/json.h"
#include "engine/io/zip_archive.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_misc.h"
#include "platform/http/curl/curl_http.h"

void App_InstallAsyncAndArchives()
{
    Json_SupplyBuiltins();
    platform::http::SetHttp(&platform::http::CurlHttp());
    Http_SupplyBuiltins();
    BufferAsync_SupplyBuiltins();
    Zip_SupplyBuiltins();
    Misc_Hooks().async_queue_event = [](int32_t subtype, int32_t map) { Async_QueueEvent(map, subtype); };
    InstanceVar_Hooks().async_load_map = Async_Load;
    RunnerHooks().async_requests_free_all = [] {
        Http_Shutdown();  // no worker may write into a request the sweep frees
        Async_FreeAll();
        Buffer_AsyncReset();
    };
}
