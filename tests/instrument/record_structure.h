// A structural check of instrument command records by their class and length rules, written
// independently of the builders (it uses no encoder of the program): what a receiving device
// can verify of any record without knowing which command it is.
//
//   code 1, 3        no bytes
//   code 11          "BP_C2" (69, 3, …; 42 bytes) or "BP_C1" (48, 1, …; 26 bytes)
//   code 48, by byte 0:
//     49, 69         time line: 49, 69, c, then c entries (slot pair, time pair); 3 + 7c bytes
//                    (two spare bytes after the entries allowed)
//     49             immediate operation list: at least one operation byte
//     51             waveform: slot pair, repeat, 0, end word, n, then n 13-byte segments;
//                    10 + 13n bytes, or 14 + 13n for the sweeps posted with 4 spare bytes
//     52             IR-compensation test request: 24 bytes
//     55             acquisition: slot pair 11, 12, count, decade 0..4, width 16 or 24, p
//                    phases, 0, then p 13-byte phases; 9 + 13p bytes
//     57             stored list: slot pair, the word L, then L bytes; 5 + L bytes
// Slot pairs are n, n + 1 with n odd; time pairs carry a mantissa of 0 or more (a negative time
// is never sent) and an exponent within −9 … 8; segment and phase flags are 0 or 1; the two
// time pairs of a phase are equal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace record_structure {

inline int word_at(const std::vector<uint8_t>& b, size_t i) {
    return b[i] | (b[i + 1] << 8);
}

inline int64_t mantissa_at(const std::vector<uint8_t>& b, size_t i) {
    const uint32_t u = static_cast<uint32_t>(b[i]) | (static_cast<uint32_t>(b[i + 1]) << 8) |
                       (static_cast<uint32_t>(b[i + 2]) << 16) |
                       (static_cast<uint32_t>(b[i + 3]) << 24);
    return static_cast<int32_t>(u);
}

inline std::string check_slot_pair(const std::vector<uint8_t>& b, size_t i) {
    const int n = b[i];
    if (n < 1 || n % 2 == 0 || b[i + 1] != n + 1)
        return "bad slot pair " + std::to_string(b[i]) + ", " + std::to_string(b[i + 1]);
    return {};
}

inline std::string check_time_pair(const std::vector<uint8_t>& b, size_t i) {
    const int e = static_cast<int8_t>(b[i + 4]);
    if (mantissa_at(b, i) < 0) return "negative time at byte " + std::to_string(i);
    if (e < -9 || e > 8)
        return "time exponent " + std::to_string(e) + " at byte " + std::to_string(i);
    return {};
}

// Empty when the record parses; otherwise what is wrong.
inline std::string Check(int32_t code, const std::vector<uint8_t>& b) {
    const size_t len = b.size();
    if (code == 1 || code == 3)
        return len == 0 ? std::string() : "code " + std::to_string(code) + " carries bytes";
    if (code == 11) {
        if (len == 42 && b[0] == 69 && b[1] == 3) return {};
        if (len == 26 && b[0] == 48 && b[1] == 1) return {};
        return "code 11 record of " + std::to_string(len) + " bytes";
    }
    if (code != 48) return "unknown link code " + std::to_string(code);
    if (len < 2) return "record of " + std::to_string(len) + " bytes";

    std::string e;
    switch (b[0]) {
    case 49: {
        if (b[1] != 69) return {};
        if (len < 3) return "time line without a count";
        const size_t c = b[2];
        if (len != 3 + 7 * c && len != 3 + 7 * c + 2)
            return "time line of " + std::to_string(c) + " entries in " + std::to_string(len) +
                   " bytes";
        for (size_t k = 0; k < c; ++k) {
            if (!(e = check_slot_pair(b, 3 + 7 * k)).empty()) return e;
            if (!(e = check_time_pair(b, 5 + 7 * k)).empty()) return e;
        }
        return {};
    }
    case 51: {
        if (len < 10) return "waveform head cut short";
        if (!(e = check_slot_pair(b, 1)).empty()) return e;
        if (b[5] != 0) return "waveform byte 5 is not 0";
        const size_t n = static_cast<size_t>(word_at(b, 8));
        if (len != 10 + 13 * n && len != 14 + 13 * n)
            return "waveform of " + std::to_string(n) + " segments in " + std::to_string(len) +
                   " bytes";
        for (size_t k = 0; k < n; ++k) {
            const size_t s = 10 + 13 * k;
            if (!(e = check_time_pair(b, s + 2)).empty()) return e;
            if (!(e = check_time_pair(b, s + 7)).empty()) return e;
            if (b[s + 12] > 1) return "segment flag " + std::to_string(b[s + 12]);
        }
        return {};
    }
    case 52:
        return len == 24 ? std::string() : "IR test request of " + std::to_string(len) + " bytes";
    case 55: {
        if (len < 9) return "acquisition head cut short";
        if (b[1] != 11 || b[2] != 12) return "acquisition not at slots 11, 12";
        if (b[5] > 4) return "decade byte " + std::to_string(b[5]);
        if (b[6] != 16 && b[6] != 24) return "sample width " + std::to_string(b[6]);
        if (b[8] != 0) return "acquisition byte 8 is not 0";
        const size_t p = b[7];
        if (p < 1 || len != 9 + 13 * p)
            return "acquisition of " + std::to_string(p) + " phases in " + std::to_string(len) +
                   " bytes";
        for (size_t k = 0; k < p; ++k) {
            const size_t s = 9 + 13 * k;
            if (!(e = check_time_pair(b, s + 2)).empty()) return e;
            for (size_t i = 0; i < 5; ++i)
                if (b[s + 2 + i] != b[s + 7 + i])
                    return "phase " + std::to_string(k) + " pairs differ";
            if (b[s + 12] > 1) return "phase flag " + std::to_string(b[s + 12]);
        }
        return {};
    }
    case 57: {
        if (len < 5) return "stored list head cut short";
        if (!(e = check_slot_pair(b, 1)).empty()) return e;
        const size_t l = static_cast<size_t>(word_at(b, 3));
        if (len != 5 + l)
            return "stored list of L = " + std::to_string(l) + " in " + std::to_string(len) +
                   " bytes";
        return {};
    }
    default:
        return "unknown record class " + std::to_string(b[0]);
    }
}

} // namespace record_structure
