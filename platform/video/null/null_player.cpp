// The null video player.
#include "platform/video/null/null_player.h"

namespace platform::video {

bool NullPlayer::Open(const std::string& path, std::string* reason)
{
    if (reason != nullptr) *reason = "this build has no video decoder; \"" + path + "\" is not played";
    return false;
}

bool NullPlayer::Pause(int32_t* code)
{
    if (code != nullptr) *code = -1;
    return false;
}

bool NullPlayer::Resume(int32_t* code)
{
    if (code != nullptr) *code = -1;
    return false;
}

SeekResult NullPlayer::Seek(int64_t, int32_t*) { return SeekResult::NoCapability; }

}  // namespace platform::video
