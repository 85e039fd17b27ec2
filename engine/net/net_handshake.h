// The framed-packet header and the connection handshake records, the same for every side that
// talks to another of this engine (script servers and the debugger link).
#pragma once

#include <cstdint>

// NetPacketHeader: {u32 tag, u32 header size 12, u32 payload size}, little-endian.
constexpr uint32_t k_NetPacketTag = 0xdeadc0de;
constexpr uint32_t k_NetPacketHeaderSize = 12;
// The debugger's packets: {u32 tag, u32 44, u32 total size including the header, ...}.
constexpr uint32_t k_DebugPacketTag = 0xbe11c0de;
constexpr uint32_t k_DebugPacketHeaderWord = 44;
// The smallest total a debugger header may claim.
constexpr uint32_t k_DebugPacketMinTotal = 16;

// The greeting: 17 characters and a terminating zero.
constexpr char k_NetGreeting[18] = "KilnaryNetGreet01";
constexpr int32_t k_NetGreetingSize = 18;
// HandshakeAnswer: {answer word 1, answer word 2, 16, unchecked}.
constexpr uint32_t k_NetAnswerWord1 = 0x4b4e4c31;
constexpr uint32_t k_NetAnswerWord2 = 0x0ca11ab1;
constexpr int32_t k_NetAnswerSize = 16;
// HandshakeConfirm: {confirmation word 1, confirmation word 2, 12}.
constexpr uint32_t k_NetConfirmWord1 = 0x4b4e4c32;
constexpr uint32_t k_NetConfirmWord2 = 0x600dbeef;
constexpr int32_t k_NetConfirmSize = 12;

inline uint32_t Net_ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Net_WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
