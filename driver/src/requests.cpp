/*
 * Wraps kernel request plumbing: the global cancel spin lock with its saved IRQL,
 * completion-routine setup on the next stack location, spin locks that can be taken at
 * DISPATCH_LEVEL, and a view of a device object's system queue. CancelIrps takes matching requests
 * off that queue one at a time under the queue lock. It then clears each request's cancel routine
 * under the cancel lock and completes it as cancelled.
 */
#include "requests.h"

#include "named_device.h"
#include "pool.h"

KIRQL CancelIrql;

VOID AcquireGlobalCancelSpinLock() {
  KIRQL irql;
  IoAcquireCancelSpinLock(&irql);
  // The IRQL is stored only once the lock is held, so the global is written by one holder at a
  // time.
  CancelIrql = irql;
}

VOID ReleaseGlobalCancelSpinLock() { IoReleaseCancelSpinLock(CancelIrql); }

// ---------------------------------------------------------------------------

VOID IrpRef::SetCompletionRoutine(PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess, BOOLEAN onError,
                                  BOOLEAN onCancel) {
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp_);
  next->CompletionRoutine = routine;
  next->Context = context;
  // Control is cleared first, so no invoke flag from an earlier routine remains.
  next->Control = 0;
  if (routine == nullptr) return;
  if (onSuccess) next->Control |= SL_INVOKE_ON_SUCCESS;
  if (onError) next->Control |= SL_INVOKE_ON_ERROR;
  if (onCancel) next->Control |= SL_INVOKE_ON_CANCEL;
}

BOOLEAN IrpRef::WasCancelled(BOOLEAN takeLock) {
  if (!takeLock) return irp_->Cancel;
  AcquireGlobalCancelSpinLock();
  BOOLEAN cancelled = irp_->Cancel;
  ReleaseGlobalCancelSpinLock();
  return cancelled;
}

// ---------------------------------------------------------------------------

KIRQL SpinLockRef::Lock(BOOLEAN atDpcLevel) {
  if (atDpcLevel) {
    KeAcquireSpinLockAtDpcLevel(lock_);
    // DISPATCH_LEVEL doubles as the marker. An ordinary Lock taken at DISPATCH_LEVEL also returns
    // it, and releasing from DPC level then leaves the IRQL where KeReleaseSpinLock would.
    return kAtDpcLevel;
  }
  KIRQL old;
  KeAcquireSpinLock(lock_, &old);
  return old;
}

VOID SpinLockRef::Unlock(KIRQL value) {
  if (value == kAtDpcLevel)
    KeReleaseSpinLockFromDpcLevel(lock_);
  else
    KeReleaseSpinLock(lock_, value);
}

// ---------------------------------------------------------------------------

DeviceQueueView::~DeviceQueueView() {
  // Only a queue handed over as owned is freed; the one inside a device object is not.
  if (owned_) PoolDelete(queue_);
}

PIRP DeviceQueueView::IrpFromEntry(PKDEVICE_QUEUE_ENTRY entry) const {
  if (entry == nullptr) return nullptr;
  return CONTAINING_RECORD(entry, IRP, Tail.Overlay.DeviceQueueEntry);
}

PIRP DeviceQueueView::Next(PIRP irp) const {
  PLIST_ENTRY head = &queue_->DeviceListHead;
  if (IsListEmpty(head)) return nullptr;
  PLIST_ENTRY next = irp == nullptr ? head->Flink : irp->Tail.Overlay.DeviceQueueEntry.DeviceListEntry.Flink;
  // Past the last entry the walk wraps to the first, so with one queued request Next always
  // returns that request.
  if (next == head) next = head->Flink;
  return IrpFromEntry(CONTAINING_RECORD(next, KDEVICE_QUEUE_ENTRY, DeviceListEntry));
}

VOID DeviceQueueView::CancelIrps(PDEVICE_OBJECT device, PFILE_OBJECT file) {
  for (;;) {
    // Find and unlink under the queue's lock, so that no other thread can
    // take the request in between.
    PIRP found = nullptr;
    Lock();
    PLIST_ENTRY head = &queue_->DeviceListHead;
    for (PLIST_ENTRY e = head->Flink; e != head; e = e->Flink) {
      PIRP irp = IrpFromEntry(CONTAINING_RECORD(e, KDEVICE_QUEUE_ENTRY, DeviceListEntry));
      if (file == nullptr || IoGetCurrentIrpStackLocation(irp)->FileObject == file) {
        found = irp;
        break;
      }
    }
    BOOLEAN wasQueued = FALSE;
    // Only an entry still marked inserted is unlinked, and its mark is cleared with it.
    if (found != nullptr && found->Tail.Overlay.DeviceQueueEntry.Inserted) {
      RemoveEntryList(&found->Tail.Overlay.DeviceQueueEntry.DeviceListEntry);
      found->Tail.Overlay.DeviceQueueEntry.Inserted = FALSE;
      wasQueued = TRUE;
    }
    Unlock();
    // The loop ends once no queued request matches.
    if (found == nullptr) return;
    if (!wasQueued) return;  // a listed entry is always marked inserted
    AcquireGlobalCancelSpinLock();
    IoSetCancelRoutine(found, nullptr);
    ReleaseGlobalCancelSpinLock();
    found->IoStatus.Information = 0;
    // Completion happens outside the queue lock, and the next round rescans from the head because
    // the list has changed.
    CompleteIrpAndRelease(found, static_cast<NamedDevice*>(device->DeviceExtension), STATUS_CANCELLED, IO_NO_INCREMENT);
  }
}
