// Secure map files: a map's JSON text in Base64 behind an 80-character tag derived from the
// machine's identifier, so that only the machine that wrote it reads it back. This keeps a
// casual edit or a copied file from loading; it is obfuscation, not protection: the tag is
// derived from a readable identifier and the payload is plain Base64.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t k_DsSecureTagLength = 80;

// The machine identifier: /etc/machine-id, else /var/lib/dbus/machine-id, else "NOT SUPPORTED".
std::string OS_GetMachineId();
// The 80 lower-case hexadecimal digits derived from a machine identifier, and from this one.
std::string DsSecure_MachineTagFor(const std::string& machine_id);
std::string DsSecure_MachineTag();
// Whether the first 80 characters are this machine's tag.
bool DsSecure_CheckTag(const char* characters);

// The secure text of the map in slot index (its spaced JSON text, "{ }" when there is none).
std::string DsSecure_Encode(int32_t index);
// The map a secure text holds: the slot of a new map; -1 when the JSON text does not read;
// k_DsSecureRefused when the text is shorter than the tag or the tag is not this machine's.
constexpr int32_t k_DsSecureRefused = -2;
int32_t DsSecure_Decode(const uint8_t* bytes, size_t length);

// Supplies ds_map_secure_save, ds_map_secure_load, ds_map_secure_load_buffer and
// ds_map_secure_save_buffer to the data-structure group's rows.
int32_t DsSecure_SupplyBuiltins();
