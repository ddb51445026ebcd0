// The kernel interface of the driver: the installed kernel-mode headers in
// the real build, the user-mode kernel layer in the test build.
#pragma once

#if defined(QV_USER_MODE_KERNEL)

#include "nt_api.h"

#define QV_INIT_CODE
#define QV_PAGED_CODE

#else

// The installed wdm.h and intrin.h both define these two; keep intrin.h's.
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset
extern "C" {
#include <ntddk.h>
}
#include <stdarg.h>

// Kernel exports that the driver uses and ntddk.h does not declare.
extern "C" {
int __cdecl _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments);
NTKERNELAPI NTSTATUS NTAPI ObQueryNameString(PVOID Object, POBJECT_NAME_INFORMATION ObjectNameInfo, ULONG Length,
                                             PULONG ReturnLength);
}

// Wide text literal: 16-bit characters in both builds.
#define WSTR(s) L##s

// Code that runs only while the driver loads goes to INIT; code that runs
// only below DISPATCH_LEVEL (and checks so with PAGED_CODE) to the pageable
// PAGE section. Everything that can run at DISPATCH_LEVEL stays resident.
#define QV_INIT_CODE __attribute__((section("INIT")))
#define QV_PAGED_CODE __attribute__((section("PAGE")))

#endif
