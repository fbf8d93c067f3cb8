#include "techniques/para_check.h"

#include "workspace/golb_var.h"
#include "workspace/real_text.h"

#include <algorithm>

namespace para_check {

std::optional<std::string> Range_Message(const Range_Kind& kind, long value) {
    if (value < kind.Low) return kind.Low_Message.empty() ? kind.Message : kind.Low_Message;
    if (value > kind.High) return kind.Message;
    return std::nullopt;
}

bool Text_to_Int(const std::string& text, long& value) {
    return golb::parse_int(text, value);
}

std::string Conversion_Message(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::optional<std::string> Check_Int(const std::string& text, const Range_Kind& kind, long& value) {
    if (!Text_to_Int(text, value)) return Conversion_Message(text);
    return Range_Message(kind, value);
}

std::string File_Length_Message() {
    return "Error: File length can not exceed " + std::to_string(golb::Max_Points) + " points";
}

std::string Sign_Panel_Text(int16_t sign) {
    return sign == -1 ? "IUPAC" : "POLAROGRAPHIC";
}

int32_t Find_Zero_Index(const std::vector<int32_t>& x, int32_t n, int32_t none) {
    const int32_t last = std::min<int64_t>(n, static_cast<int64_t>(x.size()));
    for (int32_t i = 0; i < last; ++i) {
        if (x[static_cast<size_t>(i)] == 0) return i;
    }
    return none;
}

} // namespace para_check
