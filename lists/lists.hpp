#pragma once
// Group endpoints of list import, list codes and the template downloads.
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

// The read stages of the imports (groups/frame.hpp), each run in an import
// turn before the write transaction; the write stage each gives back merges
// what it read into the list. Upload reads the raw file bytes in c.req.body
// (its name and steering in the query), paste the JSON body's text and
// import the JSON body's list code.
WriteStage read_upload_stage(Ctx& c);
WriteStage read_paste_stage(Ctx& c);
WriteStage read_import_stage(Ctx& c);
Reply api_export(Ctx& c, Db& db);            // GET /api/g/<id>/export, params[0] = id
Reply template_reply(std::string_view ext);  // "xlsx", "csv" or "tsv"
// GET /api/g/<id>/history.xlsx and .csv: every visit of the group, oldest
// first. GET /api/g/<id>/list.xlsx and .csv: its list as the list form.
// Members only.
Reply api_history_export(Ctx& c, Db& db);
Reply api_list_export(Ctx& c, Db& db);

}  // namespace lw
