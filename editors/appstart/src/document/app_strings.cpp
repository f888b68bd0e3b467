/*
 * Maps string numbers to appstarter's English texts by a linear search of a fixed table of 31
 * pairs. The numbers match the header's string constants and its ErrorCode values, so an error
 * code can be passed straight to app_string to get its message.
 */
#include "document/app_strings.h"

#include <array>
#include <utility>

namespace appstart {

namespace {
// Entry 1050 is a printf pattern that takes two strings, and entry 1051 takes one integer; callers
// format them with those arguments.
constexpr std::array<std::pair<int, const char*>, 31> kStrings{{
    {1001, "No."},
    {1002, "Trigger"},
    {1003, "VOLKA"},
    {1004, "Relay"},
    {1005, "Event"},
    {1006, "Application File Name"},
    {1007, "Argument"},
    {1008, "Comment"},
    {1009, "Details(&D)"},
    {1010, "Execute"},
    {1011, "Yes"},
    {1012, "No"},
    {1050, "Version information is erroneous.\nProgram Version%s\nFile Version%s"},
    {1051, "PAGE : %d"},
    {1052, "File is already open.\nClose the current window and repeat the operation."},
    {1100, "Failed to create file."},
    {1101, "Failed to open file."},
    {1102, "Failed to read file."},
    {1103, "Failed to write file."},
    {1104, "Failed to write new file."},
    {1105, "Failed to seek read file."},
    {1106, "Failed to display."},
    // A CSV file that cannot be made is not a read failure: say what failed.
    {1107, "Failed to create CSV file."},
    {1108, "Failed to write CSV file."},
    {1109, "The settings file was not loaded; nothing is saved."},
    {1110, "There is no previous page"},
    {1111, "There is no next page"},
    {1112, "Data is out of range."},
    {1113, "Cancel changes?"},
    {1114, "Data has been changed.\nDo you want to save the changes?"},
    {57344, "Application Startup"},
}};
}  // namespace

const char* app_string(int id) {
  for (const auto& [number, text] : kStrings) {
    if (number == id) return text;
  }
  // An unknown number yields an empty text, not null, so callers may take its length or print it
  // as it is.
  return "";
}

}  // namespace appstart
