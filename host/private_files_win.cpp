// Windows: the data folder under LOCALAPPDATA is already its user's own, and
// a program started for the user takes the user's own settings.
#include "host/private_files.hpp"

namespace lw {

void make_data_private(const std::string&) {}
unsigned user_umask() { return 0; }

}  // namespace lw
