// The test bench's USB instrument: a physical device object of the bus that
// answers USB request blocks as a device with configurable descriptors
// would, keeps bulk IN transfers pending until data arrives, records bulk
// OUT data and can be made to fail. Nothing in the driver uses this header.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "kernel_control.h"
#include "usb_api.h"

namespace qvk {

// Descriptor bytes as a device sends them.
std::vector<UCHAR> DeviceDescriptorBytes(UCHAR numConfigurations, USHORT vendor = 0x1234, USHORT product = 0x5678);

// A configuration descriptor with its interfaces and endpoints, in the order
// they are added. Bytes() fills in the total length, the interface count and
// each interface's endpoint count unless they were forced.
class ConfigurationBuilder {
 public:
  explicit ConfigurationBuilder(UCHAR value) : value_(value) {}
  ConfigurationBuilder& Interface(UCHAR number, UCHAR alternate = 0, UCHAR cls = 0xFF);
  ConfigurationBuilder& Endpoint(UCHAR address, UCHAR type = USB_ENDPOINT_TYPE_BULK, USHORT maxPacket = 64);
  // Any other descriptor (class-specific ones, padding).
  ConfigurationBuilder& Raw(const std::vector<UCHAR>& bytes);
  ConfigurationBuilder& ForceTotalLength(USHORT length);
  ConfigurationBuilder& ForceEndpointCount(UCHAR count);  // of the last interface
  std::vector<UCHAR> Bytes() const;

 private:
  UCHAR value_;
  std::vector<UCHAR> body_;
  std::vector<size_t> interfaces_;  // offsets of interface descriptors in body_
  std::map<size_t, UCHAR> forcedEndpoints_;
  int forcedTotal_ = -1;
};

class SimulatedInstrument {
 public:
  // A failure the bus gives to the matching request blocks: `count` times
  // (-1: for ever), or, with noAnswer, keeping them pending until cancelled.
  struct Fault {
    USHORT function;
    LONG descriptorType = -1;  // get-descriptor requests: only this type
    UCHAR endpoint = 0;        // transfers: only this endpoint (0: any)
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    USBD_STATUS usbdStatus = USBD_STATUS_DEV_NOT_RESPONDING;
    int count = -1;
    bool noAnswer = false;
  };
  // What the instrument sends back for the bytes of one OUT transfer.
  using Responder = std::function<std::vector<UCHAR>(const std::vector<UCHAR>&)>;

  // Serves the physical device object until destroyed; requests other than
  // request blocks get the bus's default answer.
  SimulatedInstrument(PDEVICE_OBJECT pdo, std::vector<UCHAR> deviceDescriptor,
                      std::vector<std::vector<UCHAR>> configurations);
  ~SimulatedInstrument();
  SimulatedInstrument(const SimulatedInstrument&) = delete;
  SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

  void AddFault(const Fault& fault);
  void ClearFaults();
  // A halted endpoint fails its transfers (and the pending ones) until a
  // reset-pipe request clears it.
  void Stall(UCHAR endpoint);
  // The device is gone: pending requests complete, and every later one
  // fails, with STATUS_DEVICE_NOT_CONNECTED / USBD_STATUS_DEVICE_GONE.
  void Unplug();
  void SetResponder(Responder responder);
  // The bus's answer to IRP_MN_START_DEVICE (success unless told otherwise).
  void SetStartStatus(NTSTATUS status);

  // Bulk IN transfers waiting for data, in arrival order: their lengths.
  std::vector<ULONG> PendingReads();
  // Completes the pending IN transfer at that position with the bytes (a
  // short packet when fewer than asked); false when there is none.
  bool CompleteRead(size_t index, const std::vector<UCHAR>& data);
  // Queues bytes for IN transfers, served as they come (now and later).
  void Send(const std::vector<UCHAR>& data);
  // Every OUT transfer's bytes, in order.
  std::vector<std::vector<UCHAR>> Written();
  size_t PendingCount();  // every request the bus holds

  unsigned UrbCount(USHORT function);
  UCHAR ConfigurationValue();  // 0: not configured
  // The maximum transfer size each endpoint was configured with.
  std::map<UCHAR, ULONG> ConfiguredTransferSizes();
  PDEVICE_OBJECT Pdo() const { return pdo_; }

 private:
  struct Pending {
    PIRP irp;
    PURB urb;
    UCHAR endpoint;  // 0: not a transfer
  };
  struct Completion {
    PIRP irp;
    NTSTATUS status;
    USBD_STATUS usbdStatus;
  };

  NTSTATUS Dispatch(PIRP irp);
  NTSTATUS Serve(PIRP irp, PURB urb, std::vector<Completion>& done);  // under lock_
  NTSTATUS SelectConfiguration(PURB urb);
  NTSTATUS GetDescriptor(PURB urb);
  const Fault* FaultFor(const URB* urb);
  bool EndpointOf(USBD_PIPE_HANDLE handle, UCHAR* endpoint);
  // Holds the request with a cancel routine; false when it was already
  // cancelled (the caller completes it).
  bool Hold(PIRP irp, PURB urb, UCHAR endpoint);
  // Takes the held request out when its cancel routine is not running.
  bool Take(size_t index, Pending* out);
  // Ends every held request that `which` picks and whose cancel routine is
  // not running (under lock_).
  void EndHeld(const std::function<bool(const Pending&)>& which, NTSTATUS status, USBD_STATUS usbdStatus,
               std::vector<Completion>& done);
  void ServeReads(std::vector<Completion>& done);  // under lock_
  // Moves the bytes into the held IN transfer and says how it completes.
  static Completion Deliver(const Pending& p, const UCHAR* data, size_t length);
  static void Complete(const Completion& c);
  static void Finish(std::vector<Completion>& done);
  static VOID CancelHeld(PDEVICE_OBJECT device, PIRP irp);

  PDEVICE_OBJECT pdo_;
  std::mutex lock_;
  std::vector<UCHAR> device_;
  std::vector<std::vector<UCHAR>> configurations_;
  std::vector<Fault> faults_;
  std::deque<Pending> held_;
  std::deque<UCHAR> toSend_;
  std::vector<std::vector<UCHAR>> written_;
  std::map<USHORT, unsigned> urbCounts_;
  std::map<UCHAR, ULONG> transferSizes_;
  std::map<UCHAR, bool> stalled_;
  std::vector<UCHAR> endpoints_;  // of the selected configuration
  Responder responder_;
  NTSTATUS startStatus_ = STATUS_SUCCESS;
  UCHAR configuration_ = 0;
  ULONG generation_ = 1;  // pipe handles of older configurations are invalid
  bool gone_ = false;
};

}  // namespace qvk
