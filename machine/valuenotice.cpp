/*
 * Compares what was typed with what was stored, and words the differences for the operator and the
 * log. TypedAsStored makes the comparison for one number; the other functions take a finished
 * list, name each field through FieldName and build one message from it.
 */
#include "machine/valuenotice.h"

#include "params/logwriter.h"
#include "params/settingslog.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <charconv>

namespace machine {

namespace {

// A label ends in the template's colon or none; the line puts its own after it.
std::string FieldName(const StoredOtherwise& value) {
    if (!value.field.empty())
        return value.field;
    std::string label = res::LoadString(res::DialogTextId(value.dialog, value.control));
    // The size test comes first because the subtraction below it would wrap around for a label
    // shorter than the colon.
    for (const std::string_view colon : {":", "："})
        if (label.size() >= colon.size() &&
            label.compare(label.size() - colon.size(), colon.size(), colon) == 0)
            label.resize(label.size() - colon.size());
    // A control without label text is named by its number, so its line in the message still points
    // at a field.
    return label.empty() ? std::to_string(value.control) : label;
}

} // namespace

bool TypedAsStored(std::string_view typed, int stored) {
    const auto first = typed.find_first_not_of(" \t");
    // Blank input never matches, not even a stored 0.
    if (first == std::string_view::npos)
        return false;
    typed = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    // std::from_chars takes a minus sign but no plus, so the plus is dropped first.
    if (typed.front() == '+')
        typed.remove_prefix(1);
    int number = 0;
    const auto [stop, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
    // The whole text must be used up: " +12 " matches 12, while "12.0" stops at the point and does
    // not.
    return error == std::errc() && stop == typed.data() + typed.size() && number == stored;
}

std::string StoredOtherwiseText(const std::vector<StoredOtherwise>& values) {
    std::string text = res::LoadString(res::kValuesStoredOtherwise);
    for (const StoredOtherwise& value : values)
        text += "\n" + res::FormatString(res::kValueStoredOtherwise, FieldName(value).c_str(),
                                         params::LoggedText(value.stored).c_str(),
                                         params::LoggedText(value.typed).c_str());
    return text;
}

void TellStoredOtherwise(const std::vector<StoredOtherwise>& values) {
    if (values.empty())
        return;
    // The log lines are written before the message box is opened.
    for (const StoredOtherwise& value : values)
        params::WriteLog(params::kCommandLog, "Dialog " + std::to_string(value.dialog) + " field " +
                                                  std::to_string(value.control) + ": typed \"" +
                                                  params::LoggedText(value.typed) + "\", stored " +
                                                  params::LoggedText(value.stored));
    platform::ShowMessageBox("", StoredOtherwiseText(values));
}

} // namespace machine
