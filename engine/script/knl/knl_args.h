// Argument arrays of the calls the game-script layer makes: on the stack for the usual few
// arguments, on the heap past that, never a heap block per call.
#pragma once

#include <cstddef>

#include "engine/script/knl/knl.h"

namespace knl {

template <class T, int N = 8>
class SmallArray {
public:
    explicit SmallArray(int count) : m_data(count > N ? new T[size_t(count)] : m_stack) {}
    ~SmallArray()
    {
        if (m_data != m_stack) delete[] m_data;
    }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    T* data() { return m_data; }
    T& operator[](int i) { return m_data[i]; }

private:
    T m_stack[N];
    T* m_data;
};

// Pointers to the argument values, the shape compiled calls take.
class ArgPointers : public SmallArray<RValue*> {
public:
    ArgPointers(const Value* args, int argc) : SmallArray<RValue*>(argc)
    {
        for (int i = 0; i < argc; ++i) (*this)[i] = const_cast<RValue*>(&args[i].raw());
    }
    ArgPointers(const Value* const* args, int argc) : SmallArray<RValue*>(argc)
    {
        for (int i = 0; i < argc; ++i) (*this)[i] = const_cast<RValue*>(&args[i]->raw());
    }
};

} // namespace knl
