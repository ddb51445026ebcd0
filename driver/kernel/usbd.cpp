// The USB bus driver's helper routines: walking a configuration descriptor
// and building the select-configuration request for a list of interfaces.
// Every walk stays inside the descriptor's total length and steps by each
// descriptor's own length.
#include "kernel_internal.h"
#include "usb_api.h"

namespace {

// Pool tag for the select-configuration requests that USBD_CreateConfigurationRequestEx allocates.
constexpr ULONG TagUsbd = qvk::PoolTag("USBD");

// A wanted value of -1 matches any byte; otherwise the byte, widened to LONG, must equal it
// exactly. For example, a wanted class of 0xFF matches only a bInterfaceClass of 0xFF.
bool Matches(LONG wanted, UCHAR value) { return wanted == -1 || LONG(value) == wanted; }

}  // namespace

extern "C" {

PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength, PVOID StartPosition,
                                             LONG DescriptorType) {
  auto* begin = static_cast<PUCHAR>(DescriptorBuffer);
  PUCHAR end = begin + TotalLength;
  auto* p = static_cast<PUCHAR>(StartPosition);
  // A start position before the buffer gives null. A start at or past the end also gives null,
  // because the loop below never runs.
  if (p < begin) return nullptr;
  // The two-byte common header must fit. For example, with TotalLength 9 and p at offset 8, 8 + 2
  // > 9, so the walk stops.
  while (p + sizeof(USB_COMMON_DESCRIPTOR) <= end) {
    auto* d = reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(p);
    // A length under the header size would stop the walk from advancing, and a length past the end
    // would reach outside the buffer. Either case ends the search with null rather than skipping
    // the descriptor.
    if (d->bLength < sizeof(USB_COMMON_DESCRIPTOR) || d->bLength > end - p) return nullptr;
    if (DescriptorType == -1 || d->bDescriptorType == DescriptorType) return d;
    p += d->bLength;
  }
  return nullptr;
}

PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                                              PVOID StartPosition, LONG InterfaceNumber,
                                                              LONG AlternateSetting, LONG InterfaceClass,
                                                              LONG InterfaceSubClass, LONG InterfaceProtocol) {
  const ULONG total = ConfigurationDescriptor->wTotalLength;
  auto* end = reinterpret_cast<PUCHAR>(ConfigurationDescriptor) + total;
  auto* p = static_cast<PUCHAR>(StartPosition);
  // Each pass finds the next interface-type descriptor and resumes just after it, so later matches
  // are found by passing the previous result plus its length.
  while (p != nullptr && p < end) {
    auto* d = USBD_ParseDescriptors(ConfigurationDescriptor, total, p, USB_INTERFACE_DESCRIPTOR_TYPE);
    if (d == nullptr) return nullptr;
    auto* i = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(d);
    // An interface-type descriptor too short for the full interface layout is passed over, not
    // read past its own length.
    if (d->bLength >= sizeof(USB_INTERFACE_DESCRIPTOR) && Matches(InterfaceNumber, i->bInterfaceNumber) &&
        Matches(AlternateSetting, i->bAlternateSetting) && Matches(InterfaceClass, i->bInterfaceClass) &&
        Matches(InterfaceSubClass, i->bInterfaceSubClass) && Matches(InterfaceProtocol, i->bInterfaceProtocol))
      return i;
    p = reinterpret_cast<PUCHAR>(d) + d->bLength;
  }
  return nullptr;
}

PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                       PUSBD_INTERFACE_LIST_ENTRY InterfaceList) {
  size_t size = sizeof(struct _URB_SELECT_CONFIGURATION) - sizeof(USBD_INTERFACE_INFORMATION);
  // The list ends at the first entry whose InterfaceDescriptor is null. Each interface adds room
  // for its own pipe count.
  for (PUSBD_INTERFACE_LIST_ENTRY e = InterfaceList; e->InterfaceDescriptor != nullptr; ++e)
    size += GET_USBD_INTERFACE_SIZE(e->InterfaceDescriptor->bNumEndpoints);
  // With an empty list the size would fall below the structure, which already holds one interface;
  // it is raised to the full structure.
  if (size < sizeof(struct _URB_SELECT_CONFIGURATION)) size = sizeof(struct _URB_SELECT_CONFIGURATION);
  // The request header stores its length as a USHORT, so larger requests are refused.
  if (size > 0xFFFF) return nullptr;
  auto* urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, size, TagUsbd));
  if (urb == nullptr) return nullptr;
  memset(urb, 0, size);
  UsbBuildSelectConfigurationRequest(urb, USHORT(size), ConfigurationDescriptor);
  auto* info = &urb->UrbSelectConfiguration.Interface;
  for (PUSBD_INTERFACE_LIST_ENTRY e = InterfaceList; e->InterfaceDescriptor != nullptr; ++e) {
    const UCHAR endpoints = e->InterfaceDescriptor->bNumEndpoints;
    info->Length = USHORT(GET_USBD_INTERFACE_SIZE(endpoints));
    info->InterfaceNumber = e->InterfaceDescriptor->bInterfaceNumber;
    info->AlternateSetting = e->InterfaceDescriptor->bAlternateSetting;
    info->NumberOfPipes = endpoints;
    for (ULONG j = 0; j < endpoints; ++j) {
      info->Pipes[j].MaximumTransferSize = USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
      info->Pipes[j].PipeFlags = 0;
    }
    // Each list entry is pointed at its interface block inside the request, so the caller can read
    // pipe handles there once the request completes.
    e->Interface = info;
    // Interface blocks lie back to back; the next begins where this one's Length ends.
    info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(reinterpret_cast<PUCHAR>(info) + info->Length);
  }
  return urb;
}

}  // extern "C"
