// Introspection of linked GL programs into the device's reflection record (gl33 only).
#pragma once

#include <vector>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

// A uniform outside any block: where the engine keeps it in the globals block and how to send it.
struct GlGlobal {
    GLint location;
    GLenum type;
    int count;   // array elements, 1 for a plain uniform
    int offset;  // byte offset in the globals block; array elements 16 bytes apart (matrices 64)
    int span;    // the bytes of the block it takes, count elements of 16 (or 64) bytes
};

// Binds the program's uniform blocks (vs_cb<n> and ps_cb<n> to their engine slots, any other
// block to vertex-stage slots from first_program_slot up), gives samplers their units (tex<n>
// keeps n, the others count up from 0 skipping those taken) and fills the reflection and the
// globals list. The program must be current.
void Gl33_ReflectProgram(GLuint program, int constant_slots, int first_program_slot, ProgramReflection* out,
                         std::vector<GlGlobal>* globals);
// Sends the globals from the block (the program must be current); globals that do not fit
// the given size are skipped. With `sent`, the block last sent to the program (of the same
// size), a global whose bytes there are the same is skipped too: the program still holds them.
void Gl33_UploadGlobals(const std::vector<GlGlobal>& globals, const uint8_t* data, uint32_t size,
                        const uint8_t* sent = nullptr);

}  // namespace platform::gpu
