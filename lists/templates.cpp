// The template downloads: the sample rows as XLSX, CSV or TSV.
#include "lists/templates.hpp"

#include "http/api_error.hpp"
#include "lists/lists.hpp"
#include "lists/xlsx_write.hpp"

namespace lw {

// Answers a template download from the compiled-in sample rows. template_reply picks the writer by
// extension, then adds a file name header through rfc5987_encode, which lists.cpp also uses for
// its exports.
std::vector<std::vector<std::string>> template_rows() {
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : TEMPLATE_ROWS) rows.emplace_back(r.begin(), r.end());
  return rows;
}

std::string delimited_text(const std::vector<std::vector<std::string>>& rows, char delim) {
  // Without this UTF-8 mark Excel may take the text for a legacy code page and garble the Korean.
  std::string out = "\xEF\xBB\xBF";
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out += delim;
      const std::string& f = row[i];
      // Only the delimiter in use forces quotes: a comma stays bare in TSV.
      if (f.find_first_of(std::string{delim, '"', '\r', '\n'}) == std::string::npos) {
        out += f;
        continue;
      }
      out += '"';
      for (char c : f) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

std::string rfc5987_encode(std::string_view utf8) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give HEX indexes 0 to 15: 0xEC becomes %EC.
  for (unsigned char c : utf8) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

Reply template_reply(std::string_view ext) {
  Reply r;
  if (ext == "xlsx") {
    r.ctype = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.body = make_xlsx(template_rows());
  } else if (ext == "csv" || ext == "tsv") {
    r.ctype = "text/plain; charset=utf-8";
    r.body = delimited_text(template_rows(), ext == "csv" ? ',' : '\t');
  } else {
    throw ApiError{404, "없는 주소입니다"};
  }
  // The base name already ends in a dot, so ext is appended bare.
  std::string file_name = std::string(TEMPLATE_BASE_NAME) + std::string(ext);
  r.extra.emplace_back("Content-Disposition", "attachment; filename*=UTF-8''" + rfc5987_encode(file_name));
  return r;
}

}  // namespace lw
