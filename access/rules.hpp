#pragma once
// The plain rules behind administrator access: reading the stored address
// list, splitting a typed-in address list, finding the session token in a
// Cookie header, and the text a JSON value gives as PIN or address.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "store/db.hpp"
#include "store/settings.hpp"

namespace lw {

// The addresses that count as administrators when nothing else is stored.
inline const std::vector<std::string>& default_admin_ips() {
  static const std::vector<std::string> ips{"127.0.0.1", "::1"};
  return ips;
}

// The stored "admin_ips" list. A missing value, or one that is not a JSON
// array of texts, gives the two loopback addresses, so a damaged setting
// never locks the installing PC out.
std::vector<std::string> parse_admin_ips(std::string_view stored);
std::vector<std::string> stored_admin_ips(const Settings& s);

// Splits a typed-in address list at every run of commas and white space and
// checks each piece: 2 to 45 characters from 0-9, a-f, A-F, ":" and ".".
// bad receives the first piece that fails, or "" when all pass; duplicates
// stay; the loopback addresses are not added here.
std::vector<std::string> split_admin_ips(std::string_view text, std::string* bad);

// The session token of a Cookie header: the 32 lower-case hex digits after
// the first "lw_adm=" that is followed by that many; "" when none.
std::string session_token_in(std::string_view cookie);

// The text of a number as the JSON writer puts it ("12", "1.5").
std::string number_text(const Json& number);

// The text a JSON value gives as a PIN or an address: a text as it is, a
// number in its plain form; nullopt for absent, null, true, false, arrays and
// objects. A text holding a lone surrogate throws (it cannot be text).
std::optional<std::string> pin_text(const Json* value);

// The loopback test of the setup: the client is the installing PC itself.
inline bool is_loopback_ip(std::string_view ip) { return ip == "127.0.0.1" || ip == "::1"; }

// Setting "open_create" (default "1"): anybody may create groups.
inline bool open_create(const Settings& s) { return s.get("open_create", "1") == "1"; }

}  // namespace lw
