// The USB bus interface of the user-mode kernel layer, under the names and
// with the layouts of the kernel's USB headers: descriptors of the USB
// standard, USB request blocks, the interface and pipe information of a
// configuration, the internal device control that carries a request block,
// and the bus driver's helper routines.
#pragma once

#include "nt_api.h"

// ---------------------------------------------------------------------------
// Descriptors (byte-packed, as on the wire)

#define USB_DEVICE_DESCRIPTOR_TYPE 0x01
#define USB_CONFIGURATION_DESCRIPTOR_TYPE 0x02
#define USB_STRING_DESCRIPTOR_TYPE 0x03
#define USB_INTERFACE_DESCRIPTOR_TYPE 0x04
#define USB_ENDPOINT_DESCRIPTOR_TYPE 0x05

// Bit 7 of bEndpointAddress is set for IN (device to host) and clear for OUT; the low bits are the
// endpoint number, so 0x81 is endpoint 1 IN.
#define USB_ENDPOINT_DIRECTION_MASK 0x80
// Yields 0 or 1, while the IN form yields 0 or 0x80; both work as truth values.
#define USB_ENDPOINT_DIRECTION_OUT(addr) (!((addr) & USB_ENDPOINT_DIRECTION_MASK))
#define USB_ENDPOINT_DIRECTION_IN(addr) ((addr) & USB_ENDPOINT_DIRECTION_MASK)
// The low two bits of an endpoint's bmAttributes. The four values follow the order of
// USBD_PIPE_TYPE, so the masked value converts directly.
#define USB_ENDPOINT_TYPE_MASK 0x03
#define USB_ENDPOINT_TYPE_CONTROL 0x00
#define USB_ENDPOINT_TYPE_ISOCHRONOUS 0x01
#define USB_ENDPOINT_TYPE_BULK 0x02
#define USB_ENDPOINT_TYPE_INTERRUPT 0x03

#pragma pack(push, 1)
// Only the two leading bytes that every descriptor shares: walking a descriptor block advances by
// bLength and reads bDescriptorType.
typedef struct _USB_COMMON_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
} USB_COMMON_DESCRIPTOR, *PUSB_COMMON_DESCRIPTOR;

typedef struct _USB_DEVICE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Packing keeps each USHORT at its wire offset, such as bcdUSB at byte 2; multi-byte fields are
  // little-endian on the wire.
  USHORT bcdUSB;
  UCHAR bDeviceClass;
  UCHAR bDeviceSubClass;
  UCHAR bDeviceProtocol;
  UCHAR bMaxPacketSize0;
  USHORT idVendor;
  USHORT idProduct;
  USHORT bcdDevice;
  UCHAR iManufacturer;
  UCHAR iProduct;
  UCHAR iSerialNumber;
  UCHAR bNumConfigurations;
} USB_DEVICE_DESCRIPTOR, *PUSB_DEVICE_DESCRIPTOR;

typedef struct _USB_CONFIGURATION_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Length of this descriptor plus every interface, endpoint and other descriptor that follows it,
  // so the whole block is fetched with this size.
  USHORT wTotalLength;
  UCHAR bNumInterfaces;
  // The value a select-configuration request refers to, which is distinct from the configuration's
  // index used by get-descriptor.
  UCHAR bConfigurationValue;
  UCHAR iConfiguration;
  UCHAR bmAttributes;
  UCHAR MaxPower;
} USB_CONFIGURATION_DESCRIPTOR, *PUSB_CONFIGURATION_DESCRIPTOR;

typedef struct _USB_INTERFACE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bInterfaceNumber;
  UCHAR bAlternateSetting;
  // Count of the endpoint descriptors that follow this interface descriptor, before the next
  // interface descriptor.
  UCHAR bNumEndpoints;
  UCHAR bInterfaceClass;
  UCHAR bInterfaceSubClass;
  UCHAR bInterfaceProtocol;
  UCHAR iInterface;
} USB_INTERFACE_DESCRIPTOR, *PUSB_INTERFACE_DESCRIPTOR;

typedef struct _USB_ENDPOINT_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bEndpointAddress;
  UCHAR bmAttributes;
  USHORT wMaxPacketSize;
  UCHAR bInterval;
} USB_ENDPOINT_DESCRIPTOR, *PUSB_ENDPOINT_DESCRIPTOR;
#pragma pack(pop)

// ---------------------------------------------------------------------------
// Request blocks

#define URB_FUNCTION_SELECT_CONFIGURATION 0x0000
#define URB_FUNCTION_SELECT_INTERFACE 0x0001
#define URB_FUNCTION_ABORT_PIPE 0x0002
#define URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER 0x0009
#define URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE 0x000B
#define URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL 0x001E
// Alias: resetting a pipe is the synchronous reset that also clears a stall.
#define URB_FUNCTION_RESET_PIPE URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL

// Bit 0 of TransferFlags selects the direction and must agree with the direction of the pipe's
// endpoint.
#define USBD_TRANSFER_DIRECTION 0x00000001
// Lets a read finish with fewer bytes than it asked for without being an error.
#define USBD_SHORT_TRANSFER_OK 0x00000002
#define USBD_TRANSFER_DIRECTION_OUT 0
#define USBD_TRANSFER_DIRECTION_IN 1

typedef LONG USBD_STATUS;
// A sign test on the 32-bit value: PENDING, whose high bit is clear, counts as success, while
// values with the high bit set, such as 0x80000300 and 0xc0000004, are errors.
#define USBD_SUCCESS(Status) ((USBD_STATUS)(Status) >= 0)
#define USBD_ERROR(Status) ((USBD_STATUS)(Status) < 0)
#define USBD_STATUS_SUCCESS ((USBD_STATUS)0x00000000)
#define USBD_STATUS_PENDING ((USBD_STATUS)0x40000000)
#define USBD_STATUS_STALL_PID ((USBD_STATUS)0xc0000004)
#define USBD_STATUS_DEV_NOT_RESPONDING ((USBD_STATUS)0xc0000005)
#define USBD_STATUS_ENDPOINT_HALTED ((USBD_STATUS)0xc0000030)
#define USBD_STATUS_INVALID_URB_FUNCTION ((USBD_STATUS)0x80000200)
#define USBD_STATUS_INVALID_PARAMETER ((USBD_STATUS)0x80000300)
#define USBD_STATUS_INVALID_PIPE_HANDLE ((USBD_STATUS)0x80000600)
#define USBD_STATUS_ERROR_SHORT_TRANSFER ((USBD_STATUS)0x80000900)
#define USBD_STATUS_INAVLID_CONFIGURATION_DESCRIPTOR ((USBD_STATUS)0xc0000f00)
#define USBD_STATUS_INSUFFICIENT_RESOURCES ((USBD_STATUS)0xc0001000)
#define USBD_STATUS_SET_CONFIG_FAILED ((USBD_STATUS)0xc0002000)
#define USBD_STATUS_INTERFACE_NOT_FOUND ((USBD_STATUS)0xc0004000)
#define USBD_STATUS_DEVICE_GONE ((USBD_STATUS)0xc0007000)
#define USBD_STATUS_CANCELED ((USBD_STATUS)0xc0010000)
#define USBD_STATUS_BAD_NUMBER_OF_ENDPOINTS ((USBD_STATUS)0xc0100008)

// Opaque to the caller; the bus encodes its own data in these pointer values.
typedef PVOID USBD_PIPE_HANDLE;
typedef PVOID USBD_CONFIGURATION_HANDLE;
typedef PVOID USBD_INTERFACE_HANDLE;

#define USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE 0xffffffff

typedef enum _USBD_PIPE_TYPE {
  UsbdPipeTypeControl,
  UsbdPipeTypeIsochronous,
  UsbdPipeTypeBulk,
  UsbdPipeTypeInterrupt
} USBD_PIPE_TYPE;

// One per endpoint of an interface. MaximumTransferSize is set by the caller before selection, and
// the bus fills in the rest.
typedef struct _USBD_PIPE_INFORMATION {
  USHORT MaximumPacketSize;
  UCHAR EndpointAddress;
  UCHAR Interval;
  USBD_PIPE_TYPE PipeType;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG MaximumTransferSize;
  ULONG PipeFlags;
} USBD_PIPE_INFORMATION, *PUSBD_PIPE_INFORMATION;

typedef struct _USBD_INTERFACE_INFORMATION {
  // Size in bytes of this record including all its Pipes; the next record in a request starts
  // Length bytes further on.
  USHORT Length;
  UCHAR InterfaceNumber;
  UCHAR AlternateSetting;
  UCHAR Class;
  UCHAR SubClass;
  UCHAR Protocol;
  UCHAR Reserved;
  USBD_INTERFACE_HANDLE InterfaceHandle;
  ULONG NumberOfPipes;
  // Declared with one element but followed in memory by NumberOfPipes entries;
  // GET_USBD_INTERFACE_SIZE gives the real size.
  USBD_PIPE_INFORMATION Pipes[1];
} USBD_INTERFACE_INFORMATION, *PUSBD_INTERFACE_INFORMATION;

struct _URB_HCD_AREA {
  PVOID Reserved8[8];
};

// Common start of every request; the union in URB overlays it on each kind of request.
struct _URB_HEADER {
  // Size of the whole request in bytes, which bounds how far the bus reads variable parts such as
  // interface records.
  USHORT Length;
  // One of the URB_FUNCTION_ codes; it selects which union member the rest of the request is read
  // as.
  USHORT Function;
  // Written by the bus on completion with a USBD_STATUS; URB_STATUS reads it.
  USBD_STATUS Status;
  PVOID UsbdDeviceHandle;
  ULONG UsbdFlags;
};

struct _URB_SELECT_CONFIGURATION {
  struct _URB_HEADER Hdr;
  PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;
  USBD_CONFIGURATION_HANDLE ConfigurationHandle;
  // The first of the interface records that follow one another in the request, each Length bytes
  // long.
  USBD_INTERFACE_INFORMATION Interface;
};

// Used to abort or reset a single pipe.
struct _URB_PIPE_REQUEST {
  struct _URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG Reserved;
};

// TransferBufferLength is the room offered on entry and the number of bytes returned on
// completion.
struct _URB_CONTROL_DESCRIPTOR_REQUEST {
  struct _URB_HEADER Hdr;
  PVOID Reserved;
  ULONG Reserved0;
  ULONG TransferBufferLength;
  PVOID TransferBuffer;
  PMDL TransferBufferMDL;
  struct _URB* UrbLink;
  struct _URB_HCD_AREA hca;
  USHORT Reserved1;
  UCHAR Index;
  UCHAR DescriptorType;
  USHORT LanguageId;
  USHORT Reserved2;
};

struct _URB_BULK_OR_INTERRUPT_TRANSFER {
  struct _URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  // Holds the direction bit and the short transfer flag. TransferBufferLength is the amount asked
  // for on entry and the amount moved on completion.
  ULONG TransferFlags;
  ULONG TransferBufferLength;
  PVOID TransferBuffer;
  PMDL TransferBufferMDL;
  struct _URB* UrbLink;
  struct _URB_HCD_AREA hca;
};

// One request of any kind; the header's Function tells which member is valid.
typedef struct _URB {
  union {
    struct _URB_HEADER UrbHeader;
    struct _URB_SELECT_CONFIGURATION UrbSelectConfiguration;
    struct _URB_PIPE_REQUEST UrbPipeRequest;
    struct _URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
    struct _URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
  };
} URB, *PURB;

// The request travels in Argument1 of the current stack location of an internal device control
// IRP.
#define URB_FROM_IRP(Irp) ((IoGetCurrentIrpStackLocation(Irp))->Parameters.Others.Argument1)
#define URB_STATUS(urb) ((urb)->UrbHeader.Status)

// The struct already holds one pipe, so one is subtracted: GET_USBD_INTERFACE_SIZE(2) is the
// struct plus one more pipe, and GET_USBD_INTERFACE_SIZE(0) is one pipe smaller than the struct.
#define GET_USBD_INTERFACE_SIZE(numEndpoints) \
  (sizeof(USBD_INTERFACE_INFORMATION) + (sizeof(USBD_PIPE_INFORMATION) * (numEndpoints)) - sizeof(USBD_PIPE_INFORMATION))
// The request already holds one interface with one pipe. Example: 2 interfaces with 3 pipes add
// one interface record and one pipe record to the struct's size.
#define GET_SELECT_CONFIGURATION_REQUEST_SIZE(totalInterfaces, totalPipes)                                   \
  (sizeof(struct _URB_SELECT_CONFIGURATION) + (((totalInterfaces) - 1) * sizeof(USBD_INTERFACE_INFORMATION)) + \
   (((totalPipes) - (totalInterfaces)) * sizeof(USBD_PIPE_INFORMATION)))

// Sets only the listed fields; Status and UsbdFlags in the header are left as they were.
#define UsbBuildInterruptOrBulkTransferRequest(urb, length, pipeHandle, transferBuffer, transferBufferMDL, \
                                               transferBufferLength, transferFlags, link)                   \
  {                                                                                                          \
    (urb)->UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;                                     \
    (urb)->UrbHeader.Length = (length);                                                                      \
    (urb)->UrbBulkOrInterruptTransfer.PipeHandle = (pipeHandle);                                             \
    (urb)->UrbBulkOrInterruptTransfer.TransferBufferLength = (transferBufferLength);                         \
    (urb)->UrbBulkOrInterruptTransfer.TransferBufferMDL = (transferBufferMDL);                               \
    (urb)->UrbBulkOrInterruptTransfer.TransferBuffer = (transferBuffer);                                     \
    (urb)->UrbBulkOrInterruptTransfer.TransferFlags = (transferFlags);                                       \
    (urb)->UrbBulkOrInterruptTransfer.UrbLink = (link);                                                      \
  }

// Same pattern for a descriptor fetch; the reserved fields are not written.
#define UsbBuildGetDescriptorRequest(urb, length, descriptorType, descriptorIndex, languageId, transferBuffer, \
                                     transferBufferMDL, transferBufferLength, link)                             \
  {                                                                                                              \
    (urb)->UrbHeader.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;                                         \
    (urb)->UrbHeader.Length = (length);                                                                          \
    (urb)->UrbControlDescriptorRequest.TransferBufferLength = (transferBufferLength);                            \
    (urb)->UrbControlDescriptorRequest.TransferBufferMDL = (transferBufferMDL);                                  \
    (urb)->UrbControlDescriptorRequest.TransferBuffer = (transferBuffer);                                        \
    (urb)->UrbControlDescriptorRequest.DescriptorType = (descriptorType);                                        \
    (urb)->UrbControlDescriptorRequest.Index = (descriptorIndex);                                                \
    (urb)->UrbControlDescriptorRequest.LanguageId = (languageId);                                                \
    (urb)->UrbControlDescriptorRequest.UrbLink = (link);                                                         \
  }

// Sets no interface records; the caller fills those after the struct, within length.
#define UsbBuildSelectConfigurationRequest(urb, length, configurationDescriptor) \
  {                                                                               \
    (urb)->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;                \
    (urb)->UrbHeader.Length = (length);                                           \
    (urb)->UrbSelectConfiguration.ConfigurationDescriptor = (configurationDescriptor); \
  }

// ---------------------------------------------------------------------------
// The internal device control of the USB stack

#define FILE_DEVICE_USB FILE_DEVICE_UNKNOWN
#define USB_SUBMIT_URB 0
#define USB_RESET_PORT 1
// Both internal control codes use METHOD_NEITHER, so the URB pointer is passed as is rather than
// through a system buffer.
#define IOCTL_INTERNAL_USB_SUBMIT_URB CTL_CODE(FILE_DEVICE_USB, USB_SUBMIT_URB, METHOD_NEITHER, FILE_ANY_ACCESS)
#define IOCTL_INTERNAL_USB_RESET_PORT CTL_CODE(FILE_DEVICE_USB, USB_RESET_PORT, METHOD_NEITHER, FILE_ANY_ACCESS)

// ---------------------------------------------------------------------------
// The bus driver's helpers

typedef struct _USBD_INTERFACE_LIST_ENTRY {
  // On input, the interface descriptor to select. On output, USBD_CreateConfigurationRequestEx
  // sets Interface to the matching record inside the request it builds.
  PUSB_INTERFACE_DESCRIPTOR InterfaceDescriptor;
  PUSBD_INTERFACE_INFORMATION Interface;
} USBD_INTERFACE_LIST_ENTRY, *PUSBD_INTERFACE_LIST_ENTRY;

extern "C" {

// The first descriptor of the type (-1: any) at or after StartPosition
// within the TotalLength bytes of DescriptorBuffer; null when there is none.
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength, PVOID StartPosition,
                                             LONG DescriptorType);
// The first interface descriptor at or after StartPosition matching every
// value that is not -1; null when there is none.
PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                                              PVOID StartPosition, LONG InterfaceNumber,
                                                              LONG AlternateSetting, LONG InterfaceClass,
                                                              LONG InterfaceSubClass, LONG InterfaceProtocol);
// A select-configuration request for the interfaces of the list, from pool
// (freed with ExFreePool); each entry's Interface then points at its
// information inside the request. Null when out of pool.
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                       PUSBD_INTERFACE_LIST_ENTRY InterfaceList);

}  // extern "C"
