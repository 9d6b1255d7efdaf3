// The component's numbered messages. Its message table is empty in this
// build, so most identifiers resolve to a fallback text carrying the number.
#pragma once

#include <string>

namespace morv {

inline constexpr char kMissingMessageText[] =
    "Message table missing from the executable\nMessage number: ";

// Text of message id: its table text (none here), a built-in text, or the
// fallback followed by the number.
std::string MessageText(int id);

// The table's own text for id; empty, since the table is.
inline std::string TableText(int) { return ""; }

// Volume prompts 11033 (last disk), 11034 (volume "%.1d of %.1d") and 11035
// ("\r\nin drive: %s") fall back to their English defaults.
std::string PromptText(int id);

// Replaces the placeholders "%s" and "%.1d" of a table text in order.
std::string FormatMessageText(const std::string& text, std::initializer_list<std::string> args);

}  // namespace morv
