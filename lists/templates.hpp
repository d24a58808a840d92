#pragma once
// The list form handed out for filling in and uploading again.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Six rows of name, kind, category and memo: a header, then five samples.
inline constexpr std::array<std::array<std::string_view, 4>, 6> TEMPLATE_ROWS{{
    {"이름", "구분(식사/디저트)", "카테고리", "설명(선택)"},
    {"김밥천국", "식사", "분식", "참치김밥이 맛있음"},
    {"본죽", "식사", "한식", "죽 전문"},
    {"스시로", "식사", "일식", "회전초밥"},
    {"스타벅스", "디저트", "카페", "커피"},
    {"투썸플레이스", "디저트", "베이커리", "케이크"},
}};

// The download's file name without its extension.
inline constexpr std::string_view TEMPLATE_BASE_NAME = "식당목록_양식.";

std::vector<std::vector<std::string>> template_rows();

// The rows as delimited text: fields joined by delim, quoted only when they
// hold the delimiter, a double quote, CR or LF; every record ended by CR LF;
// U+FEFF in front.
std::string delimited_text(const std::vector<std::vector<std::string>>& rows, char delim);

// RFC 5987 value characters: every UTF-8 byte other than letters, digits and
// "-._~" as %XX with upper-case hex digits.
std::string rfc5987_encode(std::string_view utf8);

}  // namespace lw
