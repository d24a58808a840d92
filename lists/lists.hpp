#pragma once
// Group endpoints of list import, list codes and the template downloads.
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

JsonObject act_upload(GroupCtx& g);     // raw file bytes in c.req.body
JsonObject act_paste(GroupCtx& g);
JsonObject act_import(GroupCtx& g);
Reply api_export(Ctx& c, Db& db);       // GET /api/g/<id>/export, params[0] = id
Reply template_reply(std::string_view ext);  // "xlsx", "csv" or "tsv"
// GET /api/g/<id>/history.xlsx and .csv: every visit of the group, oldest
// first. GET /api/g/<id>/list.xlsx and .csv: its list as the list form.
// Members only.
Reply api_history_export(Ctx& c, Db& db);
Reply api_list_export(Ctx& c, Db& db);

}  // namespace lw
