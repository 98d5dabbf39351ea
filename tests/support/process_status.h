#pragma once
// This process's own figures from /proc/self/status.

#include <string>

namespace test_support {

// A field in kibibytes: "VmRSS" resident now, "VmHWM" the resident peak, "VmSize" the
// address space in use. -1 when the field is not there.
long status_kib(const std::string& field);

// Starts the resident peak ("VmHWM") afresh from what is resident now.
void reset_resident_peak();

}  // namespace test_support
