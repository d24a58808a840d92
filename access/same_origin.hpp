#pragma once
// Which browser requests count as coming from this server's own page.
//
// The origin of a request is the server it was sent to, as the browser
// wrote it in the Host header. A POST whose Origin header names any other
// scheme-host-port, whose Origin is "null" (a sandboxed frame, a data: page,
// a redirect across sites), or whose Sec-Fetch-Site says "cross-site" is
// refused: a hostile page open in a colleague's browser must not act with
// that browser's cookies or address. Clients that send neither header
// (scripts, curl, older tools) are not browsers acting for a page and pass.
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// A Host header (or the authority of a URL) split into its host, lower-cased
// and without a trailing dot or IPv6 brackets, and its port (nullopt when none
// is written). nullopt for a text that is no host.
struct HostPort {
  std::string host;
  std::optional<int> port;
};
std::optional<HostPort> split_host(std::string_view authority);

// True when a browser says the request was made by a page of another site.
// Each argument is the header's value, or nullptr when it is absent.
bool cross_site(const std::string* origin, const std::string* sec_fetch_site, const std::string* host);

// The stricter test of requests that cost or reveal something (the
// administration, the exports), GET included: besides what cross_site
// refuses, "Sec-Fetch-Site: same-site" too, which another program on this
// PC (another port of localhost) or another name of the site gets. A plain
// navigation (no Sec-Fetch-Site, or "none": typed, a bookmark) passes.
bool foreign_page(const std::string* origin, const std::string* sec_fetch_site, const std::string* host);

// The refusal's message.
inline constexpr std::string_view CROSS_SITE_MESSAGE = "다른 사이트에서 보낸 요청은 받지 않습니다";

}  // namespace lw
