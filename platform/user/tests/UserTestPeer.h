#pragma once

// The messages that the test peer (lumora-user-test-peer) understands; its window answers
// them as told and prints one line per message it received on standard output.

#include "platform/user/Messages.h"

namespace lumora::user::testing {

// Sent: prints "sent <message> <wParam> <lParam>" and answers wParam + lParam.
constexpr UINT PEER_ECHO = WM_USER + 1;
// Sent: prints "busy <wParam>", then works wParam milliseconds before it answers 1.
constexpr UINT PEER_BUSY = WM_USER + 2;
// Sent: sends PEER_CALLBACK (0, lParam) to window wParam and answers its answer + 1.
constexpr UINT PEER_SEND_BACK = WM_USER + 3;
// Posted or sent: the peer's loop ends with exit code wParam.
constexpr UINT PEER_QUIT = WM_USER + 4;
// Sent: prints "stuck" and never answers.
constexpr UINT PEER_STUCK = WM_USER + 5;
// Sent: posts PEER_CALLBACK (i, 0) for i in 0..lParam-1 to window wParam, then ends the
// process at once, without any clean-up.
constexpr UINT PEER_POST_AND_EXIT = WM_USER + 6;
// What PEER_SEND_BACK sends to the caller's window.
constexpr UINT PEER_CALLBACK = WM_USER + 10;

} // namespace lumora::user::testing
