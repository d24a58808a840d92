#pragma once
// What a group's history and list downloads hold, as rows of text for the
// workbook and CSV writers.
#include <string>
#include <string_view>
#include <vector>

#include "base/weekdays.hpp"

namespace lw {

using Rows = std::vector<std::vector<std::string>>;

struct VisitLine {
  std::string day, kind, name;
  std::string category;  // of the list entry of that name and kind, "" when none is left
  bool drawn = false;    // confirmed from a draw (older files hold visits without one)
};

struct PlaceLine {
  std::string name, kind, category, memo;
  WeekdaySet closed = 0;
};

// A header "날짜", "구분", "이름", "카테고리", "뽑기" and one row per visit,
// the kind as its label and "예"/"아니오" for the draw.
Rows history_rows(const std::vector<VisitLine>& visits);
// The list form's header and one row per place: the download imports again
// unchanged. When any place has closed days, a "휴무일" column follows the
// memo; a list without any keeps the four columns of the form.
Rows list_rows(const std::vector<PlaceLine>& places);

// CSV that a spreadsheet opens as UTF-8 (a byte order mark first) and whose
// cells it shows as text: a cell that a spreadsheet would run as a formula
// ("=", "+", "-", "@", tab or CR first) gets an apostrophe in front.
std::string spreadsheet_csv(const Rows& rows);

// "<group>_<what>_<day>.<ext>", with the characters that file names may not
// hold on Windows (and control characters) as "_".
std::string export_file_name(std::string_view group, std::string_view what, std::string_view day, std::string_view ext);

}  // namespace lw
