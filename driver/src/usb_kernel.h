// The USB bus interface of the driver: the installed USB headers in the real
// build, the user-mode kernel layer's USB bus in the test build.
#pragma once

#include "kernel.h"

#if defined(QV_USER_MODE_KERNEL)
#include "usb_api.h"
#else
extern "C" {
#include <usbdi.h>
#include <usbdlib.h>
}
#endif
