#pragma once

// The command line of a window program: --help (or -h) prints the usage and ends the program before a
// window system is needed; an argument that neither the toolkit nor the program takes is a mistake that
// prints the usage and ends it with 2.
//
//   if (const auto done = ui::AnswerHelp(argc, argv, kUsage)) return *done;
//   QApplication application(argc, argv); // takes the toolkit's own options (-platform, -style, ...)
//   if (const auto done = ui::RefuseUnknownArguments(argc, argv, kUsage, {"--upgrade"})) return *done;

#include <initializer_list>
#include <optional>
#include <string_view>

namespace ui {

// 0 (the usage on standard output) when an argument asks for help; nothing otherwise.
std::optional<int> AnswerHelp(int argc, char** argv, std::string_view usage);

// 2 (the argument and the usage on standard error) when an argument is not one of `known`; nothing
// otherwise.
std::optional<int> RefuseUnknownArguments(int argc, char** argv, std::string_view usage,
                                          std::initializer_list<std::string_view> known = {});

} // namespace ui
