/*
 * Tunvex: the link library between a program and the Quorvel instrument on USB HID.
 *
 * Threads
 *   Every function of this header must be called from one and the same thread (the
 *   program's user-interface thread); the library's global state (registration, device
 *   map, pull cursor, packet counters, verdicts, library log) has no lock. Inside the
 *   library each open device has a reader thread, which reads the device's input reports
 *   and assembles them into messages, and a writer thread, which hands over the rest of a
 *   message whose report the kernel holds; neither calls back into the program.
 *
 * What blocks, and for how long
 *   LX_openDev    up to about 2 s when no instrument is found (open retried every
 *                 500 ms); an instrument found is given 1 s to answer the handshake (on
 *                 the monotonic clock; messages other than the answer neither shorten nor
 *                 lengthen it), so with one that stays silent, or takes no reports at all,
 *                 the call takes up to about 3 s.
 *   LX_post       until every report of the message is written, or a report of it is not
 *                 taken within 250 ms: the kernel keeps that report (it cannot take it
 *                 back) until the instrument takes it or the USB time-out (about 5 s)
 *                 passes, and the library hands over the rest of the message behind it
 *                 on its own (see What became of a post). A post to a device whose earlier
 *                 report the kernel still holds waits for it at most 250 ms.
 *   LX_outQuery   at most 1 ms, for a message the kernel still holds.
 *   LX_pull       only for the hand-over of a message its LX_inQuery count announced
 *                 (microseconds).
 *   LX_closeDev, LX_deregister  until the device's reader and writer threads have ended
 *                 (they wait with short time-outs, so this is prompt). A report the kernel
 *                 still holds is not waited for (nor is the rest of its message handed over):
 *                 the library closes the device node once the kernel is done with it (at
 *                 most the USB time-out, about 5 s), and until then the instrument is busy
 *                 and cannot be opened again (LX_openDev gives -25; LX_outQuery of the last
 *                 post's id reads 0 meanwhile).
 *                 A message left open at the instrument (whole but for its closing empty
 *                 report, or cut) is ended before the close returns: the empty report is
 *                 written once; when the system refuses it, or still holds an earlier
 *                 report, the end is given up with a line in the device log ("close: the
 *                 owed end of a message could not be sent: given up"). Only a later
 *                 LX_openDev of the same unit in the same program then ends it first; no
 *                 end is owed across programs.
 *   Every other function returns at once.
 *
 * What became of a post
 *   The library keeps one verdict for every packet id it handed out, 1..255 alike (ids that
 *   want a reply and ids that do not), which LX_outQuery reads:
 *      1  sent: the instrument took every report of the message;
 *      0  not yet sent: the kernel holds a report of it past the 250 ms of LX_post, or its
 *         closing empty report is still to be sent again (below); the library's writer
 *         thread waits for that report and hands over the rest of the message behind it, so
 *         the verdict turns 1, or negative when nothing of it can arrive whole any more;
 *    -17  failed: nothing of the message will reach the instrument whole.
 *   A post that returns -29 or -17 gets no id: nothing of its message was handed over
 *   (-29, an earlier report is still held), or a report of it was refused (-17), and
 *   nothing of it will reach the instrument whole either. So a message posted again after
 *   a negative verdict or a failed post can never arrive twice. A message refused part-way
 *   leaves its first reports with the instrument: the library ends it there with an empty
 *   report before the next message to the device, also when the device is closed and
 *   opened again in between, so the instrument sees it cut short, never joined to what
 *   follows; when nothing was cut, no such report is sent. An id never handed out reads 0
 *   in 1..64 and 1 in 65..255.
 *
 * The closing empty report
 *   A message of a multiple of 63 bytes (63, 126, ...) goes out as full reports and a
 *   closing empty report. Once the instrument took every full report it has the whole
 *   message and needs only that end, so the message's verdict is the closing report's
 *   fate: 0 while it is held or still to be sent, 1 once taken. A closing report that is
 *   refused (even as LX_post writes it: the post still returns an id) or dropped is never
 *   a cut: the library sends it again, as the end of that message, on its own and before
 *   the next message to the device, until it is taken. A message posted again after such a
 *   0 would arrive twice: wait for the verdict instead. When the device is closed first,
 *   the end goes out at the next open of the same unit (the verdict stays 0 until then); a
 *   unit unplugged meanwhile, or another unit in its place, never gets it, and the verdict
 *   becomes -17. The same holds for the note of a message cut part-way: it belongs to the
 *   unit, and an unplug or another unit drops it.
 *
 * Buffers
 *   Every buffer passed in stays the caller's: the library reads or fills it during the
 *   call and keeps no pointer to it afterwards. The library owns its device records,
 *   reader threads and message buffers and frees them in LX_closeDev and LX_deregister.
 *
 * Results
 *   Negative results are error codes; LX_Error turns any code into text:
 *     -17 a report could not be written           "hardware is not available"
 *     -18 message length invalid                  "byte length is invalid"
 *     -20 no window handle                        "hWnd is invalid"
 *     -21 a window is already registered          "duplicate client hWnd"
 *     -23 out of memory, or a thread could not    "can't allocate memory"
 *         be started: any function but LX_Error
 *         may return it (LX_Error returns 0)
 *     -24 client id is not 1                      "unregistered clientID"
 *     -25 the instrument is there but busy        "device already open"
 *     -26 port is negative or above 4             "port is invalid"
 *     -27 no such device                          "device is invalid"
 *     -29 a report was not accepted within 250 ms "output queue overflow"
 *     -30 packet id outside 1..255                "packetID is invalid"
 *     -48 no free device id                       "more than 64 devices"
 *
 * Logs
 *   Trace logs are written only when the folder ORV/log exists under the per-user data
 *   folder ($XDG_DATA_HOME, else ~/.local/share); the library never creates it. The
 *   library log is "travic.txt", each device has its own "%04x-%02x.txt" (product id,
 *   device number). The device log says "no instrument found" when no USB HID device with
 *   the instrument's ids (3a5c:001a) is plugged in at all, and why an instrument found could
 *   not be opened: the system's text, "device busy" when another program has it open (the
 *   library holds an exclusive lock on the device node while a device is open) or the
 *   kernel still holds a report written to it, and a line on the missing udev rule when the
 *   user may not open it.
 *
 * Exceptions
 *   None leaves the library: what the C++ inside throws ends the call with -23.
 */
#ifndef TUNVEX_H
#define TUNVEX_H

#include <stdint.h>

#if defined(__GNUC__)
#define TUNVEX_API __attribute__((visibility("default")))
#else
#define TUNVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the program's client window and opens the library log.
 * window: an opaque, non-null handle of the program's top-level window; the library never
 *   looks inside it (there is no portable way to ask whether a handle is a top-level
 *   window, so that is the caller's promise). reserved: not used.
 * Returns the client id 1; -20 when window is null; -21 when a window is already
 * registered (the first registration and its log stay as they are). */
TUNVEX_API int16_t LX_register(void* window, int32_t reserved);

/* Returns the interface version, 103 (1.03). client and reserved are not used. */
TUNVEX_API int16_t LX_Version(int16_t client, int32_t reserved);

/* Finds the instrument among the USB HID devices, opens it and proves it by a handshake.
 * client: 1. port: 0..4 (checked, otherwise not used). device_type, device_number: the
 *   device wanted (type 0 with number 26 is the instrument). reserved: not used.
 * Returns the device id (32 bits; positive) or -24 (client), -26 (port), -25 (the instrument
 * is there but busy throughout the about 2 s of retries: another program, or another open of
 * this one, has it open, or the kernel still holds a report written to it by any program),
 * -27 (no device answered within about 2 s), -48 (no free device id; the device just opened
 * is closed), -23 (out of memory or no thread for the device's reader). */
TUNVEX_API int32_t LX_openDev(int16_t client, int16_t port, int32_t device_type,
                              int32_t device_number, int32_t reserved);

/* Does nothing; returns 0. */
TUNVEX_API int16_t LX_priority(int16_t client, int32_t priority);

/* Sends one message: the low byte of command, then length data bytes read from data.
 * data: the caller's buffer of at least length bytes (may be null when length is 0); it is
 *   only read, and only during the call.
 * need_reply: non-zero to take a packet id from 1..64 (for replies), zero for
 *   one from 65..255. no_yield: not used.
 * Returns the packet id once the message is with the kernel: every report taken (its
 * verdict 1), or one held past 250 ms with the rest to follow it, or every report but a
 * refused closing empty one taken, which the library sends again (its verdict 0; see What
 * became of a post and The closing empty report). Otherwise -27 unknown device id (checked
 * first), -18 length negative or above 1024 (or data null with a positive length), -29 nothing
 * of the message was handed over because the kernel still holds an earlier report (or the
 * empty report that ends an earlier message) after 250 ms, -17 a report was refused (the
 * empty report that ends an earlier message included; at once once the device's reads
 * failed: it is gone), -23 out of memory. After -29 or -17 nothing of the message will reach
 * the instrument whole: posting it again cannot deliver it twice. */
TUNVEX_API int16_t LX_post(int32_t device_id, int16_t command, int16_t length, const uint8_t* data,
                           int32_t need_reply, int32_t no_yield);

/* The verdict on the message posted under a packet id (1..255): 1 sent, 0 not yet sent (the
 * kernel holds a report of it, or its closing empty report is still to be sent again; waits
 * at most 1 ms for a change), -17 failed (nothing of it
 * will reach the instrument whole); an id never handed out reads 0 in 1..64 and 1 in
 * 65..255; any other id -30. The verdict stays readable after the device is closed: a report
 * the kernel still held then decides it when the kernel is done with it. */
TUNVEX_API int16_t LX_outQuery(int32_t packet_id);

/* Returns the number of complete incoming messages waiting over all open devices, or -24
 * when client is not 1. */
TUNVEX_API int16_t LX_inQuery(int16_t client);

/* Takes the next incoming message. Devices are served in turn from the pull cursor on; a
 * device keeps being served first while it has messages.
 * device_id, command: out, the message's device and command byte (0..255).
 * length: in, the size of the caller's data buffer; out, the message's data length, which
 *   may exceed the size given (then only that many bytes were copied).
 * data: the caller's buffer of *length bytes; filled during the call only.
 * Returns the number of messages that waited before this pull (1 means the pull took the
 * last one); 0 when none waited, and then no out-argument is touched; -24 when client is
 * not 1. A null pointer is skipped (a null data buffer takes nothing). */
TUNVEX_API int16_t LX_pull(int16_t client, int32_t* device_id, int16_t* command, int16_t* length,
                           uint8_t* data);

/* Writes the text of an error code into the caller's buffer of buffer_length bytes, cut to
 * buffer_length - 1 characters and ended by a zero byte. Returns the length of the text
 * written. With buffer_length of 0 or less, or a null buffer, writes nothing and
 * returns 0. */
TUNVEX_API int32_t LX_Error(int16_t code, int16_t buffer_length, char* buffer);

/* Closes a device: stops its reader thread, closes the device and its log. An unknown id
 * changes nothing. Returns 0. */
TUNVEX_API int16_t LX_closeDev(int32_t device_id);

/* Closes every open device, forgets the registered window and closes the library log.
 * client and reserved are not used. Returns 0. */
TUNVEX_API int16_t LX_deregister(int16_t client, int32_t reserved);

#ifdef __cplusplus
}
#endif

#endif
