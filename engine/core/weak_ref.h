// CWeakRef: a weak reference object whose target the collector clears when it frees it.
#pragma once

#include "engine/core/qj_object.h"

class CWeakRef : public QJObjectBase {
public:
    CWeakRef();
    void DeleteThis(int flag) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;
    // Removes itself from its target's list, then detaches the weak references to itself.
    void PreFree() override;
    // Points at target (leaving the old target's list); does not join the new target's list.
    void SetTarget(QJObjectBase* target);
    // The target as scripts see it: null once the collector has found it unreachable and is
    // cutting unreachable objects off from their weak references.
    QJObjectBase* Target();

    QJObjectBase* m_target;
};

// A new weak reference to target, registered in the target's list ("WeakRef" struct with a
// "ref" member read through an accessor).
CWeakRef* WeakRef_Create(QJObjectBase* target);
