// The collector's write barrier as value code sees it: the stack of objects currently
// receiving values, and the barrier call made when a reference is stored.
#pragma once

class QJObjectBase;

// The top of the write-barrier owner stack, or null when it is empty.
QJObjectBase* GetWriteBarrierOwner();
void PushWriteBarrierOwner(QJObjectBase* owner);
// Pops count entries (never below empty) and returns the new depth.
int PopWriteBarrierOwners(int count = 1);
// Tells the collector that owner now refers to referenced (owner may be null: no owner).
void GC_WriteBarrier(QJObjectBase* owner, QJObjectBase* referenced);
// GC_WriteBarrier(GetWriteBarrierOwner(), referenced), as a copy of a value makes it: with no
// owner on the stack, on the main thread, it has nothing to do and returns at once.
void GC_WriteBarrierFromOwner(QJObjectBase* referenced);
