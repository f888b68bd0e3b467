// The CSV text of the kinds whose rows the export reads from the work
// folder itself: bit texts (kind 0), word messages (1), formulas (2), user
// files (3), file processes (4) and relays (9). nullopt when a source file
// is missing or shorter than the records it must hold.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "export/texts.h"

namespace csvexport {

using CsvResult = std::optional<std::string>;

CsvResult export_bit_texts(const std::filesystem::path& work, const Texts& texts);
CsvResult export_word_messages(const std::filesystem::path& work, const Texts& texts);
CsvResult export_formulas(const std::filesystem::path& work, const Texts& texts);
CsvResult export_user_files(const std::filesystem::path& work, const Texts& texts);
CsvResult export_file_processes(const std::filesystem::path& work, const Texts& texts);
CsvResult export_relays(const std::filesystem::path& work, const Texts& texts);

// The cell of colour 0-7; an empty cell for another value.
void colour_cell(class CsvText& csv, const Texts& texts, int colour);
// The cell of field type 1-5; an empty cell for another value.
void field_type_cell(class CsvText& csv, const Texts& texts, int type);

}  // namespace csvexport
