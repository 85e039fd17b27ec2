// The write-barrier owner stack. The barrier itself does nothing until the generational
// collector takes it over.
#include "engine/core/write_barrier.h"

#include <vector>

namespace {
std::vector<QJObjectBase*>& owner_stack() {
    static std::vector<QJObjectBase*> stack;
    return stack;
}
}  // namespace

QJObjectBase* GetWriteBarrierOwner() {
    auto& stack = owner_stack();
    return stack.empty() ? nullptr : stack.back();
}

void PushWriteBarrierOwner(QJObjectBase* owner) { owner_stack().push_back(owner); }

void PopWriteBarrierOwners(int count) {
    auto& stack = owner_stack();
    while (count-- > 0 && !stack.empty()) stack.pop_back();
}

void GC_WriteBarrier(QJObjectBase* owner, QJObjectBase* referenced) {}
