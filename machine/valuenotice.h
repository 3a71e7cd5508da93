#pragma once

// Values the operator typed that the system stores otherwise than typed (held to their range, or a text
// that holds no number read as one): the operator is told in one message which field now holds which
// value, and the command log gets a line for each, so no typed value is replaced without a word.

#include <string>
#include <string_view>
#include <vector>

namespace machine {

struct StoredOtherwise {
    int dialog = 0;  // the dialog template whose label names the field
    int control = 0; // the field's control id
    std::string typed;
    std::string stored;
    std::string field = {}; // the field's name where it has no label of its own
};

// True when `typed`, blanks at either end aside, is the decimal number `stored` (a "+" allowed).
bool TypedAsStored(std::string_view typed, int stored);

// The message: a line that says what follows, then "<label>: <stored> instead of <typed>" for each value.
std::string StoredOtherwiseText(const std::vector<StoredOtherwise>& values);

// Shows the message and logs the values; nothing for an empty list.
void TellStoredOtherwise(const std::vector<StoredOtherwise>& values);

} // namespace machine
