#pragma once
// Which uploaded files are no list at all: documents, pictures and archives
// whose bytes would otherwise be read as text and imported as noise.
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// What to tell the user (in Korean, with how to save the list instead) when
// the bytes are a binary file that cannot hold a list, or nullopt when they
// may be read. as_xlsx says whether the file name asks for the XLSX reader:
// then anything that is not a ZIP archive is refused; under any other name a
// ZIP archive (a workbook included) is refused too, since the name decides
// the reader and the text reader would make noise of it.
std::optional<std::string> refused_file(std::string_view bytes, bool as_xlsx);

}  // namespace lw
