// Internals of the link's C interface that the library's tests and benchmarks reach.
#ifndef TUNVEX_API_H
#define TUNVEX_API_H

#include <cstdint>
#include <string>

namespace tunvex {

// The USB product id and device number that LX_openDev looks for, given its device type
// and number.
struct DeviceWanted {
    int product_id = 0;
    int device_number = 0;
};
DeviceWanted map_device_type(int32_t device_type, int32_t device_number);

// The index into LX_Error's text table for an error code.
int error_text_index(int code);

// Puts the library back as it is just after loading: every device closed, no window
// registered, counters at their first values.
void reset_library();

} // namespace tunvex

#endif
