#pragma once

// The driver-setup library's two entry points, as the installer binds them. Our stand-in installs
// nothing: it checks its arguments, records each call in "Halvora.ini" in the program folder and answers
// with the results that file sets (section "Results": Install=1, Uninstall=1, UninstallFlag=0 when absent).

#ifdef __cplusplus
extern "C" {
#endif

// True when the driver package `path` (an existing regular file) was installed for `hardwareId`.
__attribute__((visibility("default"))) bool InstallDeviceDriver(const char* path, const char* hardwareId);

// False when not every device of `hardwareId` could be removed; `result` receives the library's result
// byte either way.
__attribute__((visibility("default"))) bool UninstallDeviceDriver(const char* hardwareId,
                                                                  unsigned char* result);

#ifdef __cplusplus
}
#endif
