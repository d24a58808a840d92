#pragma once
// Group endpoints of list import, list codes and the template downloads.
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

// The imports, each read before its write transaction (ActionEntry::read):
// upload takes the raw file bytes in c.req.body, paste and import a JSON body.
extern const ActionEntry UPLOAD_ACTION;
extern const ActionEntry PASTE_ACTION;
extern const ActionEntry IMPORT_ACTION;
Reply api_export(Ctx& c, Db& db);            // GET /api/g/<id>/export, params[0] = id
Reply template_reply(std::string_view ext);  // "xlsx", "csv" or "tsv"
// GET /api/g/<id>/history.xlsx and .csv: every visit of the group, oldest
// first. GET /api/g/<id>/list.xlsx and .csv: its list as the list form.
// Members only.
Reply api_history_export(Ctx& c, Db& db);
Reply api_list_export(Ctx& c, Db& db);

}  // namespace lw
