// Reliable UDP: a CRC-32 and a sequence number in front of every packet network_send_udp sends
// on a socket with it on, a copy kept until the receiver acknowledges it and sent again every
// 3 s until then; on receipt duplicates are dropped and the numbers to acknowledge are sent
// back, in reliable acknowledgement packets, at least once a second.
//
// The CRC and the handshake authenticate nothing: anyone who can reach the port can send
// packets that pass them.
#pragma once

#include <cstdint>
#include <string>

// The reliable branch of network_send_udp: the payload size sent, or a negative value.
int32_t ReliableUdp_Send(int32_t socket_id, const char* host, int32_t port, const uint8_t* data, int32_t size);
// Checks and strips the header of a datagram: the payload start (and its length in *payload_length),
// or null when nothing is to be delivered.
const uint8_t* ReliableUdp_Unwrap(int32_t socket_id, const uint8_t* bytes, int64_t length, const char* host,
                                  int32_t port, int64_t* payload_length);
// True for a new sequence number from this peer, false for a repeat.
bool ReliableUdp_OnReceived(int32_t socket_id, const char* host, int32_t port, uint32_t sequence);
// The timed work of each frame: acknowledgements due, then at most one resend.
void ReliableUdp_Service();
// Drops the resend entries of a socket that is gone.
void ReliableUdp_ForgetSocket(int32_t socket_id);
// Counts for tests and debug views.
int32_t ReliableUdp_ResendCount();
// Of those, the data packets (not acknowledgement lists).
int32_t ReliableUdp_DataResendCount();
int32_t ReliableUdp_PeerCount();
// Forgets every peer and resend entry and restarts the sequence (tests).
void ReliableUdp_Reset();
// The next sequence number (never 0, the ring's empty mark).
uint32_t ReliableUdp_NextSequence();
// Sets the next sequence number (tests of the wrap).
void ReliableUdp_SetNextSequence(uint32_t next);

// At most this many peers are remembered; a peer silent for k_ReliablePeerIdleSeconds goes first.
constexpr int32_t k_ReliableMaxPeers = 256;
constexpr double k_ReliablePeerIdleSeconds = 60.0;
