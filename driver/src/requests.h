// Helpers around requests, the global I/O cancel spin lock, spin locks and a
// device object's system device queue.
#pragma once

#include "kernel.h"

// The IRQL saved when the global cancel spin lock was taken; the lock itself
// serialises its use.
extern KIRQL CancelIrql;
VOID AcquireGlobalCancelSpinLock();
VOID ReleaseGlobalCancelSpinLock();

class IrpRef {
 public:
  explicit IrpRef(PIRP irp) : irp_(irp) {}
  // Puts the routine and context into the next stack location, to run on
  // success, on error and on cancel as asked; a null routine runs on nothing.
  VOID SetCompletionRoutine(PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess, BOOLEAN onError,
                            BOOLEAN onCancel);
  // The request's Cancel flag, read under the cancel spin lock when asked.
  BOOLEAN WasCancelled(BOOLEAN takeLock);
  PIRP Irp() const { return irp_; }

 private:
  PIRP irp_;
};

class SpinLockRef {
 public:
  explicit SpinLockRef(PKSPIN_LOCK lock) : lock_(lock) {}
  // Returns what Unlock needs: the old IRQL, or kAtDpcLevel when the caller
  // is already at DISPATCH_LEVEL.
  KIRQL Lock(BOOLEAN atDpcLevel);
  VOID Unlock(KIRQL value);
  static constexpr KIRQL kAtDpcLevel = DISPATCH_LEVEL;

 private:
  PKSPIN_LOCK lock_;
};

// A view on a device object's system device queue.
class DeviceQueueView {
 public:
  explicit DeviceQueueView(PDEVICE_OBJECT device) : queue_(&device->DeviceQueue), owned_(FALSE), irql_(PASSIVE_LEVEL) {}
  DeviceQueueView(PKDEVICE_QUEUE queue, BOOLEAN owned) : queue_(queue), owned_(owned), irql_(PASSIVE_LEVEL) {}
  ~DeviceQueueView();
  DeviceQueueView(const DeviceQueueView&) = delete;
  DeviceQueueView& operator=(const DeviceQueueView&) = delete;

  VOID Lock() { KeAcquireSpinLock(&queue_->Lock, &irql_); }
  VOID Unlock() { KeReleaseSpinLock(&queue_->Lock, irql_); }
  PIRP IrpFromEntry(PKDEVICE_QUEUE_ENTRY entry) const;
  PIRP Next(PIRP irp) const;  // the first for null; wraps to the first at the end
  // Takes every queued request of the file object (every request for null)
  // out of the queue and completes it with STATUS_CANCELLED, releasing one
  // count of the device's class object for each.
  VOID CancelIrps(PDEVICE_OBJECT device, PFILE_OBJECT file);

 private:
  PKDEVICE_QUEUE queue_;
  BOOLEAN owned_;
  KIRQL irql_;
};
