#pragma once

// One message between two processes' endpoints, as it travels on the socket: integers
// only, fixed size, in the machine's own byte order (both ends run on the same machine).
// A connection carries posts and sends from the process that opened it and the replies
// coming back; a frame of the wrong magic or kind ends the connection.

#include "platform/kernel/WinTypes.h"

#include <cstdint>

namespace lumora::user {

constexpr std::uint32_t FRAME_MAGIC = 0x4C4D5347u; // "LMSG"

enum class FrameKind : std::uint32_t {
    Post = 1,
    Send = 2,
    Reply = 3,
};

struct MessageFrame {
    std::uint32_t magic = FRAME_MAGIC;
    FrameKind kind = FrameKind::Post;
    std::uint64_t id = 0; // of a send, echoed by its reply
    HWND hwnd = 0;
    UINT message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::int64_t result = 0; // reply: the window procedure's result
    std::uint32_t error = 0; // reply: 0, or why no window procedure ran
    std::uint32_t flags = 0; // send: SMTO_ flags that the receiving side acts on
};

static_assert(sizeof(MessageFrame) == 56, "frames are fixed-size records");

} // namespace lumora::user
